/*
 * Drives labels, buttons, check boxes, icons and images through a root, mostly built from XML and
 * then fed simulated mouse and key events. Text expectations are computed from the font's own
 * measurements, so they do not depend on exact glyph sizes. The input tests are sequences: each
 * step starts from the pointer, focus and checked state the previous one left, and the counters
 * accumulate, so inserting a step shifts the later expectations.
 */
#include "toolkitfixture.h"
#include <base/gui/font.h>
#include <base/gui/skin.h>
#include <vector>

using namespace gui;

namespace {
class ContentTest : public ToolkitTest {
	protected:
	// The tests measure with this font at size 14, which must match what the label's "none" skin
	// draws with, or the expected breaks move.
	Font* font() { return root->getFont("helvetica"); }
	Label* label(const char* caption, int width) {
		Label* l = new Label(Rect(0, 0, width, 40), root->getSkin("none"), nullptr);
		root->getRootWidget()->add(l);
		l->setWordWrap(true);
		l->setCaption(caption);
		return l;
	}
};
}

TEST_F(ContentTest, WordWrapBreaksAtSpacesGreedily) {
	// The label is exactly as wide as "one two", so the first line must be allowed to fill the
	// width completely.
	const int width = font()->getTextSize("one two", 14).x;
	Label* l = label("one two three four", width);
	// A break is the index of the space that ends a line: in "one two three four" the spaces at 7
	// and 13 end "one two" and "three".
	EXPECT_EQ(l->getBreaks(), std::vector<int>({ 7, 13 }));
	// A word wider than the label keeps a line of its own
	l->setSize(font()->getTextSize("a b", 14).x, 40);
	l->setCaption("a supercalifragilistic b");
	// The long word fills indices 2 to 21, so the breaks are the spaces on either side of it, 1
	// and 22.
	EXPECT_EQ(l->getBreaks(), std::vector<int>({ 1, 22 }));
	EXPECT_STREQ(l->getCaption(), "a supercalifragilistic b");
	// Fitting text has no breaks; turning wrap off clears them
	l->setSize(500, 40);
	// Only the size changed here, so resizing alone has to recompute the breaks.
	EXPECT_TRUE(l->getBreaks().empty());
	l->setSize(10, 40);
	EXPECT_FALSE(l->getBreaks().empty());
	l->setWordWrap(false);
	EXPECT_TRUE(l->getBreaks().empty());
}

TEST_F(ContentTest, AutosizedLabelsMeasureTheirCaption) {
	Label* empty = static_cast<Label*>(build(R"(<gui><widget class="Label" skin="caption" autosize="1"/></gui>)"));
	ASSERT_TRUE(empty);
	Font* bold = root->getFont("bold");
	// An empty caption is measured as if it were "XX", so the label does not collapse to nothing.
	const Point xx = bold->getTextSize("XX", 14);
	EXPECT_EQ(empty->getSize(), Point(xx.x + 8, xx.y));		// twice the state's offset (4, 0)
	empty->setCaption("Longer caption");
	EXPECT_EQ(empty->getSize().x, bold->getTextSize("Longer caption", 14).x + 8);

	Label* wrapped = static_cast<Label*>(build(R"(<gui><widget class="Label" skin="none" rect="0 0 60 10" autosize="1" anchor="lr">
		<property wrap="1" caption="alpha beta gamma delta"/></widget></gui>)"));
	ASSERT_TRUE(wrapped);
	// A horizontally stretched label keeps its width and grows in lines
	EXPECT_EQ(wrapped->getSize().x, 60);
	// Breaks separate lines, so n breaks make n + 1 lines.
	EXPECT_EQ(wrapped->getSize().y, font()->getLineHeight(14) * ((int)wrapped->getBreaks().size() + 1));
	EXPECT_GT(wrapped->getBreaks().size(), 0u);
}

TEST_F(ContentTest, ButtonsReportClicksReleasedOnThemEdgesIncluded) {
	// The button covers x from 10 to 50 and y from 10 to 30; the drags below release on and just
	// past those limits.
	Button* b = static_cast<Button*>(build(R"(<gui><widget template="button" name="b" rect="10 10 40 20"><property caption="Go"/></widget></gui>)"));
	ASSERT_TRUE(b);
	EXPECT_STREQ(b->getCaption(), "Go");
	int pressed = 0, ups = 0;
	b->eventMouseUp.bind([&](Widget*, const Point&, int) { ++ups; });
	click(20, 20);
	EXPECT_EQ(ups, 1);	// no handler for clicks: only the widget's events
	b->eventPressed.bind([&](Button* button) { EXPECT_EQ(button, b); ++pressed; });
	click(20, 20);
	EXPECT_EQ(pressed, 1);
	// The release lands on the far corner: still a click; one pixel beyond is not
	drag(Point(20, 20), Point(50, 30));
	EXPECT_EQ(pressed, 2);
	drag(Point(20, 20), Point(51, 30));
	EXPECT_EQ(pressed, 2);
	drag(Point(20, 20), Point(30, 31));
	EXPECT_EQ(pressed, 2);
	// The right button is no click
	move(20, 20);
	move(20, 20, 4);
	move(20, 20, 0);
	EXPECT_EQ(pressed, 2);
	// Pressed state while held over it
	press(20, 20);
	// State 2 is held down; after the release the pointer is still over the button, which gives 1
	// and not 0.
	EXPECT_EQ(b->getState(), 2);
	release(20, 20);
	EXPECT_EQ(b->getState(), 1);
}

TEST_F(ContentTest, CheckBoxesToggleByClickKeyAndDrag) {
	// Boxes a, b and c are siblings stacked 20 pixels apart, so y of 10, 30 and 50 hits them in
	// turn. The box far has a different parent and is hit at (170, 10).
	build(R"(<gui>
		<widget name="column" skin="none" rect="0 0 150 100">
			<widget template="checkbox" name="a" rect="0 0 140 20"/>
			<widget template="checkbox" name="b" rect="0 20 140 20"><property checked="1"/></widget>
			<widget template="checkbox" name="c" rect="0 40 140 20"/>
		</widget>
		<widget name="other" skin="none" rect="160 0 150 100"><widget name="inner" skin="none" rect="0 0 150 100">
			<widget template="checkbox" name="far" rect="0 0 140 20"/>
		</widget></widget>
	</gui>)");
	Checkbox* a = root->getRootWidget()->getWidget<Checkbox>("a");
	Checkbox* b = root->getRootWidget()->getWidget<Checkbox>("b");
	Checkbox* c = root->getRootWidget()->getWidget<Checkbox>("c");
	Checkbox* far = root->getRootWidget()->getWidget<Checkbox>("far");
	ASSERT_TRUE(a && b && c && far);
	EXPECT_FALSE(a->isChecked());
	EXPECT_TRUE(b->isChecked());
	ASSERT_TRUE(a->getIconWidget());
	EXPECT_EQ(a->getIcon(), -1);
	EXPECT_EQ(b->getIcon(), 4);
	int changes = 0;
	a->eventChanged.bind([&](Button*) { ++changes; });

	click(10, 10);
	EXPECT_TRUE(a->isChecked());
	EXPECT_EQ(a->getIcon(), 4);
	EXPECT_EQ(a->getState(), 5);	// highlighted and selected
	EXPECT_EQ(changes, 1);
	drag(Point(10, 10), Point(200, 150));	// released outside: no toggle
	EXPECT_TRUE(a->isChecked());

	// Key events name no widget; this one reaches a because the click left it with the focus. A
	// space toggles, other characters do not.
	root->keyEvent(75, ' ');
	EXPECT_FALSE(a->isChecked());
	root->keyEvent(76, 'x');
	EXPECT_FALSE(a->isChecked());
	EXPECT_EQ(changes, 2);

	// Drag mode: a press toggles, and boxes dragged over take the same state
	for(Checkbox* box : { a, b, c, far }) box->setDragMode(true);
	// At this point a and c are unchecked and b is checked. Pressing a checks it, and the drag
	// then gives that state to b and c; b already has it, so it must not flip.
	press(10, 10);
	EXPECT_TRUE(a->isChecked());
	move(10, 30, 1);
	move(10, 50, 1);
	move(170, 10, 1);		// another column: left alone
	release(170, 10);
	EXPECT_TRUE(b->isChecked());
	EXPECT_TRUE(c->isChecked());
	EXPECT_FALSE(far->isChecked());
	// One more than before: the press changed a once and the release did not toggle it again.
	EXPECT_EQ(changes, 3);
}

TEST_F(ContentTest, ButtonsAndCheckBoxesMayBeDeletedByTheirOwnHandlers) {
	enum { PRESSED, RELEASED, CHANGED_BY_CLICK, CHANGED_BY_PRESS_IN_DRAG_MODE, MOUSE_UP_OF_A_CHECK_BOX, DRAGGED_IN_DRAG_MODE };
	// Runs through the enum by value, so a new case has to lie between the first and last
	// enumerators to be covered.
	for(int handler = PRESSED; handler <= DRAGGED_IN_DRAG_MODE; ++handler) {
		SCOPED_TRACE(handler);
		build(handler == PRESSED || handler == RELEASED ? R"(<gui><widget template="button" name="w" rect="0 0 100 20"/></gui>)"
			: R"(<gui><widget template="checkbox" name="w" rect="0 0 100 20"/></gui>)");
		Button* button = root->getWidget<Button>("w");
		ASSERT_TRUE(button);
		int calls = 0;
		// Counts before deleting. The handlers do nothing after calling this, since the delegate
		// that holds them is part of the widget being deleted.
		auto gone = [&](Widget* w) {
			++calls;
			delete w;
		};
		switch(handler) {
		case PRESSED: button->eventPressed.bind([&](Button* b) { gone(b); }); break;
		case RELEASED: button->eventMouseUp.bind([&](Widget* w, const Point&, int) { gone(w); }); break;
		// Falls through on purpose: the same handler is bound, but in drag mode the change comes
		// with the press, so the release that follows finds the widget already gone.
		case CHANGED_BY_PRESS_IN_DRAG_MODE: static_cast<Checkbox*>(button)->setDragMode(true); // fall through
		case CHANGED_BY_CLICK: static_cast<Checkbox*>(button)->eventChanged.bind([&](Button* b) { gone(b); }); break;
		case MOUSE_UP_OF_A_CHECK_BOX: button->eventMouseUp.bind([&](Widget* w, const Point&, int) { gone(w); }); break;
		case DRAGGED_IN_DRAG_MODE:
			static_cast<Checkbox*>(button)->setDragMode(true);
			// Ignores moves with no button held, so the widget is deleted during the drag and not
			// when the pointer merely arrives.
			button->eventMouseMove.bind([&](Widget* w, const Point&, int buttons) { if(buttons) gone(w); });
			press(10, 10);
			move(10, 30, 1);
			release(10, 30);
			break;
		}
		if(handler != DRAGGED_IN_DRAG_MODE) click(10, 10);
		EXPECT_EQ(calls, 1);
		EXPECT_FALSE(root->getWidget<Widget>("w"));
		// An empty root also lets the next round build its own "w" without meeting a leftover.
		EXPECT_EQ(root->getRootWidget()->getWidgetCount(), 0);
	}
}

TEST_F(ContentTest, IconsAndImagesSizeThemselves) {
	build(R"(<gui>
		<widget class="Icon" name="icon" skin="glyph" autosize="1"><property iconlist="glyphs" icon="cross"/></widget>
		<widget class="Icon" name="wide" skin="glyph" rect="0 0 32 5" anchor="lr" autosize="1"><property iconlist="glyphs" icon="2"/></widget>
		<widget class="Image" name="image" skin="none" autosize="1"><property image="glyphs" angle="90"/></widget>
	</gui>)");
	Icon* icon = root->getWidget<Icon>("icon");
	ASSERT_TRUE(icon);
	// The name "cross" is looked up in the icon list and gives index 5, while the second icon
	// passes its index directly as "2".
	EXPECT_EQ(icon->getIcon(), 5);
	EXPECT_EQ(icon->getSize(), Point(16, 16));
	// Stretched horizontally, it keeps its width of 32, and the height follows from 5 to 32 to
	// stay square.
	EXPECT_EQ(root->getWidget<Icon>("wide")->getSize(), Point(32, 32));
	std::string out = capture([&] { icon->setIcon("anchor"); });
	EXPECT_EQ(out, "Error: Icon anchor not found\n");
	EXPECT_EQ(icon->getIcon(), -1);
	out = capture([&] { icon->setIcon(""); });
	EXPECT_EQ(out, "");
	Image* image = root->getWidget<Image>("image");
	ASSERT_TRUE(image);
	EXPECT_EQ(image->getSize(), Point(48, 32));
	// The property is in degrees, the getter in radians: 90 * pi / 180 = 1.5708.
	EXPECT_NEAR(image->getAngle(), 1.5708f, 1e-3);
}
