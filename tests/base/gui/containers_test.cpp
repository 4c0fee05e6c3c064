#include "toolkitfixture.h"

using namespace gui;

namespace {
class ContainersTest : public ToolkitTest {};
}

TEST_F(ContainersTest, WindowsDragResizeAndClose) {
	Window* w = static_cast<Window*>(build(R"(<gui><widget template="window" name="w" rect="20 20 200 150">
		<property caption="Cargo" minimum="120 90"/></widget></gui>)"));
	ASSERT_TRUE(w);
	EXPECT_STREQ(w->getCaption(), "Cargo");
	EXPECT_EQ(w->getMinimumSize(), Point(120, 90));
	// The caption drags the window
	drag(Point(60, 30), Point(90, 50));
	EXPECT_EQ(w->getPosition(), Point(50, 40));
	// A grab at the caption's very left edge starts no drag
	drag(Point(50, 45), Point(80, 60));
	EXPECT_EQ(w->getPosition(), Point(50, 40));
	// The grip resizes, stopping at the minimum size
	const Rect grip = root->getRootWidget()->getWidget(0u)->findTemplateWidget("_sizebr")->getAbsoluteRect();
	drag(Point(grip.x + 5, grip.y + 5), Point(grip.x + 25, grip.y + 15));
	EXPECT_EQ(w->getSize(), Point(220, 160));
	drag(Point(grip.x + 25, grip.y + 15), Point(0, 0));
	EXPECT_EQ(w->getSize(), Point(120, 90));
	// Closing hides it and tells
	int closed = 0;
	w->eventClosed.bind([&](Window*) { ++closed; });
	const Rect close = w->findTemplateWidget("_close")->getAbsoluteRect();
	click(close.x + 5, close.y + 5);
	EXPECT_FALSE(w->isVisible());
	EXPECT_EQ(closed, 1);
	// The minimum grows a smaller window
	w->setMinimumSize(300, 100);
	EXPECT_EQ(w->getSize(), Point(300, 100));
}

TEST_F(ContainersTest, PopupChainsHideWithTheFocus) {
	Popup* menu = root->createWidget<Popup>("popup", "menu");
	Popup* sub = root->createWidget<Popup>("popup", "sub");
	ASSERT_TRUE(menu && sub);
	int chosen = 0;
	Delegate<void(Button*)> choose;
	choose.bind([&](Button*) { ++chosen; });
	Widget* open = menu->addItem(root, "menuitem", "open", "Open", choose);
	Widget* more = menu->addItem(root, "menuitem", "more", "More", choose);
	ASSERT_TRUE(open && more);
	EXPECT_EQ(more->getPosition(), Point(0, 24));
	EXPECT_EQ(menu->getSize(), Point(160, 48));
	EXPECT_EQ(menu->addItem(root, "nothing", "x", "x", choose), nullptr);
	sub->addItem(root, "menuitem", "deep", "Deep", choose);

	// A widget outside with a lost-focus handler of its own
	Button* field = root->createWidget<Button>("button", "field");
	root->getRootWidget()->add(field, 250, 170);
	int fieldLost = 0;

	menu->popup(root, Point(10, 10), nullptr);
	EXPECT_TRUE(menu->isVisible());
	EXPECT_TRUE(menu->hasFocus());
	sub->popup(more, 1);
	EXPECT_EQ(sub->getOwnerPopup(), menu);
	// Right of "More", moved in by the 10 pixels it would stand beyond the root's edge
	EXPECT_EQ(sub->getPosition(), Point(160, 34));
	EXPECT_TRUE(menu->hasFocus());

	// Into the sub-menu: the chain stays open; back into the menu: the sub-menu goes
	click(180, 40);
	EXPECT_EQ(chosen, 1);
	EXPECT_TRUE(sub->isVisible() && menu->isVisible());
	click(20, 15);
	EXPECT_EQ(chosen, 2);
	EXPECT_TRUE(menu->isVisible());
	EXPECT_FALSE(sub->isVisible());

	// A handler bound by the menu's own user keeps working next to the chain's
	sub->popup(more, 1);
	Widget* deep = sub->getWidget(0u);
	int deepLost = 0;
	deep->eventLostFocus.bind([&](Widget*) { ++deepLost; });
	click(180, 40);
	field->eventLostFocus.bind([&](Widget*) { ++fieldLost; });
	click(260, 180);		// outside the chain
	EXPECT_EQ(deepLost, 1);
	EXPECT_FALSE(menu->isVisible());
	EXPECT_FALSE(sub->isVisible());
	// The watch lasts one loss: the widget's own handler is back alone
	deep->setFocus();
	field->setFocus();
	EXPECT_EQ(deepLost, 2);
	EXPECT_EQ(fieldLost, 1);

	// A chain whose first pop-up is deleted while it watches a widget of the second
	menu->popup(root, Point(10, 10), nullptr);
	sub->popup(more, 1);
	click(180, 40);
	delete menu;
	EXPECT_EQ(sub->getOwnerPopup(), nullptr);
	click(260, 180);
	EXPECT_EQ(deepLost, 3);
	delete sub;
}

TEST_F(ContainersTest, PopupsStayInsideTheRoot) {
	// The root is 320 x 200; the menu 160 x 48
	Popup* menu = root->createWidget<Popup>("popup", "menu");
	ASSERT_TRUE(menu);
	Delegate<void(Button*)> none;
	menu->addItem(root, "menuitem", "a", "A", none);
	menu->addItem(root, "menuitem", "b", "B", none);
	Button* field = root->createWidget<Button>("button", "field");
	root->getRootWidget()->add(field, 0, 0);
	field->setSize(40, 20);
	struct Case { Point at; int side; Point expected; };
	const Case cases[] = {
		{ { 100, 50 }, 1, { 140, 50 } },		// room on the side asked for
		{ { 100, 50 }, 3, { 100, 70 } },
		{ { 260, 50 }, 1, { 100, 50 } },		// no room right: turned to the left
		{ { 20, 50 }, 0, { 60, 50 } },		// no room left: turned to the right
		{ { 100, 170 }, 3, { 100, 122 } },	// no room below: above
		{ { 100, 20 }, 2, { 100, 40 } },		// no room above: below
		{ { 250, 170 }, 3, { 160, 122 } },	// above, and pushed in from the right edge
		{ { 140, 20 }, 1, { 160, 20 } },		// no room on either side: kept inside, over the widget
	};
	for(const Case& c : cases) {
		field->setPosition(c.at);
		menu->popup(field, c.side);
		EXPECT_EQ(menu->getPosition(), c.expected) << c.at.x << "," << c.at.y << " side " << c.side;
		menu->hide();
	}
	// A point given directly is moved in as well
	menu->popup(root, Point(300, 190), nullptr);
	EXPECT_EQ(menu->getPosition(), Point(160, 152));
	menu->popup(root, Point(-20, -5), nullptr);
	EXPECT_EQ(menu->getPosition(), Point(0, 0));
	delete menu;
}

TEST_F(ContainersTest, DragHandlesMoveAndResizeTheirParent) {
	build(R"(<gui><widget name="panel" skin="default" rect="50 50 100 80">
		<widget class="DragHandle" name="mover" skin="none" rect="0 0 100 10" anchor="lr"/>
		<widget class="DragHandle" name="sizer" skin="none" rect="90 70 10 10" anchor="rb"><property mode="size" clamp="1"/></widget>
	</widget></gui>)");
	Widget* panel = root->getWidget<Widget>("panel");
	ASSERT_TRUE(panel);
	drag(Point(60, 55), Point(40, 45));
	EXPECT_EQ(panel->getPosition(), Point(30, 40));
	drag(Point(125, 115), Point(145, 125));
	EXPECT_EQ(panel->getSize(), Point(120, 90));
	// Clamped inside the root, and never smaller than the handle's reach
	drag(Point(145, 125), Point(400, 400));
	EXPECT_EQ(panel->getSize(), Point(290, 160));
	drag(Point(315, 195), Point(0, 0));
	EXPECT_EQ(panel->getSize(), Point(10, 10));
}

// A press handler that deletes its own widget: nothing of the widget is touched afterwards (the
// sanitiser reports any use of the freed widget)
TEST_F(ContainersTest, PressHandlersMayDeleteTheirWidget) {
	std::function<Widget*()> makers[] = {
		[] { return new Window(Rect(20, 20, 100, 80), nullptr); },	// no caption: the body drags it
		[] { return new DragHandle(Rect(20, 20, 100, 80), nullptr); },
	};
	for(auto& make : makers) {
		Widget* w = make();
		root->getRootWidget()->add(w);
		w->eventMouseDown.bind([&w](Widget*, const Point&, int) { delete w; w = nullptr; });
		press(50, 50);
		EXPECT_EQ(w, nullptr);
		release(50, 50);
		delete w;
	}
}

TEST_F(ContainersTest, ProgressBarsFollowTheirValue) {
	ProgressBar* bar = static_cast<ProgressBar*>(build(R"(<gui><widget template="progressbar" rect="0 0 104 16"/></gui>)"));
	ASSERT_TRUE(bar);
	Widget* part = bar->findTemplateWidget("_progress");
	EXPECT_EQ(part->getSize().x, 100);		// a new bar is full
	bar->setValue(0.5f);
	EXPECT_EQ(part->getSize().x, 50);
	bar->setValue(7);		// kept, but the part stays in its track
	EXPECT_EQ(bar->getValue(), 7);
	EXPECT_EQ(part->getSize().x, 100);
	bar->setRange(2, 2);	// an empty range does not divide by zero
	EXPECT_EQ(part->getSize().x, 100);
	bar->setValue(1);
	EXPECT_EQ(part->getSize().x, 0);
	bar->setRange(0, 10);
	bar->setValue(5);
	bar->setSize(204, 16);
	EXPECT_EQ(part->getSize().x, 100);
	EXPECT_EQ(bar->setBarColour(0x123456), part);
	EXPECT_EQ(part->getColour(), 0xff123456u);
}

TEST_F(ContainersTest, ScaleBoxesDrawAndPickScaled) {
	ScaleBox* box = static_cast<ScaleBox*>(build(R"(<gui><widget class="ScaleBox" skin="none" rect="10 10 200 100"><property scale="2"/>
		<widget name="inside" template="button" rect="20 20 40 20"/></widget></gui>)"));
	ASSERT_TRUE(box);
	EXPECT_EQ(box->getClient()->getSize(), Point(100, 50));
	Widget* inside = root->getWidget<Widget>("inside");
	ASSERT_TRUE(inside);
	EXPECT_EQ(inside->getAbsoluteRect(), Rect(50, 50, 80, 40));
	std::string log;
	inside->eventMouseDown.bind([&](Widget*, const Point& p, int) { log += std::to_string(p.x) + "," + std::to_string(p.y); });
	click(60, 60);	// box (50, 50): client (25, 25): the button's (5, 5)
	EXPECT_EQ(log, "5,5");
	std::string out = capture([&] { box->setScale(0); box->setScale(-1); });
	EXPECT_EQ(box->getScale(), 2);
	EXPECT_NE(out.find("Error: Invalid scale"), std::string::npos);
	box->setScale(0.5f);
	EXPECT_EQ(box->getClient()->getSize(), Point(400, 200));
	// A clone keeps one client with the content
	ScaleBox* copy = static_cast<ScaleBox*>(box->clone());
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->getTemplateWidgetCount(), 1);
	EXPECT_EQ(copy->getWidgetCount(), 1);
	delete copy;
}
