/*
 * Checks the layouts by placing plain widgets of known size in a container and comparing the
 * resulting rectangles, given as x, y, width and height within it. The helper builds the
 * container, adds the children and runs the first layout; tests that then change anchors, weights
 * or visibility must call updateLayout before reading positions. The later tests check the minimum
 * size a layout reports and its effect on an autosized widget.
 */
#include <base/gui/layout.h>
#include <base/gui/widget.h>
#include <gtest/gtest.h>
#include <vector>

using gui::Widget;

namespace {
/// A container of the given width with children of the given sizes, laid out by the layout
struct Laid {
	Widget* top;
	std::vector<Widget*> children;
	Laid(gui::Layout* layout, int width, int height, std::vector<Point> sizes, const char* anchor = nullptr) {
		top = new Widget(Rect(0, 0, width, height), nullptr);
		// Holds layout back until the children, their anchors and the layout are all in place;
		// resumeLayout(true) then does the first pass, which some tests read directly.
		top->pauseLayout();
		for(const Point& s : sizes) {
			Widget* c = new Widget(Rect(0, 0, s.x, s.y), nullptr);
			if(anchor) c->setAnchor(anchor);
			top->add(c);
			children.push_back(c);
		}
		top->setLayout(layout);
		top->resumeLayout(true);
	}
	~Laid() { delete top; }
	Rect operator[](int i) const { return children[i]->getRect(); }
};
}

TEST(Layouts, HorizontalSharesFreeWidthByWeight) {
	// The layout's arguments are the margin, 4, and the spacing, 2.
	Laid l(new gui::HorizontalLayout(4, 2), 100, 30, { Point(20, 10), Point(5, 10), Point(5, 10) });
	l.children[1]->setAnchor("lr");
	l.children[2]->setAnchor("lr");
	l.top->updateLayout();
	// fixed = 2 x 2 + 8 + 20 = 32; each stretched child gets (100 - 32) / 2
	EXPECT_EQ(l[0], Rect(4, 4, 20, 10));
	EXPECT_EQ(l[1], Rect(26, 4, 34, 10));
	EXPECT_EQ(l[2], Rect(62, 4, 34, 10));

	l.children[1]->setRelative(0, 0, 0.25f, 1);
	l.children[2]->setRelative(0, 0, 0.75f, 1);
	l.children[1]->setAnchor("lr");
	l.children[2]->setAnchor("lr");
	l.top->updateLayout();
	// The 68 free pixels are now shared by relative width: 0.25 gives 17 and 0.75 gives 51.
	EXPECT_EQ(l[1].width, 17);
	EXPECT_EQ(l[2].width, 51);
}

TEST(Layouts, HiddenChildKeepsItsSpacingButNoPlace) {
	Laid l(new gui::VerticalLayout(0, 5), 50, 100, { Point(10, 10), Point(10, 10), Point(10, 10) });
	l.children[2]->setAnchor("tb");
	l.children[1]->setVisible(false);
	l.top->updateLayout();
	EXPECT_EQ(l[0], Rect(0, 0, 10, 10));
	// fixed = 2 x 5 + 10; the stretched child takes the rest from y 15
	EXPECT_EQ(l[2], Rect(0, 15, 10, 80));
}

TEST(Layouts, CentredChildInAHorizontalCell) {
	Laid l(new gui::HorizontalLayout(0, 0), 100, 40, { Point(10, 11) }, "m");
	// Each half is rounded down by itself, 20 - 5 = 15, whereas (40 - 11) / 2 would give 14.
	EXPECT_EQ(l[0], Rect(0, 40 / 2 - 11 / 2, 10, 11));
}

TEST(Layouts, FlowWrapsButKeepsAnOversizedFirstChild) {
	// The first child is wider than the container but stays on the first line. The last would
	// start at 23 + 20 + 1 = 44 and end at 54, so it wraps below the tallest of its line: 13 + 8 +
	// 1 = 22.
	Laid l(new gui::FlowLayout(2, 1), 50, 100, { Point(60, 10), Point(20, 5), Point(20, 8), Point(10, 3) });
	EXPECT_EQ(l[0], Rect(2, 2, 60, 10));
	EXPECT_EQ(l[1], Rect(2, 13, 20, 5));
	EXPECT_EQ(l[2], Rect(23, 13, 20, 8));
	EXPECT_EQ(l[3], Rect(2, 22, 10, 3));
}

TEST(Layouts, FixedGridUsesTheLargestCellAndHiddenChildrenTakeOne) {
	// The cell is 10 by 8, its width and height coming from different children, so three columns
	// fit in 30. The hidden second child still keeps its cell and its height of 8 still counts.
	Laid l(new gui::FixedGridLayout(0, 0), 30, 100, { Point(10, 5), Point(5, 8), Point(4, 4), Point(4, 4) });
	l.children[1]->setVisible(false);
	l.top->updateLayout();
	EXPECT_EQ(l[0], Rect(0, 0, 10, 5));
	EXPECT_EQ(l[2], Rect(20, 0, 4, 4));
	EXPECT_EQ(l[3], Rect(0, 8, 4, 4));
}

TEST(Layouts, DynamicGridFindsColumns) {
	// Three columns would need 10 + 12 + 8 = 30, over the 25 available. With two, the row heights
	// are 6 and 7, so rows start at 0, 6 and 13.
	Laid l(new gui::DynamicGridLayout(0, 0), 25, 100,
		{ Point(10, 5), Point(12, 6), Point(8, 7), Point(9, 4), Point(10, 3) });
	// Two columns (10 and 12 wide) of three rows; the last row has one child
	EXPECT_EQ(l[0], Rect(0, 0, 10, 5));
	EXPECT_EQ(l[1], Rect(10, 0, 12, 6));
	EXPECT_EQ(l[2], Rect(0, 6, 8, 7));
	EXPECT_EQ(l[3], Rect(10, 6, 9, 4));
	EXPECT_EQ(l[4], Rect(0, 13, 10, 3));
	EXPECT_EQ(l.top->getLayout()->getMinimumSize(l.top), Point(0, 0));
}

TEST(Layouts, MinimumSizes) {
	Laid h(new gui::HorizontalLayout(3, 2), 100, 100, { Point(10, 5), Point(20, 7) });
	// Along the row the widths and spacing add up; across it the tallest child counts. The margin
	// is added on both sides.
	EXPECT_EQ(h.top->getLayout()->getMinimumSize(h.top), Point(10 + 2 + 20 + 6, 7 + 6));
	Laid v(new gui::VerticalLayout(1, 4), 100, 100, { Point(10, 5), Point(20, 7) });
	EXPECT_EQ(v.top->getLayout()->getMinimumSize(v.top), Point(22, 5 + 4 + 7 + 2));
	Laid grid(new gui::FixedGridLayout(0, 0), 25, 100, { Point(10, 5), Point(10, 5), Point(10, 5) });
	EXPECT_EQ(grid.top->getLayout()->getMinimumSize(grid.top), Point(20, 5));
	// Children without width: one column instead of a division by zero
	Laid zero(new gui::FixedGridLayout(1, 0), 25, 100, { Point(0, 5), Point(0, 5) });
	// The width is just the two margins; the height is two rows of 5 plus the margins.
	EXPECT_EQ(zero.top->getLayout()->getMinimumSize(zero.top), Point(2, 12));
	Laid empty(new gui::FlowLayout(3, 1), 25, 100, {});
	// Without children the margins alone remain, and no spacing is subtracted.
	EXPECT_EQ(empty.top->getLayout()->getMinimumSize(empty.top), Point(6, 6));
}

TEST(Layouts, AutosizedWidgetTakesItsLayoutsMinimum) {
	Laid l(new gui::VerticalLayout(2, 1), 100, 100, { Point(10, 5), Point(20, 7) });
	l.top->setAutosize(true);
	// Turning autosize on resizes at once, with no updateLayout: 20 + 4 wide and 5 + 1 + 7 + 4
	// high.
	EXPECT_EQ(l.top->getSize(), Point(24, 17));
	Laid grid(new gui::DynamicGridLayout(0, 0), 100, 100, { Point(10, 5) });
	grid.top->setAutosize(true);
	// A dynamic grid reports a minimum of zero, so autosizing collapses the widget despite its
	// child.
	EXPECT_EQ(grid.top->getSize(), Point(0, 0));
}
