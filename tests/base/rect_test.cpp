/*
 * Checks the integer rectangle and point types: position and size as writable views of a
 * rectangle, exclusive far edges, growth by include, and point arithmetic.
 */
#include <base/rect.h>
#include <gtest/gtest.h>

TEST(Rect, HalvesArePointReferences) {
	Rect r(1, 2, 3, 4);
	EXPECT_EQ(r.position(), Point(1, 2));
	EXPECT_EQ(r.size(), Point(3, 4));
	r.position() += Point(10, 10);
	r.size().x = 7;
	EXPECT_EQ(r, Rect(11, 12, 7, 4));
	EXPECT_EQ(r.right(), 18);
	EXPECT_EQ(r.bottom(), 16);
	EXPECT_EQ(rectFromSize(Point(5, 6)), Rect(0, 0, 5, 6));
	Rect copy = r;
	copy.position().set(0, 0);
	EXPECT_EQ(r.x, 11);
}

TEST(Rect, ContainsExcludesFarEdges) {
	Rect r(10, 10, 5, 5);
	struct { int x, y; bool inside; } cases[] = {
		{10, 10, true}, {14, 14, true}, {15, 10, false}, {10, 15, false}, {9, 12, false}, {12, 9, false},
	};
	for(auto& c : cases) EXPECT_EQ(r.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
	EXPECT_TRUE(r.contains(Point(12, 12)));
	EXPECT_FALSE(Rect(0, 0, 0, 0).contains(0, 0));
}

// A point counts as a whole cell, so the far edge ends one past it: adding (4, -1) to a 4 by 4
// rectangle at 0 makes both sides 5.
TEST(Rect, IncludeGrowsToCoverCells) {
	struct { Rect start; Point p; Rect result; } cases[] = {
		{Rect(0, 0, 0, 0), Point(5, 7), Rect(0, 0, 6, 8)}, // an empty rectangle grows from its position
		{Rect(0, 0, 4, 4), Point(-2, 3), Rect(-2, 0, 6, 4)},
		{Rect(0, 0, 4, 4), Point(3, 3), Rect(0, 0, 4, 4)},
		{Rect(0, 0, 4, 4), Point(4, -1), Rect(0, -1, 5, 5)},
	};
	for(auto& c : cases) {
		Rect r = c.start;
		EXPECT_EQ(r.include(c.p), c.result) << c.p.x << "," << c.p.y;
	}
	Rect r(0, 0, 4, 4);
	// A zero or negative side makes the argument empty, so its position does not count either.
	r.include(Rect(10, 10, 0, 5)).include(Rect(10, 10, 5, -1));
	EXPECT_EQ(r, Rect(0, 0, 4, 4));
	// Across, -1 to 4 gives width 5; down, 0 to 2 + 5 gives height 7.
	r.include(Rect(-1, 2, 2, 5));
	EXPECT_EQ(r, Rect(-1, 0, 5, 7));
}

TEST(Point, Arithmetic) {
	Point p(1, 2);
	p += 3;
	EXPECT_EQ(p, Point(4, 5));
	p -= Point(1, 1);
	EXPECT_EQ(p - Point(3, 4), Point(0, 0));
	EXPECT_EQ(-p + 1, Point(-2, -3));
	EXPECT_NE(p, Point());
}
