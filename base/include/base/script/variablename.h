#pragma once

#include <base/string.h>
#include <vector>
#include <cstddef>

namespace script {

/// A dotted member path held as ids from the process-wide name table.
class VariableName {
public:
	/// The id of no name; never given out.
	static constexpr unsigned INVALID = ~0u;

	VariableName() {}
	VariableName(const char* dotted);
	VariableName(const VariableName&) = default;
	VariableName(VariableName&&) = default;
	VariableName& operator=(const VariableName&) = default;
	VariableName& operator=(VariableName&&) = default;
	~VariableName() {}

	/// Id of a name, adding it to the table when new.
	static unsigned intern(const char* text);
	static unsigned intern(const char* text, size_t length);
	/// Id of a name, or INVALID when it was never interned.
	static unsigned lookup(const char* text);
	static unsigned lookup(const char* text, size_t length);
	/// Text of an id; "" for ids beyond the table.
	static const char* getName(unsigned id);
	/// Number of names in the table.
	static unsigned tableSize();
	/// Id of the first part of a dotted text; rest points at the '.' that ends it, or at the terminator.
	static unsigned splitFirst(const char* text, const char*& rest, bool create);

	VariableName& append(const char* name);
	VariableName& append(unsigned id);
	VariableName& append(const VariableName& path);

	VariableName operator+(const char* name) const { return VariableName(*this).append(name); }
	VariableName operator+(unsigned id) const { return VariableName(*this).append(id); }
	VariableName operator+(const VariableName& p) const { return VariableName(*this).append(p); }

	/// The names joined by '.'; empty for an empty path.
	base::String toString() const;

	bool operator==(const VariableName& o) const { return m_ids == o.m_ids; }
	bool operator!=(const VariableName& o) const { return m_ids != o.m_ids; }
	explicit operator bool() const { return !m_ids.empty(); }

	size_t size() const { return m_ids.size(); }
	unsigned operator[](size_t i) const { return m_ids[i]; }
	const unsigned* begin() const { return m_ids.data(); }
	const unsigned* end() const { return m_ids.data() + m_ids.size(); }

private:
	std::vector<unsigned> m_ids;
};

inline VariableName operator+(unsigned id, const VariableName& p) { return VariableName().append(id).append(p); }
inline VariableName operator+(const char* name, const VariableName& p) { return VariableName().append(name).append(p); }

}
