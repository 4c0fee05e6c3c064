#include "toolkitfixture.h"

using namespace gui;

namespace {
class ScrollingTest : public ToolkitTest {
	protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		// A bar with step buttons for the tests, beside the game's thin ones
		build(R"(<gui><template name="stepbar" class="Scrollbar" skin="track" rect="0 0 12 100">
			<widget class="Button" name="_dec" skin="button" rect="0 0 12 12"/>
			<widget class="Button" name="_inc" skin="button" rect="0 88 12 12" anchor="b"/>
			<widget name="_block" skin="thumb" rect="0 0 12 20"/></template></gui>)");
	}
};
}

TEST_F(ScrollingTest, ScrollBarsStepDragAndClamp) {
	Scrollbar* bar = static_cast<Scrollbar*>(build(R"(<gui><widget template="stepbar" name="bar" rect="10 10 12 100"><property min="0" max="8" value="3"/></widget></gui>)"));
	ASSERT_TRUE(bar);
	Widget* block = bar->findTemplateWidget("_block");
	EXPECT_EQ(bar->getValue(), 3);
	EXPECT_EQ(block->getPosition(), Point(0, 30));		// 3 x (100 - 20) / 8
	std::vector<int> events;
	bar->eventChanged.bind([&](Scrollbar*, int v) { events.push_back(v); });
	press(15, 13);		// the down button fires on press
	release(15, 13);
	EXPECT_EQ(bar->getValue(), 2);
	bar->setValue(8);
	press(15, 105);
	release(15, 105);
	EXPECT_EQ(events, std::vector<int>({ 2, 8 }));	// nothing past the maximum
	wheel(15, 60, 2);
	EXPECT_EQ(bar->getValue(), 6);
	// Dragging the block
	bar->setValue(0);
	drag(Point(15, 15), Point(15, 55));
	EXPECT_EQ(bar->getValue(), 4);		// 40 of 80 pixels
	// A block is never shorter than 16 pixels
	bar->setBlockSize(0.01f);
	EXPECT_EQ(block->getSize().y, 16);
	bar->setBlockSize(2);
	EXPECT_EQ(block->getSize().y, 100);
	// An empty range keeps the block at the start and fires nothing
	events.clear();
	bar->setBlockSize(0.2f);
	bar->setRange(0, 0);
	EXPECT_EQ(block->getPosition(), Point(0, 0));
	events.clear();
	press(15, 105);
	release(15, 105);
	drag(Point(15, 15), Point(15, 60));
	EXPECT_EQ(bar->getValue(), 0);
	EXPECT_TRUE(events.empty());
	bar->setRange(5, 1);
	EXPECT_EQ(bar->getRange(), Point(5, 5));
}

TEST_F(ScrollingTest, PanesShowBarsOnlyWhenNeededAndScroll) {
	Scrollpane* pane = static_cast<Scrollpane*>(build(R"(<gui><widget template="scrollpane" name="pane" rect="0 0 200 150" autosize="0">
		<widget name="tall" skin="default" rect="0 0 100 400"/></widget></gui>)"));
	ASSERT_TRUE(pane);
	Scrollbar* v = pane->getVerticalScrollbar();
	Scrollbar* h = pane->getHorizontalScrollbar();
	ASSERT_TRUE(v && h);
	Widget* content = pane->getClient();
	EXPECT_EQ(root->getWidget<Widget>("tall")->getParent(), pane);
	EXPECT_TRUE(v->isVisible());
	EXPECT_FALSE(h->isVisible());
	// The view took the hidden bar's room
	EXPECT_EQ(pane->getView()->getSize().y, 150);

	pane->setAutosize(false);
	pane->getClient()->setSize(100, 400);
	pane->refresh();
	EXPECT_EQ(content->getSize(), Point(188, 400));		// at least the view's width
	EXPECT_EQ(v->getRange(), Point(0, 250));
	wheel(50, 50, -2);
	EXPECT_EQ(pane->getOffset(), Point(0, 20));
	EXPECT_EQ(v->getValue(), 20);
	v->setValue(1000);
	EXPECT_EQ(pane->getOffset(), Point(0, 250));

	// Quietly: a text box in a pane calls this at every move of its caret
	std::string out = capture([&] { pane->ensureVisible(Point(10, 300)); });
	EXPECT_EQ(out, "");
	EXPECT_EQ(pane->getOffset(), Point(0, 250));
	out = capture([&] { pane->ensureVisible(Point(10, 20)); });
	EXPECT_EQ(out, "");
	EXPECT_EQ(pane->getOffset(), Point(0, 20));

	// Content smaller than the view: no bars, centred, and nothing divides by zero
	content->setSize(0, 0);
	pane->setFullSize(false);
	EXPECT_FALSE(v->isVisible());
	EXPECT_FALSE(h->isVisible());
	EXPECT_EQ(pane->getView()->getSize(), Point(200, 150));
	EXPECT_EQ(content->getPosition(), Point(100, 75));
	wheel(50, 50, 1);
	EXPECT_EQ(content->getPosition(), Point(100, 75));
}

TEST_F(ScrollingTest, PanesWithoutPartsStillScrollByWheel) {
	Scrollpane* pane = static_cast<Scrollpane*>(build(R"(<gui><widget class="Scrollpane" skin="none" rect="0 0 100 100" autosize="0">
		<widget skin="default" rect="0 0 100 300"/></widget></gui>)"));
	ASSERT_TRUE(pane);
	pane->getClient()->setSize(100, 300);
	pane->refresh();
	wheel(50, 50, -3);
	EXPECT_EQ(pane->getOffset(), Point(0, 30));
	wheel(50, 50, -100);
	EXPECT_EQ(pane->getOffset(), Point(0, 200));
	EXPECT_TRUE(root->isWheelConsumed());
}
