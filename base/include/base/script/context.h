#pragma once

#include <base/script/variable.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace base { class Clock; }

namespace script {

/// Scope stack of one script run: scope 0 is the root object, the last slot holds return values.
class Context {
public:
	/// Scopes 0 to 14; a deeper push is refused and stops the run
	static constexpr int MAX_DEPTH = 14;
	/// Nested evaluation beyond this stops the run rather than exhausting the native stack
	static constexpr int MAX_NESTING = 2000;

	/// The texts and arrays one run makes, counted as it copies them, stop here (BUDGET unless a
	/// test sets another with setBudget): one run cannot hold gigabytes, nor take all memory left
	static constexpr size_t BUDGET = (size_t)Variable::MAX_LENGTH << 6;
	/// Past this many bytes made since it was last read, the clock is read again (see setDeadline)
	static constexpr size_t CLOCK_BYTES = 1u << 20;

	/// A context is the run of its thread while it lives: what is made meanwhile is counted to it
	Context() { begin(); }
	explicit Context(const Variable& root) {
		m_scopes[0] = root;
		begin();
	}
	~Context() { s_current = m_outer; }
	Context(const Context&) = delete;
	Context& operator=(const Context&) = delete;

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
	/// stop cut short does not land
	enum Stop { NOT_STOPPED, STOPPED_ENDING, STOPPED_LATE, STOPPED_TOO_LARGE, STOPPED_BUDGET, STOPPED_NO_MEMORY };
	/// Every run halts at its next step while the flag is not 0: the program is ending and a script
	/// must not hold it. Read at each step, so it may be set by a signal handler. Null for none
	static void setStopFlag(const volatile sig_atomic_t* flag) { s_stopFlag = flag; }
	/// This run halts once the clock reaches the deadline, in the clock's ticks. The clock is asked
	/// every CLOCK_STEPS steps, and after every CLOCK_BYTES made, so a step that copies much is no longer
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

	/// The run of this thread: the context made last that still lives; null outside runs
	static Context* current() { return s_current; }

	// Memory, one rule: every allocation that a run, a console line and its answer, Tab completion,
	// ls or a data file's parse can cause is counted with make() or allowMaking() before it is made,
	// comes from allocate(), and when that fails, failAllocation() stops the run with its line and the
	// site goes on without it. Nothing is written through a null, and no std::bad_alloc leaves the site.
	/// What is allocated, so a test can fail each kind
	enum Allocation { ALLOCATE_TEXT, ALLOCATE_ELEMENTS, ALLOCATE_CONTAINER, ALLOCATE_NAME, ALLOCATE_CONSOLE, ALLOCATE_NODE };
	/// Memory to be freed with free(); null when there is none
	static void* allocate(size_t bytes, Allocation kind) { return s_allocator ? s_allocator(bytes, kind) : malloc(bytes); }
	/// What allocate takes memory from: malloc unless set (tests set one that fails); null sets it back
	static void setAllocator(void* (*allocator)(size_t, Allocation)) { s_allocator = allocator; }
	/// The last net of a run, around its evaluation: a std::bad_alloc from code outside this rule (a
	/// native function's own memory) stops the run as a failed allocation does
	template<class Run> static void guard(Run run) {
		try {
			run();
		} catch(const std::bad_alloc&) {
			failAllocation(0);
		}
	}
	/// Counts bytes the run is about to make (a text copied, array elements, a container and its
	/// lists, a name kept for good, a parse's nodes, the console's copy of its answer).
	/// False, when they would pass the budget: then the run stops, saying so, and they are not to be made
	bool make(size_t bytes);
	/// Bytes made so far
	size_t made() const { return m_made; }
	/// Gives back bytes made for what the run held only while it needed it (a call's scope)
	void unmake(size_t bytes) {
		m_made -= bytes < m_made ? bytes : m_made;
		if(m_madeAtClock > m_made) m_madeAtClock = m_made;
	}
	/// make() for the current run; true outside runs
	static bool allowMaking(size_t bytes) { return !s_current || s_current->make(bytes); }
	/// An allocation of that many bytes (0 when not known) failed: says so, and the current run stops
	static void failAllocation(size_t bytes);
	/// A bound was passed, its line printed: the current run stops there
	static void stopAtBound() { if(s_current) s_current->stop(STOPPED_TOO_LARGE); }
	/// The current run has stopped, and said why: what fails after is not said again
	static bool stopped() { return s_current && s_current->m_stop; }
	/// The budget of runs begun from now on; 0 for BUDGET
	static void setBudget(size_t bytes) { s_budget = bytes ? bytes : BUDGET; }

private:
	bool checkClock();
	void begin() {
		m_outer = s_current;
		s_current = this;
	}
	static const volatile sig_atomic_t* s_stopFlag;
	static void* (*s_allocator)(size_t, Allocation);
	static thread_local Context* s_current;
	static size_t s_budget;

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
	Context* m_outer = nullptr;
	size_t m_made = 0;
	size_t m_madeAtClock = 0;
	size_t m_budget = s_budget;
};

}
