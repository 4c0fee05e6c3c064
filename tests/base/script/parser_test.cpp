/*
 * Checks how script text becomes values and trees: literals, separators, comments, function
 * literals, error messages with their lines, and limits on nesting and size. Texts are mostly run
 * as well as compiled, because the members left in the root show what was read before an error.
 * runPrinted gathers the three outcomes that the error tests compare: the printed message, the
 * compiled flag and the root. Other tests call the parsing functions directly and delete the trees
 * or values they get back.
 */
#include "scripthelpers.h"
#include <string>
#include <cstring>
#include <cstdlib>

using script::Variable;

namespace {
// Compiles and runs, returning what was printed
std::string runPrinted(const char* text, Variable& root, bool& compiled) {
	// The root is replaced, not added to, so nothing from an earlier text survives. After a failed
	// compile it still holds what the statements before the error assigned.
	return printed([&] { root = runScript(text, &compiled); });
}
}

TEST(ScriptParser, Literals) {
	// Type and text are both checked because the text alone can hide a difference: brackets around
	// one number give a float, not a vector. A trailing comma in a vector is accepted. An unknown
	// escape such as \q keeps its backslash, which show then prints doubled.
	struct Case { const char* text; unsigned type; const char* printed; } cases[] = {
		{ "v = 5", Variable::TYPE_FLOAT, "5" },
		{ "v = -2.5e3", Variable::TYPE_FLOAT, "-2500" },
		{ "v = 0x10", Variable::TYPE_UNSIGNED, "0x10" },
		{ "v = #10", Variable::TYPE_UNSIGNED, "0x10" },
		{ "v = #FFffFFff", Variable::TYPE_UNSIGNED, "0xffffffff" },
		{ "v = (1, 2)", Variable::TYPE_VEC2, "(1, 2)" },
		{ "v = ( 1 ,2, 3 , )", Variable::TYPE_VEC3, "(1, 2, 3)" },
		{ "v = (1, 2, 3, 4)", Variable::TYPE_VEC4, "(1, 2, 3, 4)" },
		{ "v = (3)", Variable::TYPE_FLOAT, "3" },
		{ "v = \"a\\nb\"", Variable::TYPE_STRING, "\"a\\nb\"" },
		{ "v = ''", Variable::TYPE_STRING, "\"\"" },
		{ "v = 'it\\'s'", Variable::TYPE_STRING, "\"it's\"" },
		{ "v = \"c:\\\\x\\q\"", Variable::TYPE_STRING, "\"c:\\\\x\\\\q\"" },
		{ "v = True", Variable::TYPE_BOOL, "true" },
		{ "v = false", Variable::TYPE_BOOL, "false" },
		{ "v = [1, \"x\", [2]]", Variable::TYPE_ARRAY, "[1, \"x\", [2]]" },
		{ "v = []", Variable::TYPE_ARRAY, "[]" },
		{ "v = { a = 1 b = { c = 2 } }", Variable::TYPE_OBJECT, "{ a = 1 b = { c = 2 } }" },
	};
	for(const Case& c: cases) {
		Variable root = runScript(c.text);
		EXPECT_EQ(root.get("v").getType(), c.type) << c.text;
		EXPECT_EQ(show(root.get("v")), c.printed) << c.text;
	}
	// The escape counts as one character: four letters and a line feed make 5.
	Variable root = runScript("v = \"line\\n\"");
	EXPECT_EQ(root.get("v").size(), 5u);
}

TEST(ScriptParser, StatementSeparators) {
	// Whitespace alone separates statements; semicolons are optional and may repeat, and a block
	// comment may span lines between two statements.
	Variable root = runScript("a = 1 b = 2;;; c = 3 ; d = a + b\n/* block\n comment */ e = 5 // line comment\nf = 6");
	EXPECT_EQ(show(root), "{ a = 1 b = 2 c = 3 d = 3 e = 5 f = 6 }");
}

TEST(ScriptParser, CommentEndsExpression) {
	// The + has no right operand before the comment, and the expression ends with what it has,
	// giving 2 without an error.
	Variable root = runScript("x = 2 + // nothing follows\n");
	EXPECT_FLOAT_EQ(root.get("x").toFloat(), 2);
	bool compiled = false;
	// An unclosed block comment runs to the end of the text and is not an error, so y keeps its
	// value.
	root = runScript("y = 1 /* never closed", &compiled);
	EXPECT_TRUE(compiled);
	EXPECT_FLOAT_EQ(root.get("y").toFloat(), 1);
}

TEST(ScriptParser, LeadingCommentsAreTheWholeCommentLinesBeforeTheFirstStatement) {
	struct Case { std::string text; size_t kept; } cases[] = {
		{ "", 0 },
		{ "x = 1", 0 },
		{ "\n\n  x = 1", 0 },	// blank lines alone are no comment block
		{ "// a\n// b\nx = 1", 10 },
		{ "// a\r\n\r\n\t// b\r\n\nx = 1", 16 },	// blank and indented lines, CR LF endings
		{ "/* a\n b */\n// c\n\nx = 1", 17 },
		{ "// a\n  /* b */ // c\n\tx = 1", 20 },
		// A comment sharing its line with the statement stays with it
		{ "/* a */ x = 1", 0 },
		{ "// a\n/* b */ x = 1", 5 },
		{ "// a\n/* b\n c */ x = 1", 5 },
		{ "// a\nx = 1 // b\n", 5 },
		{ "// a\n/", 5 },
		// An open block comment would take in what follows it
		{ "// a\n/* open\nx = 1", 5 },
		{ "/* open", 0 },
		{ "/*/\nx = 1", 0 },
		{ "/*/ x */\nx = 1", 9 },
		// Nothing but comments: all of it, also without a last line break
		{ "// only", 7 },
		{ "// a\n/* b */", 12 },
		{ "// a\n\n", 6 },
		// The text ends at a NUL, as the reader's does
		{ std::string("// a\n// b\0x = 1\n", 16), 9 },
	};
	for(const Case& c: cases) {
		const size_t kept = script::leadingComments(c.text.c_str());
		EXPECT_EQ(kept, c.kept) << c.text;
		// A count beyond the text has already failed above, and there is no such prefix to run.
		if(kept > c.text.size()) continue;
		// Whatever follows the kept lines on a line of its own is read
		Variable root = runScript((c.text.substr(0, kept) + "\ny = 7").c_str());
		// The line break put before y matters for "// only", whose comment would otherwise swallow
		// the statement. A kept part that ended inside a block comment would hide y as well.
		EXPECT_FLOAT_EQ(root.get("y").toFloat(), 7) << c.text;
	}
}

TEST(ScriptParser, ErrorsReportTheirLine) {
	// kept is the root after the error: statements before it have run and later ones have not. In
	// the unclosed string case a exists but is null. The text with \x01 is split into two literals
	// because the b after it would be read as another hex digit.
	struct Case { const char* text; const char* message; const char* kept; } cases[] = {
		{ "5 = 3", "Error: Unexpected '=' on line 1\n", "{}" },
		{ "a = 1\nb = 2\n5 = 3\nc = 4", "Error: Unexpected '=' on line 3\n", "{ a = 1 b = 2 }" },
		{ "a = 1\nb = (1 + \n2", "Error: Missing ')' on line 3\n", "{ a = 1 }" },
		{ "a = [1, 2", "Error: Expected ] on line 1\n", "{}" },
		{ "a = [1, ]", "Error: Expected expression on line 1\n", "{}" },
		{ "a = b[1", "Error: Expected ']' on line 1\n", "{}" },
		{ "a = b.", "Error: Expected variable name on line 1\n", "{}" },
		{ "a = 1 ? 2", "Error: Expected a ':' on line 1\n", "{}" },
		{ "a = { b = 1", "Error: Missing '}' on line 1\n", "{}" },
		{ "a = * 2", "Error: Unexpected operator on line 1\n", "{}" },
		{ "a = ()", "Error: - on line 1\n", "{}" },
		{ "f = 1 g = f() = 2", "Error: Unexpected '=' on line 1\n", "{ f = 1 }" },
		// A stray character no longer drops the rest of the file without a word
		{ "a = 1\nb = 2\n@\nc = 3", "Error: Unexpected character '@' on line 3\n", "{ a = 1 b = 2 }" },
		{ "a = 1 - [2] c = 3", "Error: Unexpected character '[' on line 1\n", "{ a = 1 }" },
		{ "a = 1 } c = 3", "Error: Unexpected character '}' on line 1\n", "{ a = 1 }" },
		{ "a = \"open", "Error: Unexpected character '\"' on line 1\n", "{ a = null }" },
		// A damaged file's bytes are shown escaped, never raw
		{ "a = 1\n\x01" "b = 2", "Error: Unexpected character '\\x01' on line 2\n", "{ a = 1 }" },
		{ "a = 1 \xc3\xa9 = 2", "Error: Unexpected character '\\xc3' on line 1\n", "{ a = 1 }" },
		{ "a = 1 \x7f", "Error: Unexpected character '\\x7f' on line 1\n", "{ a = 1 }" },
		// Lines as an editor numbers them: a leading line feed counts, a carriage return before one
		// does not, and a text cut short is blamed on its last line that holds anything
		{ "\n5 = 3", "Error: Unexpected '=' on line 2\n", "{}" },
		{ "a = 1\r\nb = 2\r\n5 = 3", "Error: Unexpected '=' on line 3\n", "{ a = 1 b = 2 }" },
		{ "a = { b = 1\n\n", "Error: Missing '}' on line 1\n", "{}" },
		{ "a = 1\nb = [1,\n  2\n  \n", "Error: Expected ] on line 3\n", "{ a = 1 }" },
	};
	for(const Case& c: cases) {
		Variable root;
		// Starts as true, so the false expected below must have been written by the run.
		bool compiled = true;
		std::string out = runPrinted(c.text, root, compiled);
		EXPECT_EQ(out, c.message) << c.text;
		EXPECT_FALSE(compiled) << c.text;
		EXPECT_EQ(show(root), c.kept) << c.text;
	}
}

TEST(ScriptParser, FunctionLiterals) {
	std::string params19, params20;
	for(int i = 0; i < 20; ++i) {
		std::string p = (i ? ", p" : "p") + std::to_string(i);
		// Leaves out the last name, giving one list of 19 parameters, which is accepted, and one
		// of 20, which is not.
		if(i < 19) params19 += p;
		params20 += p;
	}
	Variable root;
	bool compiled = false;
	// Only one of the 19 arguments is passed, and the empty output shows that missing ones are not
	// an error.
	std::string out = runPrinted(("f = function(" + params19 + ") { return p18 } r = f(1)").c_str(), root, compiled);
	EXPECT_EQ(out, "");
	EXPECT_TRUE(root.get("f").isFunction());
	out = runPrinted(("f = function(" + params20 + ") { }").c_str(), root, compiled);
	EXPECT_EQ(out, "Error: unction has too many arguments");
	EXPECT_FALSE(compiled);

	struct Case { const char* text; const char* message; } cases[] = {
		{ "f = function { }", "Error: Function expects parameter list\n" },
		{ "f = function(1) { }", "Error: Expected parameter name\n" },
		{ "f = function(a b) { }", "Error: Expected ')'\n" },
		{ "f = function(a) 5", "Error: Expected block\n" },
	};
	for(const Case& c: cases) {
		// Unlike most parser errors, these messages carry no line number.
		EXPECT_EQ(runPrinted(c.text, root, compiled), c.message) << c.text;
		EXPECT_FALSE(root.has("f"));
	}
}

TEST(ScriptParser, ExitKeywordsOnlyInFunctionBodies) {
	// For a = 2, b is 4 and the call returns 5 without reaching ignored. break ends g with no
	// value, so s is null. Outside a function body return is an ordinary name that can be
	// assigned.
	Variable root = runScript(
		"f = function(a) { b = a * 2 return b + 1 ignored = 1 }\n"
		"g = function() { x = 1 break x = 2 }\n"
		"r = f(2) s = g()\n"
		"return = 4\n");
	EXPECT_FLOAT_EQ(root.get("r").toFloat(), 5);
	EXPECT_TRUE(root.get("s").isNull());
	EXPECT_FLOAT_EQ(root.get("return").toFloat(), 4);
	// The printed body stops at the returned expression, which appears without its keyword, and
	// ignored = 1 is absent.
	EXPECT_STREQ(root.get("f").getFunction()->toString(true).str(), "function(a){\nb=a*2\nb+1\n}");
}

TEST(ScriptParser, ExpressionText) {
	// The text is rebuilt from the tree, so spacing follows the printer and not the source.
	// Brackets have to reappear where the grouping needs them, as in (a+b)*c.
	struct Case { const char* text; const char* printed; } cases[] = {
		{ "a = b + c * d", "a=b+c*d" },
		{ "(a + b) * c", "(a+b)*c" },
		{ "x.y[2].z", "x.y[2].z" },
		{ "f(1, \"s\", g(2))", "f(1,\"s\",g(2))" },
		{ "!a", "!a" },
		{ "-a", "-a" },
		{ "c ? 1 : 2", "(c ? 1 : 2)" },
		{ "l[] = [1, 2]", "l[] =[1, 2]" },
	};
	for(const Case& c: cases) {
		script::Expression* e = script::compileExpression(c.text, true);
		ASSERT_NE(e, nullptr) << c.text;
		EXPECT_STREQ(e->toString().str(), c.printed) << c.text;
		// The tree belongs to the caller.
		delete e;
	}
}

TEST(ScriptParser, LimitsAreErrorsNotCrashes) {
	// Nesting this deep would exhaust the native stack of a parser that recursed without a limit,
	// ending the test program instead of failing one check.
	std::string deepParens = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
	std::string deepBlocks;
	for(int i = 0; i < 20000; ++i) deepBlocks += "a = { ";
	std::string deepArrays = "x = " + std::string(50000, '[');
	// This chain contains no brackets at all and is still refused, so counting open brackets alone
	// would not be enough.
	std::string longChain = "x = 1";
	for(int i = 0; i < 200000; ++i) longChain += " + 1";
	// Much shorter than the others: a hundred repeats of an operator followed by a prefix minus
	// already have to be refused.
	std::string prefixes = "x = a";
	for(int i = 0; i < 100; ++i) prefixes += " * -a";
	const std::string* texts[] = { &deepParens, &deepBlocks, &deepArrays, &longChain, &prefixes };
	for(const std::string* text: texts) {
		Variable root;
		bool compiled = true;
		std::string out = runPrinted(text->c_str(), root, compiled);
		EXPECT_FALSE(compiled);
		// rfind with position 0 can match only at the start, so this tests for a prefix.
		EXPECT_EQ(out.rfind("Error: ", 0), 0u) << out;
		// The first line break must be the last character. Empty output would slip through here,
		// since 0 - 1 equals npos, but the prefix check above catches it.
		EXPECT_EQ(out.find('\n'), out.size() - 1) << "one message only: " << out;
	}
	// Nesting within the scope stack is fine
	std::string nested, path;
	// Builds twelve nested blocks and, alongside, the path "a.a. ... leaf" that reaches the
	// innermost value.
	for(int i = 0; i < 12; ++i) { nested += "a = { "; path += "a."; }
	nested += "leaf = 1" + std::string(12, '}');
	bool compiled = false;
	Variable root = runScript(nested.c_str(), &compiled);
	EXPECT_TRUE(compiled);
	EXPECT_FLOAT_EQ(root.find((path + "leaf").c_str()).toFloat(), 1);
}

TEST(ScriptParser, ChainedAssignmentIsAnError) {
	// It would store into a temporary and change nothing
	for(const char* text : { "b = 1 c = 2 a = b = c", "b = 1 c = 2 a = b = c = 4" }) {
		Variable root;
		bool compiled = true;
		std::string out = runPrinted(text, root, compiled);
		EXPECT_FALSE(compiled) << text;
		EXPECT_EQ(out.rfind("Error: ", 0), 0u) << text << ": " << out;
		EXPECT_FALSE(root.has("a")) << text;
		// b still holds 1, so the text was refused before c could be stored in it.
		EXPECT_EQ(root.get("b").toInt(), 1) << text;
	}
}

TEST(ScriptParser, ArrayRepetitionIsCapped) {
	// The repeat count is limited by itself: an empty array times 2000000000 would have no
	// elements and is still refused, in either operand order. [1, 2] * 3000000 fails on its six
	// million elements. After an error x is null and its size reads as 0.
	struct Case { const char* text; const char* printed; unsigned size; } cases[] = {
		{ "x = [] * 2000000000", "Error: Array too large\n", 0 },
		{ "x = 2000000000 * []", "Error: Array too large\n", 0 },
		{ "x = [1, 2] * 3000000", "Error: Array too large\n", 0 },
		{ "x = [] * 1000", "", 0 },
		{ "x = [1, 2] * 3", "", 6 },
	};
	for(const Case& c : cases) {
		Variable root;
		bool compiled = false;
		EXPECT_EQ(runPrinted(c.text, root, compiled), c.printed) << c.text;
		EXPECT_EQ(root.get("x").size(), c.size) << c.text;
	}
}

TEST(ScriptParser, RunNeedsAnObjectRoot) {
	script::Script s;
	Variable root;
	// Nothing has been compiled yet, so there is nothing to run and the result is false.
	EXPECT_FALSE(s.run(root));
	ASSERT_TRUE(s.compile("a = 1"));
	// The shared null value cannot hold members, so the run is refused before any statement could
	// write to it.
	std::string out = printed([&] { EXPECT_FALSE(s.run(Variable::nullValue())); });
	EXPECT_EQ(out, "Script Error: Invalid context");
	Variable array;
	array.makeArray();
	array[0] = 5;
	// An array is accepted as root but turned into an object: its element 5 becomes a member named
	// 0, next to the new a.
	EXPECT_TRUE(s.run(array));
	EXPECT_EQ(show(array), "{ 0 = 5 a = 1 }");
	EXPECT_FALSE(s.compile(nullptr));
}

TEST(ScriptParser, NumbersReadAsTheLibraryReadsThem) {
	// Chosen for rounding and form: 16777217 is the first whole number a float cannot hold, 1e-45
	// is in the denormal range, and "-.5" and "7." leave out digits on one side of the point.
	const char* numbers[] = { "0.1", "-0", "16777217", "123456789012345", "1234567890123456789", "0.000001",
		"3.4028235e38", "1e-45", "2.5e+3", "-.5", "7.", "0.30000001192092896", "99999999.5" };
	for(const char* n: numbers) {
		const char* cursor = n;
		Variable* v = script::parseLiteral(cursor);
		ASSERT_NE(v, nullptr) << n;
		// Read as a double and then narrowed; the parser has to end at the same float after both
		// roundings.
		float expected = (float)strtod(n, nullptr);
		float got = v->toFloat();
		// Compares bits rather than values, because == would accept 0 for -0.
		EXPECT_EQ(memcmp(&expected, &got, sizeof(float)), 0) << n;
		// The cursor is moved past what was read, so a zero here means that no part of the number
		// was left over.
		EXPECT_EQ(*cursor, 0) << n;
		delete v;
	}
}

TEST(ScriptParser, FunctionsOutliveTheirScript) {
	// The texts, vectors and paths a function's body was parsed with stay with the function
	Variable root = runScript("f = function(n) { x = [\"tag\" + n, (1, 2, 3), data.list] return x } data = { list = [4] } g = f");
	// g shares the function, so erasing f must not free the body. data is looked up when the call
	// runs, which is why the script may define it after the function.
	root.erase("f");
	EXPECT_EQ(show(evaluate("g(7)", root)), "[\"tag7\", (1, 2, 3), [4]]");
	// Compiled while g still exists but evaluated after it is gone; the tree refers to g by name
	// only.
	script::Expression* call = script::compileExpression("g(8)", false);
	ASSERT_NE(call, nullptr);
	// The last holder of the function lets go while another parse's tree is still alive
	Variable g = root.get("g");
	root.erase("g");
	script::Context context(root);
	// Called with no arguments, so n is null and joins the text as "tagnull". The variable g is
	// now the only holder of the function.
	EXPECT_EQ(show(g.getFunction()->call(nullptr, g.getFunction(), context)), "[\"tagnull\", (1, 2, 3), [4]]");
	// Drops the last reference. What the function was parsed with goes too, and the separately
	// parsed call must stay usable.
	g = Variable();
	EXPECT_EQ(printed([&] { EXPECT_TRUE(call->evaluate(context).isNull()); }), "Error: g is not a function\n");
	delete call;
}
