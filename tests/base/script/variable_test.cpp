/*
 * Pins how script::Variable behaves: what copies share, which accesses create members, how
 * read-only, linked and typed flags affect assignment, and how values convert, compare, clone and
 * are released. Objects and arrays are counted and shared between handles, and useCount makes that
 * visible. A failed lookup returns one shared null, which is why results are compared by address
 * with Variable::nullValue(). Values that hold themselves outlive their last outside handle until
 * cycles are collected, by a direct call or at the end of a script run.
 */
#include "scripthelpers.h"
#include <cstring>
#include <cstdlib>

using script::Variable;

TEST(ScriptVariable, ObjectsShareVectorsCopy) {
	Variable a;
	a["x"] = 1.f;
	Variable b = a;
	// b is a second handle to the same object, so the new member shows through a. A vector is
	// copied instead, and writing w's x below leaves v alone.
	b["added"] = 2.f;
	EXPECT_TRUE(a.has("added"));
	EXPECT_EQ(a.useCount(), 2);

	Variable v = vec3(1, 2, 3);
	Variable w = v;
	w["x"] = 9.f;
	EXPECT_FLOAT_EQ(v.toVec3().x, 1);
	EXPECT_FLOAT_EQ(w.toVec3().x, 9);
}

TEST(ScriptVariable, LookupsAndCreation) {
	Variable v;
	EXPECT_EQ(&v.get("anything"), &Variable::nullValue());
	EXPECT_EQ(&v.find("a.b"), &Variable::nullValue());
	// Naming a member with [] is enough to create it: v turns from null into an object with one
	// null member. The get and find calls above created nothing.
	v["member"];
	EXPECT_TRUE(v.isObject());
	EXPECT_EQ(v.size(), 1u);
	EXPECT_TRUE(v.get("member").isNull());

	Variable array;
	array.makeArray(2);
	// An array has no named members, so the name yields the shared null and the array keeps its
	// type and size. Writing past the end does grow it: index 5 gives six elements.
	EXPECT_EQ(&array["name"], &Variable::nullValue());
	EXPECT_EQ(array.size(), 2u);
	array[5] = 1;
	EXPECT_EQ(array.size(), 6u);

	Variable root;
	root.createPath("a.b.c") = 3.f;
	EXPECT_FLOAT_EQ(root.find("a.b.c").toFloat(), 3);
	EXPECT_FLOAT_EQ(root.get(script::VariableName("a.b.c")).toFloat(), 3);
	// root does have a member a, so this shows that find treats the empty part before the dot as a
	// miss and does not skip it.
	EXPECT_EQ(&root.find(".a"), &Variable::nullValue());
	EXPECT_TRUE(root.has(script::VariableName("a.b")));
}

TEST(ScriptVariable, SharedNullCannotChange) {
	Variable& null = Variable::nullValue();
	// Failed lookups hand out this one object by reference, so a write that stuck here would
	// appear in later misses. Assignment, member creation, move and clearing the read-only flag
	// must all leave it null.
	null = 5;
	null = "text";
	null["member"] = 1;
	null = Variable(3.f);
	Variable moved(2.f);
	null = std::move(moved);
	null.setReadOnly(false);
	EXPECT_TRUE(null.isNull());
	EXPECT_TRUE(null.isReadOnly());
	EXPECT_EQ(null.size(), 0u);
}

TEST(ScriptVariable, ReadOnlyIgnoresAssignments) {
	Variable v(4);
	v.setReadOnly(true);
	v = 7;
	v = "x";
	// Assigning another Variable must respect the flag just as the plain int and string do;
	// neither value nor type changes.
	v = Variable(1.5f);
	EXPECT_EQ(v.toInt(), 4);
	EXPECT_TRUE(v.isNumber());
}

TEST(ScriptVariable, LinkedValues) {
	int native = 5;
	Variable v;
	ASSERT_TRUE(v.link(native));
	EXPECT_EQ(v.toInt(), 5);
	// Text has no conversion to the linked int, so the assignment prints a message and native
	// keeps its 5.
	std::string out = printed([&] { v = Variable("text"); });
	EXPECT_EQ(out, "Unsupported type conversion\n");
	EXPECT_EQ(native, 5);
	// Writes go through the link converted to the native type, dropping the fraction: 2.7 stores
	// 2, and 9.9 from a Variable stores 9.
	v = 2.7f;
	EXPECT_EQ(native, 2);
	v = Variable(9.9f);
	EXPECT_EQ(native, 9);
	native = 11;
	EXPECT_EQ(v.toInt(), 11);
	// Unlinking takes the current 11 into the variable itself, so setting native to 0 no longer
	// shows.
	v.unlink();
	native = 0;
	EXPECT_EQ(v.toInt(), 11);
	v = 3.5f;	// typed after the link ends
	EXPECT_EQ(v.getType(), (unsigned)Variable::TYPE_INT);

	float position[3] = { 1, 2, 3 };
	Variable object;
	ASSERT_TRUE(object.link("pos", position));
	EXPECT_FLOAT_EQ(object.find("pos.y").toFloat(), 2);
	// The member is linked, so assigning a vector writes its components into position and does not
	// replace the member.
	object["pos"] = vec3(7, 8, 9);
	EXPECT_FLOAT_EQ(position[2], 9);

	float copied = 0;
	Variable f(6.5f);
	// LINK_COPY pushes the variable's 6.5 out to the target at link time, replacing the 0.
	// LINK_READONLY then makes the assignment of 1 have no effect.
	f.link(copied, Variable::LINK_COPY | Variable::LINK_READONLY);
	EXPECT_FLOAT_EQ(copied, 6.5f);
	f = 1.f;
	EXPECT_FLOAT_EQ(copied, 6.5f);

	char* text = strdup("native");
	Variable s;
	ASSERT_TRUE(s.link(text));
	EXPECT_STREQ(s.getString(), "native");
	// The new text needs eight bytes where strdup gave seven, so text is read afresh afterwards.
	// The test frees it after unlinking, and s must by then hold a copy of its own.
	s = "changed";
	EXPECT_STREQ(text, "changed");
	s.unlink();
	free(text);
	EXPECT_STREQ(s.getString(), "changed");
}

TEST(ScriptVariable, EraseMovesLastMember) {
	Variable v;
	v["a"] = 1; v["b"] = 2; v["c"] = 3;
	// The last member fills the hole, so a, b, c becomes c, b: member order does not survive an
	// erase. Arrays close up in order instead: 0, 1, 2, 3 without index 1 is 0, 2, 3.
	v.erase("a");
	std::vector<std::string> order;
	for(Variable::Entry& e: v) order.push_back(e.name);
	EXPECT_EQ(order, (std::vector<std::string> { "c", "b" }));
	EXPECT_EQ(v.get("c").toInt(), 3);

	Variable array;
	array.makeArray();
	for(int i = 0; i < 4; ++i) array[i] = i;
	array.erase(1u);
	EXPECT_EQ(array.size(), 3u);
	EXPECT_EQ(array.get(1).toInt(), 2);
}

TEST(ScriptVariable, EraseKeepsFlaggedMembersApart) {
	// Read-only, linked and typed members in the first place, where the last member moves in
	for(int flag = 0; flag < 3; ++flag) {
		SCOPED_TRACE(flag);
		int native = 7;
		Variable v;
		v["a"] = 1; v["b"] = 2; v["c"] = 3;
		if(flag == 0) v["a"].setReadOnly();
		else v["a"].link(native);
		// Unlinking leaves the member typed, so flag 2 covers a kept type without a link.
		if(flag == 2) v["a"].unlink();
		// c moves into the place of a. Were it assigned there as an ordinary value, a read-only
		// place would refuse it, a linked one would write 3 into native, and a typed one would
		// keep its old type.
		v.erase("a");
		EXPECT_EQ(v.size(), 2u);
		EXPECT_FALSE(v.has("a"));
		EXPECT_EQ(v.get("b").toInt(), 2);
		EXPECT_EQ(v.get("c").toInt(), 3);
		EXPECT_FALSE(v.get("c").isReadOnly() || v.get("c").isLinked() || v.get("c").isTyped());
		EXPECT_EQ(native, 7);
		// And a flagged member that moves keeps its flags
		v["d"] = 4;
		v["d"].setReadOnly();
		// The order is now c, b, d, so d moves into the place of b and must bring its read-only
		// flag along.
		v.erase("b");
		EXPECT_EQ(v.get("d").toInt(), 4);
		EXPECT_TRUE(v.get("d").isReadOnly());
	}
	Variable array;
	array.makeArray();
	for(int i = 0; i < 4; ++i) array[i] = i;
	array[1].setReadOnly();
	// Closing up the array passes values through the read-only place, which must neither block
	// them nor pass its flag on.
	array.erase(1u);
	EXPECT_EQ(array.size(), 3u);
	EXPECT_EQ(array.get(1).toInt(), 2);
	EXPECT_EQ(array.get(2).toInt(), 3);
	EXPECT_FALSE(array.get(1).isReadOnly());
}

TEST(ScriptVariable, DeepValuesAreReleasedPrintedAndClonedWithinBounds) {
	// 50,000 levels built at run time, not by the parser
	std::string text = "x = 1";
	// Odd steps wrap x in an array and even steps in an object, so both kinds alternate down the
	// chain.
	for(int i = 0; i < 50000; ++i) text += i % 2 ? "\nx = [x]" : "\nx = { a = x }";
	bool compiled = false;
	Variable root = runScript(text.c_str(), &compiled);
	ASSERT_TRUE(compiled);
	std::string printed = root.toString(1000000, true, false).str();
	// Printing stops MAX_DEPTH levels down
	EXPECT_LT(printed.size(), 4000u);
	EXPECT_NE(printed.find("{...}"), std::string::npos) << printed.substr(0, 200);
	// Cloning is not held to the printing bound: the walk below follows element 0 or member a
	// through all 50,000 levels of the copy.
	Variable copy = root.clone(1000000);
	int depth = 0;
	for(const Variable* v = &copy.get("x"); v->isObject() || v->isArray(); v = v->isArray() ? &v->get(0) : &v->get("a")) ++depth;
	EXPECT_EQ(depth, 50000);
	// Dropping the last handle releases the whole chain. A release that called itself once per
	// level would nest 50,000 calls deep.
	root = Variable();
	copy = Variable();
}

TEST(ScriptVariable, ObjectArrayConversions) {
	Variable object;
	object["a"] = 1; object["b"] = 2;
	// Members become elements in their order, and the requested size of 3 is made up with a null.
	// The other way round, indices become the names "0" and "1".
	ASSERT_TRUE(object.makeArray(3));
	ASSERT_EQ(object.size(), 3u);
	EXPECT_EQ(object.get(0).toInt(), 1);
	EXPECT_EQ(object.get(1).toInt(), 2);
	EXPECT_TRUE(object.get(2).isNull());

	Variable array;
	array.makeArray();
	array[0] = 5; array[1] = 6;
	ASSERT_TRUE(array.makeObject());
	EXPECT_EQ(array.get("0").toInt(), 5);
	EXPECT_EQ(array.get("1").toInt(), 6);

	// A shared object turned into an array leaves the other handles with the object
	Variable shared;
	shared["k"] = 1;
	Variable other = shared;
	// Conversion gives shared an array of its own; other keeps the object and can still add to it.
	shared.makeArray();
	EXPECT_TRUE(other.isObject());
	EXPECT_EQ(other.get("k").toInt(), 1);
	other["more"] = 2;
	EXPECT_EQ(other.size(), 2u);
}

TEST(ScriptVariable, MemberAndElementLimits) {
	Variable object;
	// m0 to m254 fill the object to its limit of 255. The next name is refused with an error and
	// the existing members stay as they were.
	for(int i = 0; i < 255; ++i) object[("m" + std::to_string(i)).c_str()] = i;
	std::string out = printed([&] { object["one_too_many"] = 1; });
	EXPECT_NE(out.find("Error: "), std::string::npos);
	EXPECT_EQ(object.size(), 255u);
	EXPECT_EQ(object.get("m254").toInt(), 254);

	Variable array;
	array.makeArray(300);
	out = printed([&] { EXPECT_FALSE(array.makeObject()); });
	EXPECT_NE(out.find("Error: "), std::string::npos);
	EXPECT_EQ(array.size(), 300u);

	// This index is 4294967295, and a size of index + 1 would wrap to 0 in 32 bits, so it has to
	// be refused without touching the array.
	out = printed([&] { array[(unsigned)-1] = 1; });
	EXPECT_NE(out.find("Error: "), std::string::npos);
	EXPECT_EQ(array.size(), 300u);
}

TEST(ScriptVariable, Conversions) {
	struct Case { Variable value; bool b; int i; unsigned u; float f; };
	Variable object; object.makeObject();
	Variable array; array.makeArray();
	// Out-of-range floats are clamped: 1e20 gives the largest int and the largest unsigned.
	// Negative ones wrap for unsigned, so -2.7 becomes -2 and then 0xfffffffe. Strings count as 1
	// when they hold text, whatever it says, so "0" is true.
	Case cases[] = {
		{ Variable(), false, 0, 0, 0 },
		{ object, true, 0, 0, 0 },
		{ array, true, 0, 0, 0 },
		{ Variable(true), true, 1, 1, 1 },
		{ Variable(-3), true, -3, 0xfffffffdu, -3 },
		{ Variable(0xffffffffu), true, -1, 0xffffffffu, 4294967296.f },
		{ Variable(-2.7f), true, -2, 0xfffffffeu, -2.7f },
		{ Variable(1e20f), true, 2147483647, 0xffffffffu, 1e20f },
		{ Variable(0.0), false, 0, 0, 0 },
		{ Variable("0"), true, 1, 1, 1 },
		{ Variable(""), false, 0, 0, 0 },
	};
	for(const Case& c: cases) {
		SCOPED_TRACE(c.value.toString().str());
		EXPECT_EQ(c.value.toBool(), c.b);
		EXPECT_EQ(c.value.toInt(), c.i);
		EXPECT_EQ(c.value.toUnsigned(), c.u);
		EXPECT_FLOAT_EQ(c.value.toFloat(), c.f);
	}
	// A number fills all components and a bool none; components a shorter vector lacks become 0.
	EXPECT_FLOAT_EQ(Variable(2).toVec3().z, 2);
	EXPECT_FLOAT_EQ(Variable(true).toVec3().x, 0);
	EXPECT_FLOAT_EQ(Variable(vec2(1, 2)).toVec4().y, 2);
	EXPECT_FLOAT_EQ(Variable(vec2(1, 2)).toVec4().z, 0);
}

TEST(ScriptVariable, Comparison) {
	// Null does not equal null, so use isNull to test for it. Equality also needs matching types,
	// and two objects are equal only when they are the same one.
	EXPECT_FALSE(Variable() == Variable());
	EXPECT_TRUE(Variable(2) == Variable(2));
	EXPECT_FALSE(Variable(2) == Variable(2.f));
	EXPECT_TRUE(Variable("a") == "a");
	EXPECT_FALSE(Variable(1) == "1");
	EXPECT_TRUE(Variable(vec2(1, 2)) == Variable(vec2(1, 2)));
	Variable a; a.makeObject();
	Variable b; b.makeObject();
	EXPECT_FALSE(a == b);
	EXPECT_TRUE(a == Variable(a));
	// compare does order an int against a float, unlike ==. For two different objects it returns
	// 2, meaning neither less, equal nor greater.
	EXPECT_EQ(Variable::compare(Variable(1), Variable(2.5f)), -1);
	EXPECT_EQ(Variable::compare(a, b), 2);
	EXPECT_EQ(Variable::compare(Variable("b"), Variable("a")), 1);
}

TEST(ScriptVariable, CloneCopiesDownToDepth) {
	Variable root;
	root.createPath("inner.value") = 1;
	// Depth 1 copies just the top object, whose inner is still the one in root; depth 2 copies
	// inner too. So writing 2 through shallow reaches root, while writing 3 through deep does not.
	Variable shallow = root.clone(1);
	Variable deep = root.clone(2);
	shallow["top"] = 1;
	EXPECT_FALSE(root.has("top"));
	shallow.createPath("inner.value") = 2;
	EXPECT_EQ(root.find("inner.value").toInt(), 2);
	deep.createPath("inner.value") = 3;
	EXPECT_EQ(root.find("inner.value").toInt(), 2);
}

TEST(ScriptVariable, ChangeCallback) {
	int calls = 0;
	Variable v;
	Variable::ChangeCallback callback;
	callback.bind([&calls](Variable&) { ++calls; });
	v.setChangeCallback(callback);
	v = 3;
	Variable four(4.f);
	v = four;
	EXPECT_EQ(calls, 2);
}

TEST(ScriptVariable, CyclesGoOnceNothingOutsideHoldsThem) {
	// Clears cycles left by earlier tests, so that the counts returned below belong to this one.
	Variable::collectCycles();
	// A value holding itself, as a script makes it: kept while the root holds it
	Variable root;
	root.makeObject();
	Variable outside;
	outside.makeObject();
	root["outside"] = outside;
	script::Script s;
	ASSERT_TRUE(s.compile("x = [] * 200\nx.s = x\nx.o = outside\n"));
	ASSERT_TRUE(s.run(root));
	bool holdsItself = false;
	// Equality of containers means identity, so a match proves that x really holds itself and not
	// a copy.
	for(const Variable::Entry& e : root.get("x")) holdsItself |= *e.value == root.get("x");
	ASSERT_TRUE(holdsItself) << root.toString(2, true, false).str();
	EXPECT_EQ(outside.useCount(), 3);	// here, in the root and in x
	// Gone from the root: nothing but itself holds it, and the next script's end frees it
	root.erase("x");
	// Erasing the name removes one handle, but x still holds itself and therefore outside as well.
	EXPECT_EQ(outside.useCount(), 3);
	script::Script next;
	ASSERT_TRUE(next.compile("y = 1"));
	ASSERT_TRUE(next.run(root));
	EXPECT_EQ(outside.useCount(), 2);
	EXPECT_EQ(Variable::collectCycles(), 0u);

	// A ring of two held from outside through one of them stays whole; dropped, both go
	{
		Variable a, b;
		a.makeObject();
		b.makeObject();
		a["b"] = b;
		b["a"] = a;
		b["o"] = outside;
		// The local b still holds the ring, and a stays reachable through it, so nothing may be
		// collected yet.
		a = Variable();
		EXPECT_EQ(Variable::collectCycles(), 0u);
		ASSERT_TRUE(b.get("a").isObject());
		EXPECT_TRUE(b.get("a").get("b") == b);
		EXPECT_EQ(outside.useCount(), 3);
	}
	EXPECT_EQ(Variable::collectCycles(), 2u);
	EXPECT_EQ(outside.useCount(), 2);

	// A ring held by a live value inside another ring: only what nothing live reaches goes
	Variable keep;
	keep.makeArray();
	{
		Variable dead, live;
		dead.makeObject();
		live.makeObject();
		dead["self"] = dead;
		dead["live"] = live;
		live["self"] = live;
		keep.set(0u, live);
	}
	// dead is held by itself alone and is the one value freed. live also holds itself, but keep
	// reaches it. That dead pointed at live must not take live along.
	EXPECT_EQ(Variable::collectCycles(), 1u);
	EXPECT_TRUE(keep.get(0).get("self") == keep.get(0));
	EXPECT_FALSE(keep.get(0).has("dead"));
}
