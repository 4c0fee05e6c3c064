#pragma once

#include <base/script/variable.h>

namespace script {

/// Scope stack of one script run: scope 0 is the root object, the last slot holds return values.
class Context {
public:
	/// Scopes 0 to 14; a deeper push is refused and halts the run
	static constexpr int MAX_DEPTH = 14;
	/// Nested evaluation beyond this halts the run rather than exhausting the native stack
	static constexpr int MAX_NESTING = 2000;

	Context() {}
	explicit Context(const Variable& root) { m_scopes[0] = root; }

	Variable& lookup(unsigned id) const;
	Variable& lookup(const VariableName& path) const;
	Variable& lookup(const char* dottedPath) const;
	/// ids ended by VariableName::INVALID
	Variable& lookupPath(const unsigned* ids) const;
	/// Searches outward up to and including the nearest isolated scope
	Variable& lookupLocal(unsigned id) const;
	Variable& lookupLocal(const VariableName& path) const;
	Variable& assign(unsigned id, const Variable& value);
	Variable& assign(const char* dottedPath, const Variable& value);
	Variable& assignPath(const unsigned* ids, const Variable& value);
	/// New member of the innermost scope
	Variable& createLocal(unsigned id) { return m_scopes[m_depth][id]; }

	bool push(const Variable& object, bool isolated);
	void pop();
	int getDepth() const { return m_depth; }

	const Variable& returnValue() const { return m_scopes[15]; }
	int getExit() const { return m_exit; }
	void setExit(int code, const Variable& value = Variable());
	void clearExit() { m_exit = 0; }

	/// Guards native recursion of evaluation; false (after halting) when too deep
	bool enter();
	void leave() { --m_nesting; }

private:
	Variable m_scopes[16];
	int m_depth = 0;
	int m_exit = 0;
	unsigned m_isolated = 0;
	unsigned m_bit = 1;
	int m_nesting = 0;
};

}
