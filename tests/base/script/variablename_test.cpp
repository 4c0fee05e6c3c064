/*
 * Checks the table that maps variable names to ids, and the dotted paths made of those ids. The
 * table is shared by the whole test program, so the tests use names of their own and compare with
 * tableSize instead of fixed ids.
 */
#include <base/script/variablename.h>
#include <gtest/gtest.h>
#include <string>

using script::VariableName;

TEST(ScriptVariableName, InterningIsStableAndDense) {
	unsigned a = VariableName::intern("vn_first");
	EXPECT_EQ(VariableName::intern("vn_first"), a);
	unsigned size = VariableName::tableSize();
	// A new name takes the next free index, so its id equals the size the table had before.
	EXPECT_EQ(VariableName::intern("vn_brand_new"), size);
	EXPECT_STREQ(VariableName::getName(size), "vn_brand_new");
	EXPECT_STREQ(VariableName::getName(VariableName::INVALID), "");
}

TEST(ScriptVariableName, LookupNeverAdds) {
	unsigned size = VariableName::tableSize();
	EXPECT_EQ(VariableName::lookup("vn_never_interned"), VariableName::INVALID);
	EXPECT_EQ(VariableName::tableSize(), size);
}

TEST(ScriptVariableName, PathSkipsEmptyParts) {
	VariableName path(".vn_a..vn_b.");
	ASSERT_EQ(path.size(), 2u);
	// lookup finds the parts because building the path interned them.
	EXPECT_EQ(path[0], VariableName::lookup("vn_a"));
	EXPECT_EQ(path[1], VariableName::lookup("vn_b"));
	EXPECT_STREQ(path.toString().str(), "vn_a.vn_b");
	EXPECT_FALSE(VariableName(""));
	EXPECT_FALSE(VariableName(nullptr));
	EXPECT_TRUE(VariableName().toString().empty());
	EXPECT_TRUE(VariableName("vn_a") + "vn_b" == path);
	EXPECT_TRUE(VariableName("vn_a") != path);
}

TEST(ScriptVariableName, SplitFirstHandlesLongParts) {
	// A first part longer than any fixed buffer is still read whole
	std::string longName(300, 'q');
	unsigned id = VariableName::intern(longName.c_str());
	std::string dotted = longName + ".tail";
	const char* rest;
	EXPECT_EQ(VariableName::splitFirst(dotted.c_str(), rest, false), id);
	EXPECT_STREQ(rest, ".tail");
	// With false, an unknown part is not added, yet rest still moves past it and stops at the dot.
	EXPECT_EQ(VariableName::splitFirst("vn_never_seen_part.x", rest, false), VariableName::INVALID);
	EXPECT_STREQ(rest, ".x");
}
