/*
 * Exercises widgets that belong to no root and have no skin, so geometry, anchors, hit tests,
 * state and type identity are checked on bare trees. The trees are built with make() and add(),
 * and a test deletes only the top widget, relying on it to take its children along. Calls that may
 * refuse their input run between captureOutput() and capturedOutput(), so that the message can be
 * compared as well as the unchanged state.
 */
#include "printed.h"
#include <base/gui/widget.h>
#include <base/gui/layout.h>
#include <gtest/gtest.h>
#include <string>

using gui::Widget;

namespace {
Widget* make(int x, int y, int w, int h, const char* name = nullptr) {
	Widget* widget = new Widget(Rect(x, y, w, h), nullptr);
	if(name) widget->setName(name);
	return widget;
}

// With Button below, this gives a chain of three types, so casts can be tried both up and down.
// The unnamed namespace keeps it apart from the toolkit's own gui::Label.
class Label : public Widget {
	WIDGET_TYPE(Label, Widget)
	public:
	Label(const Rect& r, gui::Skin* s) : Widget(r, s) {}
};
class Button : public Label {
	WIDGET_TYPE(Button, Label)
	public:
	Button(const Rect& r, gui::Skin* s) : Label(r, s) {}
};
}

TEST(WidgetBase, ConstructedState) {
	Widget w(Rect(1, 2, 30, 40), nullptr);
	EXPECT_EQ(w.getRect(), Rect(1, 2, 30, 40));
	EXPECT_EQ(w.getColour(), 0xffffffffu);
	EXPECT_EQ(w.getAnchor(), 0);
	EXPECT_TRUE(w.isVisible());
	EXPECT_TRUE(w.isEnabled());
	EXPECT_EQ(w.getTangible(), 3u);
	EXPECT_EQ(w.getParent(), nullptr);
	EXPECT_EQ(w.getRoot(), nullptr);
	EXPECT_STREQ(w.getName(), "");
	EXPECT_EQ(w.getIndex(), 0);
	EXPECT_EQ(w.getLayout(), nullptr);
}

TEST(WidgetBase, TypeIdentityAcceptsBaseClasses) {
	Button b(Rect(), nullptr);
	Label l(Rect(), nullptr);
	Widget* w = &b;
	EXPECT_NE(Label::staticType(), Button::staticType());
	EXPECT_NE(Widget::staticType(), Label::staticType());
	EXPECT_EQ(w->cast<Button>(), &b);
	EXPECT_EQ(w->cast<Label>(), &b);
	EXPECT_EQ(w->cast<Widget>(), &b);
	// The cast goes by the object's real type, not by the pointer's: a Label reached through a
	// Widget pointer is still no Button. The null pointer on the next line is allowed and stays
	// null.
	EXPECT_EQ(static_cast<Widget*>(&l)->cast<Button>(), nullptr);
	EXPECT_EQ(Widget::cast<Label>(nullptr), nullptr);
	EXPECT_STREQ(w->getTypeName(), "Button");
	EXPECT_STREQ(Widget::staticName(), "Widget");
}

TEST(WidgetBase, ChildrenAndTransforms) {
	Widget* parent = make(10, 20, 100, 100);
	Widget* child = make(5, 6, 10, 10, "child");
	Widget* grandchild = make(1, 1, 2, 2);
	child->add(grandchild);
	parent->add(child);
	EXPECT_EQ(child->getParent(), parent);
	EXPECT_EQ(parent->getWidgetCount(), 1);
	EXPECT_EQ(parent->getWidget(0u), child);
	EXPECT_EQ(parent->getWidget(1u), nullptr);
	// Detached top widget: identity; children follow their parents' positions
	EXPECT_FLOAT_EQ(child->getTransform().tx, 5);
	EXPECT_FLOAT_EQ(grandchild->getTransform().tx, 6);
	// A top widget moved from (10, 20) to (3, 0) takes its own position as its translation
	parent->setPosition(3, 0);
	EXPECT_FLOAT_EQ(grandchild->getTransform().tx, 9);
	// The move reaches the grandchild with no update call in between: x is 3 + 15 + 1 = 19 and y
	// is 0 + 16 + 1 = 17.
	child->setPosition(15, 16);
	EXPECT_FLOAT_EQ(grandchild->getTransform().tx, 19);
	EXPECT_FLOAT_EQ(grandchild->getTransform().ty, 17);
	EXPECT_EQ(grandchild->getAbsoluteRect(), Rect(19, 17, 2, 2));
	EXPECT_EQ(grandchild->getTransform().inverseTransformPoint(Point(20, 18)), Point(1, 1));
	delete parent;
}

TEST(WidgetBase, SizeChangeRepositionsAnchoredChildren) {
	// anchor, start rect -> rect after the parent grows from 100 to 131 wide and 50 to 81 high
	struct Case { const char* anchor; Rect after; } cases[] = {
		{ "", Rect(10, 10, 20, 20) },
		{ "lr", Rect(10, 10, 51, 20) },
		{ "r", Rect(41, 10, 20, 20) },
		{ "c", Rect(25, 10, 20, 20) },	// 131/2 - 100/2 = 65 - 50
		{ "tb", Rect(10, 10, 20, 51) },
		{ "rb", Rect(41, 41, 20, 20) },
	};
	for(const Case& c : cases) {
		Widget* parent = make(0, 0, 100, 50);
		Widget* child = make(10, 10, 20, 20);
		child->setAnchor(c.anchor);
		parent->add(child);
		// Both directions grow by 31. An "lr" child keeps both margins, so its width becomes 20 +
		// 31 = 51, while an "r" child keeps its size and moves to 10 + 31 = 41.
		parent->setSize(131, 81);
		EXPECT_EQ(child->getRect(), c.after) << c.anchor;
		delete parent;
	}
}

TEST(WidgetBase, ResizedFiresOnlyOnChange) {
	Widget w(Rect(0, 0, 10, 10), nullptr);
	int fired = 0;
	w.eventResized.bind([&fired](Widget*) { ++fired; });
	// Setting the size it already has must stay silent; a handler that sets the same size again
	// then ends instead of calling itself forever.
	w.setSize(10, 10);
	EXPECT_EQ(fired, 0);
	w.setSize(11, 10);
	EXPECT_EQ(fired, 1);
}

TEST(WidgetBase, RelativeChildTruncates) {
	Widget* parent = make(0, 0, 100, 100);
	Widget* child = make(0, 0, 1, 1);
	parent->add(child);
	child->setRelative(0.5f, 0, 0.5f, 1);
	EXPECT_EQ(child->getRect(), Rect(50, 0, 50, 100));
	// Half of 301 is 150.5, cut to 150 for the position and for the width, so one pixel stays free
	// at the right.
	parent->setSize(301, 100);
	EXPECT_EQ(child->getRect(), Rect(150, 0, 150, 100));
	// Fractions from the rectangle; none without a parent or with a parent of no area
	Widget* loose = make(10, 0, 30, 30);
	loose->setRelative(true);
	EXPECT_FLOAT_EQ(loose->getRelativeRect()[2], 0);
	// The area is zero before the fractions are taken again, so a plain division by the parent's
	// width would have no usable result; 0 is expected instead.
	parent->setSize(0, 0);
	child->setRelative(true);
	EXPECT_FLOAT_EQ(child->getRelativeRect()[0], 0);
	child->setRelative(false);
	EXPECT_FALSE(child->isRelative());
	delete loose;
	delete parent;
}

TEST(WidgetBase, AnchorLetters) {
	// The low hex digit holds the horizontal letters, the high one the vertical: "lrb" gives 3 for
	// l with r and 1 for b, so 0x13. An error clears its own direction only: "rbtm" keeps r as
	// 0x01 while b, t and m together are refused.
	struct Case { const char* letters; int anchor; bool error; } cases[] = {
		{ "lrb", 0x13, false }, { "ctb", 0x32, false }, { "m", 0x20, false }, { "", 0, false },
		{ "lc", 0, true }, { "x", 0, true }, { "rbtm", 0x01, true },
	};
	for(const Case& c : cases) {
		Widget w(Rect(), nullptr);
		// Starting from a non-zero anchor shows that the old value is replaced even by an empty
		// string or by refused letters.
		w.setAnchor((uint8_t)0x33);
		captureOutput();
		w.setAnchor(c.letters);
		std::string out = capturedOutput();
		EXPECT_EQ(w.getAnchor(), c.anchor) << c.letters;
		EXPECT_EQ(out, c.error ? std::string("Invalid anchor ") + c.letters + "\n" : "") << c.letters;
	}
	Widget w(Rect(), nullptr);
	w.setAnchor("lrm");
	// Receives the letters and their terminator, so "lrm" takes four of the eight characters.
	char buffer[8];
	EXPECT_EQ(w.getAnchor(buffer), 0x23);
	EXPECT_STREQ(buffer, "lrm");
}

TEST(WidgetBase, FindWidgetIsBreadthFirst) {
	Widget* top = make(0, 0, 100, 100);
	Widget* a = make(0, 0, 10, 10, "a");
	Widget* deep = make(0, 0, 1, 1, "x");
	Widget* b = make(0, 0, 10, 10);
	Widget* shallow = make(0, 0, 1, 1, "x");
	a->add(deep);
	top->add(a);
	top->add(b);
	b->add(shallow);
	EXPECT_EQ(top->findWidget("x"), deep);	// a's child comes before b's child
	// An empty name finds a widget without one. The starting widget is unnamed too, but the search
	// looks only below it, so b is the answer.
	EXPECT_EQ(top->findWidget(""), b);
	EXPECT_EQ(top->findWidget("missing"), nullptr);
	EXPECT_EQ(top->getWidget<Widget>("a"), a);
	// The name matches but the type does not: a is a plain Widget, so asking for a Label gives
	// null.
	EXPECT_EQ(top->getWidget<Label>("a"), nullptr);
	delete top;
}

TEST(WidgetBase, GetWidgetAtIncludesFarEdgesAndHonoursTangibility) {
	Widget* top = make(0, 0, 100, 100);
	Widget* child = make(10, 10, 20, 20);
	Widget* inner = make(2, 2, 5, 5);
	child->add(inner);
	top->add(child);
	EXPECT_EQ(top->getWidgetAt<Widget>(Point(30, 30)), child);
	// The child's far edge is 10 + 20 = 30 and still counts; 31 is outside. The top widget covers
	// this point too, but the widget that is asked does not return itself.
	EXPECT_EQ(top->getWidgetAt<Widget>(Point(31, 30)), nullptr);
	EXPECT_EQ(top->getWidgetAt<Widget>(Point(13, 13)), inner);
	EXPECT_EQ(top->getWidgetAt<Label>(Point(13, 13)), nullptr);
	child->setTangible(2);	// only its children
	EXPECT_EQ(top->getWidgetAt<Widget>(Point(20, 20)), nullptr);
	EXPECT_EQ(top->getWidgetAt<Widget>(Point(13, 13)), inner);
	// The second argument makes the search ignore tangibility, so the child is found although it
	// lets the pointer through.
	EXPECT_EQ(top->getWidgetAt<Widget>(Point(20, 20), true), child);
	// Hiding the child takes its whole subtree out of the hit test, though the inner widget's own
	// flag stays set.
	child->setVisible(false);
	EXPECT_EQ(top->getWidgetAt<Widget>(Point(13, 13)), nullptr);
	EXPECT_TRUE(inner->isVisible());
	delete top;
}

TEST(WidgetBase, CoveredOnlyByVisibleOverlappingSiblingsDrawnAfterIt) {
	Widget* top = make(0, 0, 300, 300);
	Widget* window = make(50, 50, 100, 100);
	Widget* inner = make(0, 0, 100, 100);
	window->add(inner);
	top->add(window);
	EXPECT_FALSE(window->isCovered());
	EXPECT_FALSE(top->isCovered());	// no parent
	// Siblings drawn after it: touching the far edge is no overlap, a visible pixel over it is
	struct Case { Rect rect; bool visible; bool covers; } cases[] = {
		{ Rect(150, 50, 40, 40), true, false },
		{ Rect(50, 150, 40, 40), true, false },
		{ Rect(10, 10, 40, 40), true, false },
		{ Rect(149, 149, 40, 40), true, true },
		{ Rect(10, 10, 41, 41), true, true },
		{ Rect(0, 0, 300, 300), true, true },
		{ Rect(60, 60, 10, 10), true, true },
		{ Rect(60, 60, 10, 10), false, false },
		{ Rect(60, 60, 0, 10), true, false },
	};
	// The window's pixels run from 50 to 149 both ways. A sibling starting at 149, or 41 wide from
	// 10 and so ending on pixel 50, shares one pixel with it; one starting at 150, or 40 wide from
	// 10, shares none.
	for(const Case& c : cases) {
		Widget* other = make(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
		other->setVisible(c.visible);
		top->add(other);
		EXPECT_EQ(window->isCovered(), c.covers) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
		// Raised over it, the window is in front again and the other is the covered one where they meet
		window->raise();
		EXPECT_FALSE(window->isCovered());
		// Overlap works both ways, so the same flag serves for the other widget. In the hidden
		// case the flag is false because of the hiding, which says nothing about the window lying
		// over it.
		if(c.visible) {
			EXPECT_EQ(other->isCovered(), c.covers);
		}
		EXPECT_EQ(top->getWidget(top->getWidgetCount() - 1), window);
		// Deleting it also takes it out of the top widget, so the next case starts with the window
		// alone.
		delete other;
	}
	// Its own children are not its siblings
	EXPECT_FALSE(window->isCovered());
	delete top;
}

TEST(WidgetBase, ParentEnabledAndUsable) {
	Widget* top = make(0, 0, 100, 100);
	Widget* child = make(0, 0, 10, 10);
	top->add(child);
	top->setEnabled(false);
	EXPECT_TRUE(child->isEnabled());
	EXPECT_FALSE(child->isParentEnabled());
	EXPECT_FALSE(child->isUsable());
	// The child's own flag is on, yet the disabled parent decides its state. Selection adds 4 to
	// that: 3 + 4 = 7.
	EXPECT_EQ(child->getState(), 3);
	child->setSelected(true);
	EXPECT_EQ(child->getState(), 7);
	delete top;
}

TEST(WidgetBase, DeletingAChildOfADetachedTreeLeavesItsParent) {
	Widget* top = make(0, 0, 100, 100);
	Widget* child = make(0, 0, 10, 10);
	top->add(child);
	// The child must leave its parent's list as it dies, or deleting the top widget would free it
	// a second time.
	delete child;
	EXPECT_EQ(top->getWidgetCount(), 0);
	delete top;
}

TEST(WidgetBase, AddingIntoItselfIsRefused) {
	Widget* top = make(0, 0, 100, 100);
	Widget* child = make(0, 0, 10, 10);
	top->add(child);
	captureOutput();
	// Either call would close a loop in the tree, and a walk up the parents would never end. A
	// refusal leaves both widgets linked as before.
	child->add(top);
	top->add(top);
	std::string out = capturedOutput();
	EXPECT_NE(out.find("Error: Cannot add widget"), std::string::npos);
	EXPECT_EQ(top->getParent(), nullptr);
	EXPECT_EQ(child->getWidgetCount(), 0);
	delete top;
}

TEST(WidgetBase, ColourAndAlpha) {
	Widget w(Rect(), nullptr);
	w.setColour(0x123456, 0.5f);
	// Half of 255 is 127.5, cut to 127 = 0x7f. Values outside 0 to 1 are clamped, as the two calls
	// below show.
	EXPECT_EQ(w.getColour(), 0x7f123456u);
	w.setAlpha(-3);
	EXPECT_EQ(w.getColour() >> 24, 0u);
	w.setAlpha(7);
	EXPECT_EQ(w.getColour() >> 24, 255u);
}

TEST(WidgetBase, LayoutReferencesAndDeleteChildren) {
	Widget* top = make(0, 0, 100, 100);
	gui::Layout* layout = new gui::VerticalLayout(0, 0);
	top->setLayout(layout);
	// The widget holds the only reference, so the test must not delete the layout itself.
	EXPECT_EQ(layout->getReferenceCount(), 1);
	top->add(make(0, 0, 10, 10));
	top->add(make(0, 0, 10, 10));
	// Both children were made at (0, 0); the layout puts the second below the first one's height
	// of 10, without a further call.
	EXPECT_EQ(top->getWidget(1u)->getPosition(), Point(0, 10));
	EXPECT_EQ(top->deleteChildren(), 2);
	EXPECT_EQ(top->getWidgetCount(), 0);
	delete top;	// releases the layout
}

TEST(WidgetBase, AutosizeFollowsChildren) {
	Widget* top = make(0, 0, 10, 10);
	top->add(make(5, 5, 30, 20));
	top->setAutosize(true);
	// The size reaches the child's far corner, offset included: 5 + 30 = 35 and 5 + 20 = 25.
	EXPECT_EQ(top->getSize(), Point(35, 25));
	// A far-anchored frame keeps its right edge
	Widget* right = make(100, 0, 10, 10);
	// Set before autosize, because the anchor decides which edge stays put. The right edge is at
	// 100 + 10 = 110, so a width of 30 moves x to 80.
	right->setAnchor("r");
	right->add(make(0, 0, 30, 10));
	right->setAutosize(true);
	EXPECT_EQ(right->getRect(), Rect(80, 0, 30, 10));
	delete right;
	delete top;
}
