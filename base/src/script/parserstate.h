#pragma once

#include <base/script/expression.h>
#include "nodepool.h"
#include <base/script/context.h>
#include <new>

namespace script {

/// One parse over a source text: where it starts (for line numbers) and whether it failed.
class Parser {
public:
	/// Recursion of nested blocks, brackets and calls
	static constexpr int MAX_NESTING = 256;
	/// Nodes stacked above one another; bounds the recursion of evaluating and deleting a tree
	static constexpr int MAX_HEIGHT = 1500;
	/// Node stack of one expression
	static constexpr int STACK_SIZE = 33;

	explicit Parser(const char* source) : m_source(source) {}
	Block* parseBlock(const char*& cursor, bool statement, bool keywords, bool braces);
	Expression* parseExpression(const char*& cursor, bool statement, bool arrays);
	Function* parseFunction(const char*& cursor);
	bool failed() const { return m_failed; }

	/// Runs one parse of this parser. Memory that runs out in it (said where it ran out) is the
	/// parse's error: it gives null, and what the parse had made goes with its pool
	template<class Parse> auto guard(Parse parse) -> decltype(parse()) {
		try {
			return parse();
		} catch(const NodeShortage&) {
		} catch(const std::bad_alloc&) {
			Context::failAllocation(0);
		}
		m_failed = true;
		m_pool.abandon();
		return nullptr;
	}
	/// The line of the first error, counted from 1 as its message counts it; -1 without one
	int errorLine() const { return m_errorLine; }

private:
	void error(const char* message, const char* at);
	bool enter(const char* at);
	void leave() { --m_nesting; --m_height; }
	bool parseArguments(const char*& c, ArgumentList* list);
	ArrayBlock* parseArray(const char*& c);

	// Everything the parse allocates comes from one pool
	NodePool::Scope m_pool;
	const char* m_source;
	bool m_failed = false;
	int m_errorLine = -1;
	int m_nesting = 0;
	int m_height = 0;
};

}
