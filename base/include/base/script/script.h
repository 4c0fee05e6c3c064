#pragma once

namespace base { class Clock; }

namespace script {

class Block;
class Variable;

/// A compiled script text, run into a root object.
class Script {
public:
	Script() {}
	~Script();
	Script(const Script&) = delete;
	Script& operator=(const Script&) = delete;

	/// Parses a statement list; false (after printing the error) when the text has a syntax error.
	/// The statements before an error are kept and can still be run.
	bool compile(const char* text);
	/// The line of the last compile's syntax error, counted from 1 as its message counts it; -1 without one
	int getErrorLine() const { return m_errorLine; }
	/// A run of a file has no one at a console to stop it: past this it stops, as a line does past its 3
	static constexpr int RUN_SECONDS = 10;
	/// Runs the statements in the root value, which becomes an object. False when the run was
	/// stopped (past a bound, its budget or RUN_SECONDS by the clock, the system's unless given; out
	/// of memory; the program ending) and left the rest undone
	bool run(Variable& root, base::Clock* clock = nullptr) const;

private:
	Block* m_root = nullptr;
	int m_errorLine = -1;
};

}
