/*
 * Pins the exact text that Variable::toString gives for scalars, vectors, objects and arrays, then
 * checks that printed strings, floats and vectors compile back to the same value. Depth decides
 * how many levels are opened before a value is cut to {...} or [...], and a size limit cuts the
 * text itself. The later tests build their values with runScript, because self-holding and heavily
 * shared values arise from assignments in a script.
 */
#include "scripthelpers.h"

using script::Variable;

namespace {
std::string text(const Variable& v, int depth = 1, bool quoted = false, bool multiLine = true) {
	return v.toString(depth, quoted, multiLine).str();
}
}

TEST(ScriptPrinter, Scalars) {
	Variable empty; empty.makeObject();
	Variable emptyArray; emptyArray.makeArray();
	// Signed and unsigned integers print differently: -4 stays decimal while 16u becomes 0x10, and
	// 0u has no prefix. Floats print short, so 0.1f gives 0.1 and not the longer digits of the
	// stored float.
	struct Case { Variable value; const char* text; } cases[] = {
		{ Variable(), "null" },
		{ Variable(true), "true" },
		{ Variable(-4), "-4" },
		{ Variable(0u), "0" },
		{ Variable(16u), "0x10" },
		{ Variable(5.f), "5" },
		{ Variable(0.1f), "0.1" },
		{ Variable(1e-10f), "1e-10" },
		{ Variable(2.5e12f), "2.5e+12" },
		{ Variable(0.1), "0.1" },
		{ Variable(vec2(1, 2.5f)), "(1, 2.5)" },
		{ Variable(vec3(0, -1, 3)), "(0, -1, 3)" },
		{ empty, "{}" },
		{ emptyArray, "[]" },
		{ Variable("plain"), "plain" },
	};
	for(const Case& c: cases) EXPECT_EQ(text(c.value), c.text);
	EXPECT_TRUE(Variable("").toString().empty());
	// Unquoted, an empty string prints as no text at all; the quotes are what make it visible.
	EXPECT_EQ(text(Variable(""), 1, true), "\"\"");
}

TEST(ScriptPrinter, ObjectsAndArrays) {
	Variable v;
	v["b"] = 2;
	v["a"] = "x";
	v["Z"] = 1;
	// Members were added as b, a, Z but print in byte order, capitals first. Strings inside a
	// container are quoted even though quoted is false here.
	EXPECT_EQ(text(v), "{\n  Z = 1\n  a = \"x\"\n  b = 2\n}");
	EXPECT_EQ(text(v, 1, false, false), "{ Z = 1 a = \"x\" b = 2 }");
	EXPECT_EQ(text(v, 0), "{...}");

	Variable outer;
	outer["inner"] = v;
	outer["none"].makeObject();
	// Depth 1 opens outer and leaves none for its members, so inner is cut, while an empty object
	// still prints as {}.
	EXPECT_EQ(text(outer), "{\n  inner = {...}\n  none = {}\n}");
	EXPECT_EQ(text(outer, 2), "{\n  inner = {\n    Z = 1\n    a = \"x\"\n    b = 2\n  }\n  none = {}\n}");

	Variable array;
	array.makeArray();
	array[0] = "s";
	array[1] = v;
	// Arrays stay on one line in multi-line mode, and so do the objects inside them.
	EXPECT_EQ(text(array, 2), "[\"s\", { Z = 1 a = \"x\" b = 2 }]");
	EXPECT_EQ(text(array, 1), "[\"s\", {...}]");
	EXPECT_EQ(text(array, 0), "[...]");
}

TEST(ScriptPrinter, PrintedValuesReadBack) {
	const char* strings[] = { "say \"hi\"", "back\\slash", "line\nfeed\ttab", "trailing\\", "'single'" };
	float floats[] = { 0.1f, 1.0f / 3.0f, 16777216.f, 3.14159274f, -1e-30f, 123456.789f };
	for(const char* s: strings) {
		Variable root = runScript((std::string("v = ") + Variable(s).toString(1, true, false).str()).c_str());
		EXPECT_STREQ(root.get("v").getString(), s);
	}
	for(float f: floats) {
		Variable root = runScript((std::string("v = ") + Variable(f).toString().str()).c_str());
		// The comparison is exact, so the printed digits must be enough to pick out the same float
		// again, as for 1/3.
		EXPECT_EQ(root.get("v").toFloat(), f);
		Variable vec = vec3(f, -f, f * 2);
		root = runScript((std::string("v = ") + vec.toString().str()).c_str());
		EXPECT_TRUE(root.get("v") == vec);
	}
}

TEST(ScriptPrinter, AValueHoldingItselfIsCutShortWhereItRecurs) {
	// Four members holding the object itself: printed to depth 8 this once made 4^8 copies
	Variable root = runScript("x = {}\nx.a = x\nx.b = x\nx.c = x\nx.d = x\ny = []\ny[0] = y\ny[1] = 5\n");
	EXPECT_EQ(text(root.get("x"), 8, true, false), "{ a = {...} b = {...} c = {...} d = {...} }");
	EXPECT_EQ(text(root.get("y"), 8, true, false), "[[...], 5]");
	// One value under two names is not a cycle: both are printed whole
	Variable shared = runScript("s = {}\ns.n = 1\nt = {}\nt.p = s\nt.q = s\n");
	EXPECT_EQ(text(shared.get("t"), 8, true, false), "{ p = { n = 1 } q = { n = 1 } }");
	for(const char* name: { "x", "y" }) root[name] = Variable();
}

// A limit on the size stops the text and the walk through the value: without it, an array whose two
// elements share one array, two hundred levels down, would print 2^200 leaves
TEST(ScriptPrinter, ALimitStopsTheTextAndTheWalk) {
	std::string script = "x = [1, 2]\n";
	for(int i = 0; i < 200; ++i) script += "x = [x, x]\n";
	Variable root = runScript(script.c_str());
	std::string printed = root.get("x").toString(Variable::MAX_DEPTH, true, true, 0, 4096).str();
	EXPECT_EQ(printed.size(), 4096u);
	// 200 wraps around the innermost [1, 2] open 201 brackets before the first leaf, which makes
	// 202 characters up to the 1.
	EXPECT_EQ(printed.substr(0, 202), std::string(200, '[') + "[1");

	// Cut anywhere, the text is the start of the whole text, up to a character cut in two
	Variable small = runScript("v = { a = [1, \"\xc3\xa9t\xc3\xa9\"] b = { c = (1, 2) } }\n").get("v");
	std::string whole = small.toString(8, true, false).str();
	for(size_t limit = 0; limit <= whole.size() + 1; ++limit) {
		std::string cut = small.toString(8, true, false, 0, limit).str();
		std::string expected = whole.substr(0, limit);
		// The accented letter takes two bytes, c3 a9. The first one starts at byte 11, so a limit
		// of 12 would end on a lone c3; the printer drops it and 11 bytes are expected.
		if(expected.size() == whole.find("\xc3\xa9t") + 1 || expected.size() == whole.find("\xa9\"") ) expected.pop_back();
		EXPECT_EQ(cut, expected) << limit;
	}
	root["x"] = Variable();
}
