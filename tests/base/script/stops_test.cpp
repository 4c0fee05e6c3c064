#include "scripthelpers.h"

using script::Variable;

namespace {
// "NAME = { m0 = 0 m1 = 1 ... }" with count members
std::string members(const char* name, int count) {
	std::string text = std::string(name) + " = {";
	for(int i = 0; i < count; ++i) text += " m" + std::to_string(i) + " = " + std::to_string(i);
	return text + " }";
}
}

// Every bound a run meets stops it, with one line, however often the script would try again: the run
// says it was not whole, nothing after it runs, and the value it cut short is not assigned
TEST(ScriptStops, EveryBoundStopsTheRunWithOneLine) {
	struct Case { const char* what; std::string text; const char* line; } cases[] = {
		{ "recursion past the scope limit", "f = function(n) { return f(n + 1) }\nr = f(0)", "Error: Script scope stack overflow\n" },
		{ "an object literal past 255 members", members("r", 300), "Error: Cannot add 'm255': an object holds at most 255 members\n" },
		// 1023 calls from one statement, each adding a member: the 256th is refused, and the rest never tried
		{ "members added past 255 from one line", "o = {} c = 0\n"
		  "f = function(n) { c = c + 1 o[\"m\" + c] = c return n > 0 ? f(n-1) + f(n-1) : 0 }\nr = f(9)",
		  "Error: Cannot add 'm256': an object holds at most 255 members\n" },
		{ "an array past its elements", "a = []\nr = (a[5000000] = 1)", "Error: Array index 5000000 is out of range\n" },
	};
	for(const Case& c: cases) {
		script::Script s;
		ASSERT_TRUE(s.compile((c.text + "\nafter = 1").c_str())) << c.what;
		Variable root;
		bool whole = true;
		std::string out = printed([&] { whole = s.run(root); });
		EXPECT_EQ(out, c.line) << c.what;
		EXPECT_FALSE(whole) << c.what;
		EXPECT_FALSE(root.has("r")) << c.what;
		EXPECT_FALSE(root.has("after")) << c.what;
	}
	// A script's own halt is no stop: its run is whole
	script::Script halted;
	ASSERT_TRUE(halted.compile("a = 1 stop = function() { halt } r = stop() b = 2"));
	Variable root;
	EXPECT_TRUE(halted.run(root));
	EXPECT_FALSE(root.has("b"));
}

// Bounds met by the engine's own calls within a run stop it as well, said once; outside a run each
// attempt is said, and nothing stops
TEST(ScriptStops, BoundsMetByNativeCallsStopTheRun) {
	Variable array;
	array.makeArray(300);
	Variable full = runScript(members("o", 255).c_str()).get("o");
	ASSERT_EQ(full.size(), 255u);
	{
		Variable root;
		root.makeObject();
		script::Context run(root);
		std::string out = printed([&] {
			Variable copy = array;
			EXPECT_FALSE(copy.makeObject());
			EXPECT_FALSE(copy.makeObject());
			EXPECT_EQ(&full["more"], &Variable::nullValue());
		});
		EXPECT_EQ(out, "Error: An array of 300 elements cannot become an object\n");
		EXPECT_EQ(run.getStop(), script::Context::STOPPED_TOO_LARGE);
	}
	{
		Variable root;
		root.makeObject();
		script::Context run(root);
		std::string out = printed([&] {
			int nested = 0;
			while(run.enter()) ++nested;
			EXPECT_EQ(nested, script::Context::MAX_NESTING);
			EXPECT_FALSE(run.enter());
		});
		EXPECT_EQ(out, "Error: Script nesting too deep\n");
		EXPECT_EQ(run.getStop(), script::Context::STOPPED_TOO_LARGE);
	}
	std::string out = printed([&] {
		EXPECT_EQ(&full["more"], &Variable::nullValue());
		EXPECT_EQ(&full["more"], &Variable::nullValue());
	});
	EXPECT_EQ(out, "Error: Cannot add 'more': an object holds at most 255 members\n"
	               "Error: Cannot add 'more': an object holds at most 255 members\n");
}
