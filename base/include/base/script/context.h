#pragma once

#include <base/script/variable.h>
#include <csignal>
#include <cstdint>

namespace base { class Clock; }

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

	/// Guards native recursion of evaluation; false (after halting) when too deep or stopped (step)
	bool enter();
	void leave() { --m_nesting; }

	/// Why a run was stopped: halted, and no node evaluates any more. An assignment whose value the
	/// stop cut short does not land when the program is ending or the time is up
	enum Stop { NOT_STOPPED, STOPPED_ENDING, STOPPED_LATE, STOPPED_TOO_LARGE };
	/// Every run halts at its next step while the flag is not 0: the program is ending and a script
	/// must not hold it. Read at each step, so it may be set by a signal handler. Null for none
	static void setStopFlag(const volatile sig_atomic_t* flag) { s_stopFlag = flag; }
	/// This run halts once the clock reaches the deadline, in the clock's ticks. The clock is asked
	/// every CLOCK_STEPS steps, so one step must be short (strings and arrays have their bounds)
	void setDeadline(base::Clock* clock, int64_t deadline) {
		m_clock = clock;
		m_deadline = deadline;
	}
	static constexpr unsigned CLOCK_STEPS = 256;
	/// One step of evaluation (a node, a statement, a call): false, after halting, once stopped
	bool step() {
		if(m_stop) return false;
		if(s_stopFlag && *s_stopFlag) return stop(STOPPED_ENDING);
		if(m_clock && ++m_steps % CLOCK_STEPS == 0) return checkClock();
		return true;
	}
	int getStop() const { return m_stop; }
	/// Stops the run for the reason given; false
	bool stop(int reason);
	/// Whether the run was stopped from outside the script: what it was doing is left undone
	bool interrupted() const { return m_stop == STOPPED_ENDING || m_stop == STOPPED_LATE; }

private:
	bool checkClock();
	static const volatile sig_atomic_t* s_stopFlag;

	Variable m_scopes[16];
	int m_depth = 0;
	int m_exit = 0;
	unsigned m_isolated = 0;
	unsigned m_bit = 1;
	int m_nesting = 0;
	int m_stop = NOT_STOPPED;
	base::Clock* m_clock = nullptr;
	int64_t m_deadline = 0;
	unsigned m_steps = 0;
};

}
