/*
 * Exercises the variant value type Any: what it answers when empty, how strictly it matches types,
 * and how it compares, copies and is reassigned. A type mismatch shows up as null from cast and as
 * the fallback from get. The pointer from cast leads into the held value, so writing through it
 * changes the Any itself.
 */
#include <base/gui/any.h>
#include <gtest/gtest.h>
#include <cmath>

using gui::Any;

namespace {
struct Node {};
enum Kind { FIRST, SECOND };
}

TEST(GuiAny, EmptyValuesAnswerEveryQueryWithTheFallback) {
	Any empty;
	EXPECT_TRUE(empty.empty());
	EXPECT_FALSE(empty.is<int>());
	EXPECT_EQ(empty.cast<int>(), nullptr);
	EXPECT_EQ(empty.get<int>(7), 7);
	EXPECT_TRUE(empty == Any());
	EXPECT_FALSE(empty == Any(0));
}

TEST(GuiAny, TypedQueriesOnlyForTheExactType) {
	Node node;
	Any pointer(&node), number(3), flag(true), kind(SECOND);
	EXPECT_TRUE(pointer.is<Node*>());
	EXPECT_EQ(*pointer.cast<Node*>(), &node);
	// Adding const makes another type, so even this harmless conversion is refused.
	EXPECT_EQ(pointer.cast<const Node*>(), nullptr);
	EXPECT_EQ(number.get<float>(2.5f), 2.5f);
	EXPECT_EQ(number.get<int>(0), 3);
	EXPECT_EQ(kind.get<Kind>(FIRST), SECOND);
	EXPECT_TRUE(pointer == &node);
	EXPECT_TRUE(&node == pointer);
	EXPECT_TRUE(pointer != (Node*)nullptr);
	// Values of different types never compare equal
	EXPECT_FALSE(Any(1) == Any(1.0f));
	EXPECT_FALSE(Any(1) == Any(true));
	*number.cast<int>() = 4;
	EXPECT_TRUE(number == 4);
}

TEST(GuiAny, ValueEquality) {
	// Values of different types are unequal, so this also shows that a literal is held as the same
	// type as a String.
	EXPECT_TRUE(Any(base::String("a")) == Any("a"));
	EXPECT_FALSE(Any(base::String("a")) == Any("b"));
	EXPECT_TRUE(Any(base::String()) == Any(""));
	EXPECT_FALSE(Any(base::String()) == Any("x"));
	Any nan(std::nanf(""));
	Any copy(nan);
	// NaN differs from itself, so equality must compare the held values and not take a copy for
	// equal.
	EXPECT_FALSE(nan == copy);
	EXPECT_TRUE(Any(0.5f) == Any(0.5f));
}

TEST(GuiAny, ListsCopyDeeplyAndCompareInOrder) {
	std::vector<Any> items { Any("a"), Any(1) };
	std::vector<Any> reversed { Any(1), Any("a") };
	Any list(items), other(items), swapped(reversed);
	EXPECT_TRUE(list == other);
	EXPECT_FALSE(list == swapped);
	EXPECT_FALSE(list == Any(std::vector<Any> { Any("a") }));
	// Copies list while its second element is still 1, so the later change to 5 must not reach it.
	Any nested(std::vector<Any> { list, Any(2) });
	Any nestedCopy = nested;
	(*list.cast<std::vector<Any>>())[1] = Any(5);	// the copies hold their own elements
	EXPECT_TRUE(nested == nestedCopy);
	EXPECT_TRUE((*nested.cast<std::vector<Any>>())[0] == other);
}

TEST(GuiAny, AssignmentReplacesAndSelfAssignmentKeeps) {
	Any value("text");
	Any& same = value;
	value = same;
	EXPECT_TRUE(value == Any("text"));
	value = Any(2);
	EXPECT_TRUE(value.is<int>());
	value = Any();
	EXPECT_TRUE(value.empty());
}
