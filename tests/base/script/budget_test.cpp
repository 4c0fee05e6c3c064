#include "scripthelpers.h"
#include "../fakes.h"
#include <base/console.h>
#include <string>
#include <vector>

using script::Variable;

namespace {
// s of 16 KiB, then f: each call does what it is given and calls itself eight times, three deep (585 calls)
std::string fanOut(const char* body) {
	return std::string("s = \"0123456789abcdef\" s = s+s+s+s s = s+s+s+s s = s+s+s+s s = s+s+s+s s = s+s+s+s\n"
		"a = [] c = 0 k = [s] p = {}\n"
		"f = function(n) { ") + body + " return n > 0 ? f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1) : 0 }\n"
		"r = f(3) after = 1";
}

// Every string in a value has its text
bool textsWhole(const Variable& v, int depth = 4) {
	if(v.isString()) return v.getString() != nullptr;
	if(depth == 0) return true;
	for(const Variable::Entry& e: v) if(!textsWhole(*e.value, depth - 1)) return false;
	return true;
}
}

// Every way a run makes texts and arrays counts to its budget, a definition file's run (no clock) as
// well as a line's: past it the run stops with one line, having made no more than the budget allows.
// Each run below makes 18 MiB or more, had it not been stopped
TEST(ScriptBudget, EveryWayOfMakingCountsAndTheRunStopsAtTheBudget) {
	const size_t budget = 1 << 20;
	struct Case { const char* way; const char* body; } cases[] = {
		{ "sums", "t = s + \"!\"" },
		{ "literals", "t = [s, s, s, s]" },
		{ "appends", "a[] = s" },
		{ "repetitions", "t = [s] * 4" },
		{ "elements", "t = [] t[1023] = 0" },
		{ "printed indices", "t = p[k]" },
		{ "index names", "c = c + 1 k = [c, s] p = {} p[k] = 1" },
	};
	for(const Case& c: cases) {
		script::Script s;
		ASSERT_TRUE(s.compile(fanOut(c.body).c_str())) << c.way;
		RunBudget limit(budget);
		TextAllocations texts;
		unsigned names = script::VariableName::tableSize();
		Variable root;
		bool whole = true;
		std::string out = printed([&] { whole = s.run(root); });
		EXPECT_EQ(out, "Error: Script stopped: it made more than 1 MiB\n") << c.way;
		EXPECT_FALSE(whole) << c.way;
		EXPECT_FALSE(root.has("after")) << c.way;
		EXPECT_FALSE(root.has("r")) << c.way;
		EXPECT_LE(TextAllocations::given, budget) << c.way;
		EXPECT_LE(root.get("a").size() * 16384, budget) << c.way;
		// Names are kept for good, so they count as much as the texts they hold
		size_t nameBytes = 0;
		for(unsigned id = names; id < script::VariableName::tableSize(); ++id) nameBytes += strlen(script::VariableName::getName(id));
		EXPECT_LE(nameBytes, budget) << c.way;
	}
	// The next run has a budget of its own
	Variable root = runScript("s = \"ab\" t = s + s");
	EXPECT_EQ(root.get("t"), "abab");

	// A new name is counted as it is made, and past the budget it is not
	RunBudget limit(1000);
	script::Context run(root);
	std::string name(2000, 'n');
	std::string out = printed([&] { EXPECT_EQ(script::VariableName::intern(name.c_str()), script::VariableName::INVALID); });
	EXPECT_EQ(out, "Error: Script stopped: it made more than 1000 bytes\n");
	EXPECT_EQ(run.getStop(), script::Context::STOPPED_BUDGET);
	EXPECT_EQ(script::VariableName::lookup(name.c_str()), script::VariableName::INVALID);
}

// A call's scope goes with the call: a run of many calls holding nothing is bounded by its time, not
// by frames it no longer holds; what a call keeps beyond it still counts
TEST(ScriptBudget, ACallsScopeCountsOnlyWhileItLives) {
	RunBudget limit(64 << 10);
	script::Script calls;
	// 4095 calls, each scope a container with a member
	ASSERT_TRUE(calls.compile("f = function(n) { return n > 0 ? f(n-1)+f(n-1) : 0 } r = f(11)"));
	Variable root;
	bool whole = false;
	EXPECT_EQ(printed([&] { whole = calls.run(root); }), "");
	EXPECT_TRUE(whole);
	EXPECT_TRUE(root.has("r"));
	// Each call keeps an array of its own in the root: past the budget all the same
	script::Script keeping;
	ASSERT_TRUE(keeping.compile("a = [] g = function(n) { a[] = [n, n, n, n] return n > 0 ? g(n-1)+g(n-1) : 0 } r = g(11)"));
	Variable kept;
	EXPECT_EQ(printed([&] { whole = keeping.run(kept); }), "Error: Script stopped: it made more than 65536 bytes\n");
	EXPECT_FALSE(whole);
}

// A text that cannot be allocated stops the run with one line, never a crash: the value being made is
// left as it was, and no string anywhere is left without its text (the array of a failed repetition
// once held one, which the next sum of it read)
TEST(ScriptBudget, AFailedAllocationStopsTheRunAndLeavesNoTextless) {
	const char* lines[] = {
		"x = s + s",
		"x = [s, s, s, s]",
		"x = [s] * 16",
		"a[] = s a[] = s a[] = s",
		"y = s z = s x = s",
	};
	for(const char* line: lines) {
		Variable root = runScript("s = \"0123456789abcdef\" s = s+s+s+s s = s+s+s+s s = s+s+s+s s = s+s+s+s s = s+s+s+s "
			"a = [0] x = 7");
		script::Script s;
		ASSERT_TRUE(s.compile((std::string(line) + " after = 1").c_str()));
		std::string out;
		bool whole = true;
		{
			// Two copies of s, and the third fails
			TextAllocations texts(40000);
			out = printed([&] { whole = s.run(root); });
			EXPECT_EQ(TextAllocations::failures, 1) << line;
		}
		EXPECT_EQ(out.rfind("Error: Out of memory for ", 0), 0u) << line << ": " << out;
		EXPECT_EQ(out.find(" bytes: the script stopped\n"), out.size() - 27) << line << ": " << out;
		EXPECT_FALSE(whole) << line;
		EXPECT_FALSE(root.has("after")) << line;
		EXPECT_EQ(root.get("x").toInt(), 7) << line;
		EXPECT_TRUE(textsWhole(root)) << line;
		// With memory again, what is left is read and copied as ever
		script::Script next;
		ASSERT_TRUE(next.compile("b = a * 2 + [x] c = a + \"\" d = s + s"));
		EXPECT_EQ(printed([&] { EXPECT_TRUE(next.run(root)); }), "") << line;
		EXPECT_EQ(root.get("d").size(), 2u * 16384) << line;
	}
}

// Outside a run, a text that cannot be made is said, and the value stays as it was or is null: never
// a string without its text
TEST(ScriptBudget, AFailedAllocationOutsideARunLeavesTheValueWhole) {
	Variable old("old");
	Variable array;
	array.makeArray(1);
	std::string out = printed([&] {
		TextAllocations texts(0);
		Variable made("abc");
		EXPECT_TRUE(made.isNull());
		Variable copy(old);
		EXPECT_TRUE(copy.isNull());
		old = "new";
		array[0u] = old;
		array[1u] = "new";
	});
	std::string line = "Error: Out of memory for 4 bytes\n";
	EXPECT_EQ(out, line + line + line + line + line);
	EXPECT_EQ(old, "old");
	EXPECT_TRUE(array.get(0).isNull());
	EXPECT_TRUE(array.get(1).isNull());
	EXPECT_TRUE(textsWhole(array));
}

// A definition or particle file has no one at a console to stop it: one that runs long stops by its
// clock, as a line does, saying so, and what it would have set after is not set
TEST(ScriptBudget, AFileThatRunsTooLongStopsByItsClock) {
	// A second passes at each reading: the run below reads it over a thousand times
	struct Ticking : FakeClock {
		int64_t counter() override { return ticks += freq; }
	} clock;
	script::Script s;
	ASSERT_TRUE(s.compile("f = function(n) { return n > 0 ? f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1) : 0 }\n"
		"r = f(5) after = 1"));
	Variable root;
	bool whole = true;
	std::string out = printed([&] { whole = s.run(root, &clock); });
	EXPECT_EQ(out, "Error: Script stopped after 10 seconds\n");
	EXPECT_FALSE(whole);
	EXPECT_FALSE(root.has("r"));
	EXPECT_FALSE(root.has("after"));
	// Read by the real clock, the same file runs whole
	Variable again;
	EXPECT_TRUE(s.run(again));
	EXPECT_TRUE(again.has("after"));
}

namespace {
// Memory that fails for one kind of allocation while it lives, once `after` of that kind went through
struct FailingMemory {
	static inline script::Context::Allocation kind;
	static inline int left = 0, failures = 0;
	FailingMemory(script::Context::Allocation failing, int after) {
		kind = failing;
		left = after;
		failures = 0;
		script::Context::setAllocator(allocate);
	}
	~FailingMemory() { script::Context::setAllocator(nullptr); }
	static void* allocate(size_t bytes, script::Context::Allocation asked) {
		if(asked == kind && left-- <= 0) {
			++failures;
			return nullptr;
		}
		return malloc(bytes);
	}
};

// The count in a line that says how many bytes had no room, as N
std::string withoutCount(const std::string& line) {
	size_t at = line.find("for ");
	if(at == std::string::npos) return line;
	size_t end = line.find(' ', at + 4);
	return line.substr(0, at + 4) + "N" + line.substr(end);
}
}

// Each kind of allocation that a console line can cause, failing there: the line ends with its one
// line, what it was making is not left half made, and the console goes on. With memory again the same
// line runs and answers. A failure escaping a site (an array's growth, a member's, a name's entry, a
// node) would end the program here
TEST(ScriptBudget, EachKindOfAllocationThatFailsEndsTheLineWithItsMessage) {
	using script::Context;
	static int round = 0;
	++round;
	const std::string stopped = "Error: Out of memory for N bytes: the script stopped";
	std::string sum = "t = a";
	for(int i = 0; i < 300; ++i) sum += " + a";
	struct Case {
		const char* kind;
		Context::Allocation allocation;
		int after;
		std::string line;
		const char* untouched;	// a value the failed line leaves as it was
		std::vector<std::string> said;
	} cases[] = {
		{ "a text", Context::ALLOCATE_TEXT, 0, "t = s + s", "t", { stopped } },
		{ "an array", Context::ALLOCATE_ELEMENTS, 0, "a[999] = 1", "a", { stopped } },
		{ "an object's members", Context::ALLOCATE_ELEMENTS, 0, "o.fresh = 1", "o", { stopped } },
		{ "a container", Context::ALLOCATE_CONTAINER, 0, "t = {}", "t", { stopped } },
		{ "a name", Context::ALLOCATE_NAME, 0, "o[n] = 1", "o", { stopped } },
		{ "a name in the parse", Context::ALLOCATE_NAME, 0, "name" + std::to_string(round) + std::string(300, 'v') + " = 1", nullptr,
			{ "Error: Out of memory for N bytes", "Invalid expression" } },
		{ "a parser node", Context::ALLOCATE_NODE, 0, "t = 1", "t", { "Error: Out of memory for N bytes", "Invalid expression" } },
		{ "a parser node, midway", Context::ALLOCATE_NODE, 2, sum, "t", { "Error: Out of memory for N bytes", "Invalid expression" } },
		// Lines dropped one after another are said once
		{ "the console's copy", Context::ALLOCATE_CONSOLE, 0, "help", nullptr, { Console::LineRing::DROPPED } },
	};
	for(const Case& c: cases) {
		Console console(nullptr, Point(640, 400), 32);
		Variable& data = console.getData();
		data["s"] = std::string(600, 's').c_str();
		data["a"].makeArray();
		data["o"].makeObject();
		// A name no run has made yet, long enough to need a piece of its own in the table
		data["n"] = (std::to_string(round) + c.kind + std::string(300, 'n')).c_str();
		console.update(0, 0);
		const int before = console.getOutput().getCount();
		const std::string was = c.untouched ? show(data.get(c.untouched)) : "";
		{
			FailingMemory failing(c.allocation, c.after);
			console.execute(c.line.c_str());
			console.update(0, 0);
			EXPECT_GE(FailingMemory::failures, 1) << c.kind;
		}
		std::vector<std::string> said;
		for(int k = console.getOutput().getCount() - before - 1; k >= 0; --k) {
			const char* line = console.getOutput().get(k);
			said.push_back(withoutCount(line ? line : ""));
		}
		EXPECT_EQ(said, c.said) << c.kind;
		if(c.untouched) {
			EXPECT_EQ(show(data.get(c.untouched)), was) << c.kind;
		}
		// With memory again
		console.execute(c.line.c_str());
		console.update(0, 0);
		const std::string answer = console.getOutput().get(0) ? console.getOutput().get(0) : "";
		EXPECT_TRUE(!answer.empty() && answer.rfind("Error", 0) != 0 && answer != "Invalid expression") << c.kind << ": " << answer;
	}
}

// The game's own functions have memory of their own: one that runs out in a line, a command or a
// file's run stops it there as a failed allocation does, and the console goes on
TEST(ScriptBudget, ANativeFunctionOutOfMemoryStopsTheRun) {
	Console console(nullptr, Point(640, 400), 32);
	Variable& data = console.getData();
	auto shortOfMemory = [] () -> Variable { throw std::bad_alloc(); };
	data["native"] = script::makeFunction<0>(shortOfMemory);
	console.addFunction("command", "Runs out of memory", script::makeFunction<0>(shortOfMemory));
	const std::string said = "Error: Out of memory: the script stopped\n";
	EXPECT_EQ(printed([&] { console.execute("x = native() + 1"); }), said);
	EXPECT_FALSE(data.has("x"));
	EXPECT_EQ(printed([&] { console.execute("command"); }), said);
	script::Script s;
	ASSERT_TRUE(s.compile("y = native() after = 1"));
	bool whole = true;
	EXPECT_EQ(printed([&] { whole = s.run(data); }), said);
	EXPECT_FALSE(whole);
	EXPECT_FALSE(data.has("after"));
	EXPECT_EQ(printed([&] { console.execute("1+2"); }), "1+2 = 3\n");
}

// A file's parse counts its nodes and names as its run counts what it makes: a text whose tree would
// pass the budget is not parsed, and says so, rather than taking all memory left before it runs
TEST(ScriptBudget, AParseStopsAtTheBudget) {
	std::string text = "x = [0";
	for(int i = 0; i < 20000; ++i) text += ", 0";
	text += "]";
	script::Script s;
	{
		RunBudget limit(64 << 10);
		std::string out = printed([&] { EXPECT_FALSE(s.compile(text.c_str())); });
		EXPECT_EQ(out, "Error: Script stopped: it made more than 65536 bytes\n");
	}
	Variable root;
	EXPECT_FALSE(s.run(root));
	EXPECT_FALSE(root.has("x"));
	// Under the budget of its own the same text parses and runs whole
	ASSERT_TRUE(s.compile(text.c_str()));
	EXPECT_TRUE(s.run(root));
	EXPECT_EQ(root.get("x").size(), 20001u);
}
