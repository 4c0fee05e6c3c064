/*
 * Checks what evaluating script text yields: operator results, function calls and scopes,
 * assignment targets, and the limits that stop a run. Source goes in through runScript, evaluate
 * or a compiled Script, and the outcome is read back from the members of a root Variable, often as
 * the text that show gives. printed collects what evaluation reports, so messages can be compared
 * as well as values. Some tests go below the text and drive Expression, Context or Function
 * objects directly.
 */
#include "scripthelpers.h"

using script::Variable;

namespace {
// Root with int members, which script text cannot write itself
Variable intRoot() {
	Variable root;
	root["i7"] = 7;
	root["i3"] = 3;
	root["i2"] = 2;
	root["zero"] = 0;
	root["u"] = 5u;
	// Written as a subtraction because 2147483648 does not fit an int, so negating that literal
	// would not give an int constant.
	root["imin"] = -2147483647 - 1;
	root["m1"] = -1;
	return root;
}
}

TEST(ScriptEvaluation, OperatorsAndPrecedence) {
	// Plain numbers in script text are floats, so the integer rows need the members of intRoot.
	// There i3 / i2 is 1, which makes i7 * i3 / i2 give 7, while the bracketed form is 21 / 2 =
	// 10. Integer overflow is expected to wrap: imin / m1 and -imin stay at -2147483648, and imin
	// - i2 comes round to 2147483646. Division by an integer zero gives null.
	struct Case { const char* expression; const char* result; } cases[] = {
		{ "1 + 2 * 3", "7" },
		{ "7 - 2 - 1", "4" },
		{ "i7 * i3 / i2", "7" },		// reads as i7 * (i3 / i2)
		{ "(i7 * i3) / i2", "10" },
		{ "i7 - i3 + i2", "6" },
		{ "!zero + 1", "false" },		// reads as !(zero + 1)
		{ "-i3 * i2", "-6" },
		{ "0x10 + 1", "17" },
		{ "0x10 + i2", "0x12" },
		{ "-u", "-5" },
		{ "-(1, 2)", "null" },
		{ "(1, 2) * 2", "(2, 4)" },
		{ "(1, 2, 3) + (1, 1)", "(2, 3, 3)" },
		{ "\"a\" + 1.5", "\"a1.5\"" },
		{ "1 + \"a\"", "\"1a\"" },
		{ "r = [1, 2] + [3]", "[1, 2, 3]" },
		{ "r = [1] + 1", "null" },
		{ "r = [1, 2] * 2", "[1, 2, 1, 2]" },
		{ "2 * [0]", "[0, 0]" },
		{ "r = [1] - [1]", "null" },
		{ "\"b\" - 1", "null" },
		{ "1 < 2", "true" },
		{ "2 <= 2", "true" },
		{ "\"abc\" < \"abd\"", "true" },
		{ "1 == 1", "true" },
		{ "missing == 0", "false" },
		{ "missing != 0", "true" },
		{ "1 || missing", "true" },
		{ "1 && 0", "false" },
		{ "1 ? 2 : 3", "2" },
		{ "0 ? 2 : 3", "3" },
		{ "(1, 2) == (1, 2)", "true" },
		{ "i7 / zero", "null" },
		{ "u / zero", "null" },
		{ "imin / m1", "-2147483648" },
		{ "imin - i2", "2147483646" },
		{ "-imin", "-2147483648" },
		{ "i7 / i2", "3" },
	};
	for(const Case& c: cases) {
		// A new root for each case, since the rows that assign r would otherwise leave it behind
		// for later ones.
		Variable root = intRoot();
		Variable result;
		// Captured only to keep messages out of the test output; the text itself is not compared
		// here.
		printed([&] { result = evaluate(c.expression, root); });
		EXPECT_EQ(show(result), c.result) << c.expression;
	}
}

TEST(ScriptEvaluation, ObjectComparisonIsIncomparable) {
	// Two distinct objects are neither equal nor greater, yet >= holds, so it cannot be replaced
	// by "greater or equal" built from the other two. An object does equal itself.
	Variable root = runScript("a = {} b = {} eq = a == b ge = a >= b gt = a > b same = a == a");
	EXPECT_FALSE(root.get("eq").toBool());
	EXPECT_TRUE(root.get("ge").toBool());
	EXPECT_FALSE(root.get("gt").toBool());
	EXPECT_TRUE(root.get("same").toBool());
}

TEST(ScriptEvaluation, ConditionalTakesAssignmentAsCondition) {
	// The text groups as (x = c) ? 1 : 2, so x receives 5 and the chosen 1 is dropped.
	Variable root = runScript("c = 5 x = c ? 1 : 2");
	EXPECT_FLOAT_EQ(root.get("x").toFloat(), 5);
}

TEST(ScriptEvaluation, Append) {
	// Appending makes an array of a missing member, wraps an existing number as the first element,
	// and gives the appended value as its own result. An object is left as it was.
	Variable root = runScript("list[] = 1 n = 4 n[] = 5 v = (o[] = 7) obj = { a = 1 } obj[] = 2");
	EXPECT_EQ(show(root.get("list")), "[1]");
	EXPECT_EQ(show(root.get("n")), "[4, 5]");
	EXPECT_EQ(show(root.get("v")), "7");
	EXPECT_EQ(show(root.get("obj")), "{ a = 1 }");
}

TEST(ScriptEvaluation, Functions) {
	// A name that already exists outside the function is written there, so touch() changes outer,
	// while local is new and ends with the call. In add(1) the parameter b is null, and 1 + null
	// gives 1.
	Variable root = runScript(
		"add = function(a, b) { return a + b }\n"
		"three = add(1, 2)\n"
		"more = add(1, 2) + 10\n"
		"outer = 1\n"
		"touch = function() { outer = 2 local = 3 }\n"
		"touch()\n"
		"copy = add\n"
		"again = copy(2, 2)\n"
		"none = add(1)\n");
	EXPECT_FLOAT_EQ(root.get("three").toFloat(), 3);
	EXPECT_FLOAT_EQ(root.get("more").toFloat(), 13);
	EXPECT_FLOAT_EQ(root.get("outer").toFloat(), 2);
	EXPECT_FALSE(root.has("local"));
	EXPECT_FLOAT_EQ(root.get("again").toFloat(), 4);
	EXPECT_FLOAT_EQ(root.get("none").toFloat(), 1);
	ASSERT_TRUE(root.get("add").isFunction());
	// The members add and copy share one Function, so copying the variable raised the count
	// instead of cloning the body.
	EXPECT_EQ(root.get("add").getFunction()->references(), 2);
	EXPECT_STREQ(root.get("add").toString().str(), "function(a, b)");
}

TEST(ScriptEvaluation, HaltStopsEverything) {
	// The halt happens inside a call, inside a block that is still being built. It has to pass
	// through both and end the whole script, or e would be set.
	Variable root = runScript("a = 1 stop = function() { halt } b = { c = stop() d = 2 } e = 3");
	EXPECT_TRUE(root.has("a"));
	EXPECT_FALSE(root.has("e"));
}

TEST(ScriptEvaluation, RecursionHitsTheScopeLimit) {
	bool compiled = false;
	Variable root;
	// The recursion has no end condition, so only the scope limit stops it. Comparing the whole
	// output shows that the message is printed once, not again for every call that unwinds.
	std::string out = printed([&] { root = runScript("f = function(n) { return f(n + 1) } r = f(0) after = 1", &compiled); });
	EXPECT_TRUE(compiled);
	EXPECT_EQ(out, "Error: Script scope stack overflow\n");
	EXPECT_FALSE(root.has("after"));
}

TEST(ScriptEvaluation, NotAFunction) {
	std::string out = printed([] { runScript("x = 1 y = x.z(2)"); });
	EXPECT_EQ(out, "Error: x.z is not a function\n");
}

TEST(ScriptEvaluation, UnassignableTargetsChangeNothing) {
	// Text cannot assign to a literal or a call, so build the tree directly
	script::Expression assign(script::Expression::ASSIGN);
	assign.left.kind = script::Expression::LITERAL;
	assign.left.literal = new Variable(1.f);
	assign.right.kind = script::Expression::LITERAL;
	assign.right.literal = new Variable(2.f);
	Variable root;
	root.makeObject();
	script::Context context(root);
	EXPECT_TRUE(assign.evaluate(context).isNull());
	// The target literal belongs to the tree and would be read again by a later evaluation, so
	// writing 2 into it would change the program itself.
	EXPECT_FLOAT_EQ(assign.left.literal->toFloat(), 1);
	EXPECT_EQ(root.size(), 0u);
}

TEST(ScriptEvaluation, BlocksMakeObjectsAndCaptureNames) {
	// The order of statements decides where the inner type goes. In first, type already exists
	// when the inner block runs, so type = 2 overwrites the outer one and the list element gets
	// none. In second, no type exists yet, so the element keeps its own.
	Variable root = runScript(
		"first = { type = 1 list[] = { type = 2 } }\n"
		"second = { list[] = { type = 2 } type = 1 }\n");
	EXPECT_FLOAT_EQ(root.find("first.type").toFloat(), 2);
	EXPECT_FALSE(root.find("first.list").get(0).has("type"));
	EXPECT_FLOAT_EQ(root.find("second.type").toFloat(), 1);
	EXPECT_FLOAT_EQ(root.find("second.list").get(0).find("type").toFloat(), 2);
}

TEST(ScriptEvaluation, PlacesAndIndexes) {
	// Assigning through a path creates the objects on the way, and assigning past the end of an
	// array fills the gap with nulls. Reading past the end gives null without growing arr, which
	// still shows three elements afterwards.
	Variable root = runScript(
		"a.b.c = 1\n"
		"arr[2] = 5\n"
		"o = { list = [] }\n"
		"o.list[0] = { k = 1 }\n"
		"o.list[0].k = 4\n"
		"o[\"named\"] = 6\n"
		"read = o.list[0].k\n"
		"text = o[\"list\"]\n"
		"out = arr[9]\n");
	EXPECT_FLOAT_EQ(root.find("a.b.c").toFloat(), 1);
	EXPECT_EQ(show(root.get("arr")), "[null, null, 5]");
	EXPECT_FLOAT_EQ(root.get("read").toFloat(), 4);
	EXPECT_FLOAT_EQ(root.find("o.named").toFloat(), 6);
	EXPECT_TRUE(root.get("text").isArray());
	EXPECT_TRUE(root.get("out").isNull());
}

TEST(ScriptEvaluation, IndexEvaluatedBeforeTarget) {
	// The index call adds members to o, which moves o's members in memory
	Variable root = runScript(
		"o = { a = [] }\n"
		"f = function() { o.m1 = 1 o.m2 = 2 o.m3 = 3 o.m4 = 4 o.m5 = 5 o.m6 = 6 o.m7 = 7 o.m8 = 8 return 0 }\n"
		"o.a[f()] = 9\n"
		"g = function() { o.n1 = 1 o.n2 = 2 o.n3 = 3 o.n4 = 4 o.n5 = 5 o.n6 = 6 o.n7 = 7 o.n8 = 8 o.n9 = 9 return 5 }\n"
		"o.x = g()\n");
	// f() runs in the middle of the assignment. A target looked up before it would point at the
	// place where o.a used to be.
	EXPECT_EQ(show(root.find("o.a")), "[9]");
	// The same hazard from the right-hand side: g() adds nine members to o before its 5 is stored
	// in o.x.
	EXPECT_FLOAT_EQ(root.find("o.x").toFloat(), 5);
}

TEST(ScriptEvaluation, HugeAndNegativeIndexes) {
	std::string out = printed([] {
		Variable root = runScript("a = [] a[-1] = 0 a[4000000000] = 1 b = [1] * 100000000");
		EXPECT_EQ(root.get("a").size(), 0u);
		EXPECT_TRUE(root.get("b").isNull());
	});
	// Only the presence of an error is checked here; TextsAreBounded compares the exact wording
	// for an index of -1.
	EXPECT_NE(out.find("Error: "), std::string::npos);
}

TEST(ScriptEvaluation, NativeFunctions) {
	Variable root;
	root["add"] = script::makeFunction<2>([](const Variable& a, const Variable& b) { return Variable(a.toFloat() + b.toFloat()); });
	std::string received;
	Delegate<void(const char*)> command;
	// The command receives a null pointer when the argument is not a string, so the handler has to
	// test for it before building a std::string.
	command.bind([&received](const char* text) { received = text ? text : "(null)"; });
	root["say"] = script::makeCommand(command);
	script::Script s;
	ASSERT_TRUE(s.compile("r = add(2, 3) * 2 say(\"hello\") n = say(1)"));
	s.run(root);
	EXPECT_FLOAT_EQ(root.get("r").toFloat(), 10);
	// say(1) ran after say("hello") and overwrote received, so only the last call is visible.
	EXPECT_EQ(received, "(null)");
	EXPECT_TRUE(root.get("n").isNull());
}

TEST(ScriptEvaluation, ContextScopes) {
	Variable root;
	root["g"] = 1;
	script::Context context(root);
	Variable scope;
	scope.makeObject();
	ASSERT_TRUE(context.push(scope, true));
	unsigned g = script::VariableName::intern("g");
	// Compares addresses: a failed lookup returns the shared null value itself, not a copy of it.
	// The root's g is out of reach for lookupLocal but not for lookup.
	EXPECT_EQ(&context.lookupLocal(g), &Variable::nullValue());
	EXPECT_EQ(context.lookup(g).toInt(), 1);
	// Writes to the pushed scope although the root has a g too. This differs from an assignment in
	// script text, which in the Functions test reaches the existing outer.
	context.assign(g, Variable(5));
	EXPECT_EQ(root.get("g").toInt(), 1);
	EXPECT_EQ(scope.get("g").toInt(), 5);
	context.pop();
	// With the scope popped this acts on the root, where g is the number 1 and has to become an
	// object to hold h.
	context.assign("g.h", Variable(2));
	EXPECT_EQ(context.lookup("g.h").toInt(), 2);
}

TEST(ScriptEvaluation, FunctionsBuiltFromText) {
	Variable root;
	root["k"] = 10;
	// There is no return, so the last expression is the result: for x = 3, a is 6 and a + k is 16.
	// The name a stays in the call's scope, as the last check confirms.
	script::Function* body = new script::Function("a = x * 2 a + k", { "x" });
	root["twice"] = body;
	script::Function* literal = script::compileFunction("  function(p, q) { return p - q }");
	ASSERT_NE(literal, nullptr);
	root["minus"] = literal;
	root["one"] = new script::Function(script::compileExpression("y + 1", false), { "y" });
	EXPECT_EQ(printed([] { EXPECT_EQ(script::compileFunction("function(p"), nullptr); }), "Error: Expected ')'\n");
	script::Script s;
	ASSERT_TRUE(s.compile("r = twice(3) m = minus(5, 2) o = one(1)"));
	s.run(root);
	EXPECT_FLOAT_EQ(root.get("r").toFloat(), 16);
	EXPECT_FLOAT_EQ(root.get("m").toFloat(), 3);
	EXPECT_FLOAT_EQ(root.get("o").toFloat(), 2);
	EXPECT_FALSE(root.has("a"));
}

namespace {
// Eight calls a step, n deep: 8^5 calls a fraction of a second, 8^12 hours
const char* EIGHTFOLD = "f = function(n) { tick() return n > 0 ? f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1)+f(n-1) : 0 }\n";
}

// An end asked for halts a run at its next step, however much it has left: the recursion stops at
// once, nothing after it runs, and the run says why it halted
TEST(ScriptEvaluation, AnEndAskedForHaltsTheRunAtItsNextStep) {
	// The flag is not handed to the script or the context; evaluation finds it by itself. It also
	// stays raised for the second half of the test.
	StopFlag flag;
	int calls = 0;
	Variable root;
	root["tick"] = script::makeFunction<0>([&]() {
		// Left alone, f(5) would tick 1 + 8 + 64 + 512 + 4096 + 32768 = 37449 times. A final count
		// of exactly 1000 therefore shows that no call started after the flag went up.
		if(++calls == 1000) flag.raised = 1;
		return Variable();
	});
	script::Script s;
	ASSERT_TRUE(s.compile((std::string(EIGHTFOLD) + "r = f(5) after = 1").c_str()));
	std::string out = printed([&] { s.run(root); });
	EXPECT_EQ(out, "");
	EXPECT_EQ(calls, 1000);
	EXPECT_FALSE(root.has("r"));
	EXPECT_FALSE(root.has("after"));

	// Raised before a line, the flag halts it at its first node, and its target is left as it was
	root["x"] = 5;
	script::Expression* e = script::compileExpression("x = (x + 1) * 2", true);
	ASSERT_TRUE(e);
	script::Context context(root);
	e->evaluate(context);
	delete e;
	// A completed evaluation would have stored (5 + 1) * 2 = 12.
	EXPECT_EQ(root.get("x").toInt(), 5);
	EXPECT_EQ(context.getStop(), script::Context::STOPPED_ENDING);
	EXPECT_EQ(context.getExit(), script::Block::EXIT_HALT);
}

// Texts that evaluation makes stop at MAX_LENGTH, as arrays stop at MAX_ELEMENTS: past it the sum,
// text index, text comparison or array says so, and the run stops there, leaving what it was assigning
TEST(ScriptEvaluation, TextsAreBounded) {
	// 16 * 4^9 bytes: exactly the bound
	Variable root = runScript("s = \"0123456789abcdef\" s = s+s+s+s s = s+s+s+s s = s+s+s+s s = s+s+s+s s = s+s+s+s "
		"s = s+s+s+s s = s+s+s+s s = s+s+s+s s = s+s+s+s pair = [s, s] o = { k = 1 }");
	ASSERT_EQ(strlen(root.get("s").getString()), (size_t)Variable::MAX_LENGTH);
	// A null result means x is not compared, either because its text would be huge or because the
	// row does not assign x. Sixteen copies of s are accepted and seventeen refused; pair * 8
	// already holds sixteen, so adding pair goes over. The index -1 becomes 4294967295 when
	// converted to unsigned.
	struct Case { const char* text; const char* printed; const char* result; } cases[] = {
		{ "x = s + \"\"", "", nullptr },
		{ "x = s + \"!\"", "Error: String too large\n", "7" },
		{ "x = 1 + s", "Error: String too large\n", "7" },
		{ "x = pair + \"\"", "Error: String too large\n", "7" },
		{ "x = o[pair]", "Error: String too large\n", "7" },
		{ "o[pair] = 2", "Error: String too large\n", nullptr },
		{ "x = pair == \"0\"", "Error: String too large\n", "7" },
		{ "x = \"0\" < pair", "Error: String too large\n", "7" },
		{ "x = s == s", "", "true" },
		{ "x = \"ab\" + 1", "", "\"ab1\"" },
		{ "x = o[1 + 1]", "", "null" },
		// An array's texts are copied whole: a sum or repetition is bounded by the bytes it copies too
		{ "x = [s] * 16", "", nullptr },
		{ "x = [s] * 17", "Error: Array too large\n", "7" },
		{ "x = [s] * 4000000", "Error: Array too large\n", "7" },
		{ "x = pair * 8 + pair", "Error: Array too large\n", "7" },
		{ "x = [] x[-1] = 0", "Error: Array index 4294967295 is out of range\n", "[]" },
	};
	for(const Case& c: cases) {
		// Gives x a known value, so finding 7 afterwards proves that the failed assignment did not
		// touch it.
		root["x"] = 7;
		root.erase("after");
		script::Script run;
		ASSERT_TRUE(run.compile((std::string(c.text) + " after = 1").c_str())) << c.text;
		bool whole = false;
		std::string out = printed([&] { whole = run.run(root); });
		EXPECT_EQ(out, c.printed) << c.text;
		// Three signs of a complete run must agree: nothing was printed, run returned true, and
		// the trailing after = 1 was reached.
		EXPECT_EQ(whole, out.empty()) << c.text;
		EXPECT_EQ(root.has("after"), out.empty()) << c.text;
		if(c.result) {
			EXPECT_EQ(show(root.get("x")), c.result) << c.text;
		}
	}
	// Still only k, so o[pair] = 2 did not add a member under a shortened name.
	EXPECT_EQ(root.get("o").size(), 1u);
	// What is shown of such a value (the console's answer) stops at the bound
	base::String text;
	// False reports that the text was cut; what fitted is still delivered, up to exactly the
	// bound.
	EXPECT_FALSE(root.get("pair").toBoundedText(text));
	EXPECT_EQ(text.length(), (size_t)Variable::MAX_LENGTH);
	// The console's line of a string that grows sixteenfold: the fifth time it would pass 4 MiB
	Variable line;
	line.makeObject();
	line["s"] = "0123456789abcdef";
	std::string out;
	// The length goes from 16 to 256, 4096, 65536 and 1048576 in four rounds. The fifth would need
	// 16777216 bytes and fails, which leaves the 16 << 16 checked below.
	for(int i = 0; i < 5; ++i) out += printed([&] { evaluate("s = s+s+s+s+s+s+s+s+s+s+s+s+s+s+s+s", line); });
	// Said once: the run halts there, rather than going on to print the null as text, and the
	// string keeps what it held
	EXPECT_EQ(out, "Error: String too large\n");
	EXPECT_EQ(line.get("s").size(), 16u << 16);
}
