#include "toolkitfixture.h"

using namespace gui;

namespace {
class PanesTest : public ToolkitTest {};
}

TEST_F(PanesTest, TabbedPaneFindsTheTabsOfManyPages) {
	TabbedPane* pane = Widget::cast<TabbedPane>(build(R"(<gui><widget template="tabbedpane" name="tabs" rect="0 0 240 160"/></gui>)"));
	ASSERT_TRUE(pane);
	for(int i = 0; i < 140; ++i) pane->addPage(("p" + std::to_string(i)).c_str());
	ASSERT_EQ(pane->getPageCount(), 140);
	for(int i : { 0, 126, 127, 128, 130, 139 }) {
		ASSERT_TRUE(pane->getTab(i)) << i;
		EXPECT_EQ(pane->getTab(i)->getCaption(), "p" + std::to_string(i));
	}
	EXPECT_FALSE(pane->getTab(140));
	pane->selectPage(130);
	EXPECT_STREQ(pane->getCurrentPage()->getName(), "p130");
	EXPECT_TRUE(pane->getTab(130)->isSelected());
}

TEST_F(PanesTest, TabbedPaneChoosesPagesByNameOrIndex) {
	for(const char* tab : { "b", "1" }) {
		std::string xml = std::string(R"(<gui><widget template="tabbedpane" name="tabs" rect="0 0 240 160"><property tab=")") + tab + R"("/>
			<widget name="a" skin="none" rect="0 0 10 10"/><widget name="b" skin="none" rect="0 0 10 10"/><widget name="c" skin="none" rect="0 0 10 10"/>
		</widget></gui>)";
		TabbedPane* pane = Widget::cast<TabbedPane>(build(xml.c_str()));
		ASSERT_TRUE(pane);
		EXPECT_EQ(pane->getPageCount(), 3);
		EXPECT_EQ(pane->getCurrentIndex(), 1) << tab;
		EXPECT_STREQ(pane->getCurrentPage()->getName(), "b");
		EXPECT_FALSE(pane->getPage("a")->isVisible());
		EXPECT_TRUE(pane->getPage("b")->isVisible());
		EXPECT_TRUE(pane->getTab(1)->isSelected());
		EXPECT_FALSE(pane->getTab(0)->isSelected());
		EXPECT_STREQ(pane->getTab(2)->getCaption(), "c");
		// Pages fill the page container
		EXPECT_EQ(pane->getPage(0)->getSize(), pane->findTemplateWidget("_client")->getSize());
		delete pane;
	}

	TabbedPane* pane = Widget::cast<TabbedPane>(build(R"(<gui><widget template="tabbedpane" name="tabs" rect="0 0 240 160">
		<widget name="a" skin="none"/><widget name="b" skin="none"/></widget></gui>)"));
	ASSERT_TRUE(pane);
	EXPECT_EQ(pane->getCurrentIndex(), 0);
	int changes = 0;
	pane->eventTabChanged.bind([&](TabbedPane*) { ++changes; });
	pane->selectPage(0);		// the current one: nothing
	pane->selectPage(7);
	pane->selectPage(-1);
	EXPECT_EQ(changes, 0);
	// Tabs sit side by side, each as wide as its caption; a click on one selects its page
	Button* first = pane->getTab(0), *second = pane->getTab(1);
	EXPECT_EQ(second->getPosition().x, first->getPosition().x + first->getSize().x);
	const Rect r = second->getAbsoluteRect();
	click(r.x + r.width / 2, r.y + r.height / 2);
	EXPECT_EQ(pane->getCurrentIndex(), 1);
	EXPECT_EQ(changes, 1);
	// Widgets added to the client land in the current page
	Widget* extra = new Widget(Rect(0, 0, 5, 5), nullptr);
	pane->getClient()->add(extra);
	EXPECT_EQ(extra->getParent(), pane->getPage(1));
	// Pages made in code get tabs too
	Widget* made = pane->addPage("Cargo");
	EXPECT_EQ(pane->getPageCount(), 3);
	EXPECT_EQ(pane->getPageIndex("Cargo"), 2);
	EXPECT_FALSE(made->isVisible());
	EXPECT_STREQ(pane->getTab(2)->getCaption(), "Cargo");
	EXPECT_EQ(pane->getPageName(3), nullptr);
	// Removing the current page hands over to the next one, never keeping the removed page
	pane->removePage(1, true);
	EXPECT_EQ(pane->getPageCount(), 2);
	EXPECT_EQ(pane->getCurrentIndex(), 1);
	EXPECT_EQ(pane->getCurrentPage(), made);
	EXPECT_TRUE(made->isVisible());
	EXPECT_EQ(pane->getClient(), made);
	EXPECT_EQ(pane->getTab(2), nullptr);
	EXPECT_TRUE(pane->getTab(1)->isSelected());
	pane->removePage("Cargo");
	pane->removePage("a");
	EXPECT_EQ(pane->getPageCount(), 0);
	EXPECT_EQ(pane->getCurrentPage(), nullptr);
	pane->removePage(0);		// out of range: nothing
}

TEST_F(PanesTest, CollapsePaneFoldsToItsHeaderAndRestoresItsAnchor) {
	CollapsePane* pane = Widget::cast<CollapsePane>(build(R"(<gui><widget template="collapsepane" name="c" rect="10 10 200 120" anchor="lrtb">
		<property caption="Rigging"/></widget></gui>)"));
	ASSERT_TRUE(pane);
	EXPECT_STREQ(pane->getCaption(), "Rigging");
	EXPECT_TRUE(pane->isExpanded());
	Widget* state = pane->findTemplateWidget("_state");
	EXPECT_TRUE(state->isSelected());
	// A click on the header folds it: horizontally anchored, as tall as the header
	click(100, 20);
	EXPECT_FALSE(pane->isExpanded());
	EXPECT_EQ(pane->getAnchor(), 0x03);
	EXPECT_EQ(pane->getSize(), Point(200, 24));
	EXPECT_FALSE(pane->getClient()->isVisible());
	EXPECT_FALSE(state->isSelected());
	click(100, 20);
	EXPECT_TRUE(pane->isExpanded());
	EXPECT_EQ(pane->getAnchor(), 0x33);
	EXPECT_TRUE(pane->getClient()->isVisible());
	EXPECT_EQ(pane->getClient()->getAnchor(), 0x33);
	// No check box: never checked
	EXPECT_FALSE(pane->isChecked());

	// Starting collapsed, unanchored: folds to the header's corner and opens to the client's extent
	CollapsePane* closed = Widget::cast<CollapsePane>(build(R"(<gui><widget template="collapsepane" name="d" rect="0 140 200 120"><property collapsed="1"/></widget></gui>)"));
	ASSERT_TRUE(closed);
	EXPECT_FALSE(closed->isExpanded());
	EXPECT_EQ(closed->getSize(), Point(200, 24));
	closed->setExpanded(true);
	EXPECT_EQ(closed->getSize(), Point(200, 120));
	// A moveable pane follows its header up and down
	closed->setMoveable(true);
	drag(Point(100, 150), Point(130, 170));
	EXPECT_EQ(closed->getPosition(), Point(0, 160));
}

TEST_F(PanesTest, SplitPaneSashesFollowThePanes) {
	SplitPane* split = Widget::cast<SplitPane>(build(R"(<gui><widget template="splitpane" name="s" rect="0 0 300 100"><property min="20"/>
		<widget name="a" skin="none" rect="0 0 100 100"/></widget></gui>)"));
	ASSERT_TRUE(split);
	EXPECT_EQ(split->getOrientation(), 0);
	EXPECT_EQ(split->getWidgetCount(), 1);
	EXPECT_TRUE(split->getSashes().empty());		// one pane: no sash shown
	Widget* b = new Widget(Rect(0, 0, 50, 50), nullptr);
	split->add(b);
	ASSERT_EQ(split->getSashes().size(), 1u);
	Widget* templateSash = split->findTemplateWidget("_sash");
	EXPECT_EQ(split->getSashes()[0], templateSash);
	// Panes fill the space either side of the sash
	const int at = templateSash->getPosition().x;
	EXPECT_EQ(split->getWidget(0u)->getRect(), Rect(0, 0, at, 100));
	EXPECT_EQ(b->getRect(), Rect(at + 4, 0, 300 - at - 4, 100));
	Widget* c = new Widget(Rect(0, 0, 50, 50), nullptr);
	split->add(c);
	ASSERT_EQ(split->getSashes().size(), 2u);		// a cloned sash joins
	EXPECT_EQ(split->getSashes()[0], templateSash);

	// Spread the sashes, then drag the second far back: both earlier panes keep 20 pixels
	std::vector<Widget*> sashes = split->getSashes();
	sashes[0]->setPosition(100, 0);
	sashes[1]->setPosition(200, 0);
	split->updateLayout();
	drag(Point(201, 50), Point(0, 50));
	EXPECT_EQ(sashes[1]->getPosition().x, 4 + 2 * 20);
	EXPECT_EQ(sashes[0]->getPosition().x, 20);
	EXPECT_EQ(split->getWidget(0u)->getSize().x, 20);
	EXPECT_EQ(split->getWidget(1u)->getSize().x, 20);
	// Forward: the last pane keeps its minimum too
	drag(Point(22, 50), Point(299, 50));
	EXPECT_EQ(sashes[0]->getPosition().x, 300 - 2 * 24);
	EXPECT_EQ(sashes[1]->getPosition().x, 300 - 24);
	EXPECT_EQ(split->getWidget(2u)->getSize().x, 20);
	// A 4-pixel sash is grabbed within 4 pixels of its centre line
	EXPECT_EQ(split->getWidgetAt(Point(300 - 24 + 2 - 4, 50), Widget::staticType(), false, true, true), sashes[1]);

	// Proportional resizing keeps the panes' shares
	sashes[0]->setPosition(98, 0);
	sashes[1]->setPosition(200, 0);
	split->updateLayout();
	split->setSize(600, 100);
	// Shares 98, 98 and 96 of 292 over 600 - 8 pixels
	EXPECT_EQ(split->getWidget(0u)->getSize().x, 198);
	EXPECT_EQ(split->getWidget(2u)->getSize().x, 195);

	// Removing the first pane takes the sash after it: one sash fewer than panes remains
	Widget* first = split->getWidget(0u);
	split->remove(first);
	delete first;
	EXPECT_EQ(split->getWidgetCount(), 2);
	EXPECT_EQ(split->getSashes().size(), 1u);
	EXPECT_EQ(split->getWidget(0u)->getPosition().x, 0);
	split->remove(c);
	EXPECT_TRUE(split->getSashes().empty());
	delete c;
	split->add(c = new Widget(Rect(0, 0, 10, 10), nullptr));
	EXPECT_EQ(split->getSashes().size(), 1u);

	// Stacked panes from the vertical template
	SplitPane* stack = Widget::cast<SplitPane>(build(R"(<gui><widget template="vsplitpane" name="v" rect="0 0 100 200"><property resize="last"/>
		<widget name="top" skin="none" rect="0 0 100 60"/><widget name="bottom" skin="none" rect="0 64 100 136"/></widget></gui>)"));
	ASSERT_TRUE(stack);
	EXPECT_EQ(stack->getOrientation(), 1);
	EXPECT_EQ(stack->getSashes()[0]->getPosition().y, 60);
	stack->setSize(100, 300);
	EXPECT_EQ(stack->getWidget(0u)->getSize().y, 60);
	EXPECT_EQ(stack->getWidget(1u)->getSize().y, 300 - 64);
}
