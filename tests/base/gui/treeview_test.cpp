#include "toolkitfixture.h"
#include <base/gui/treeview.h>
#include <base/input.h>
#include <cstring>
#include <string>

using namespace gui;

namespace {
class TreeViewTest : public ToolkitTest {
	protected:
	/// A tree view of rows 20 high, no indent offset: client at (2, 2), 196 pixels of view
	TreeView* make(const char* properties = "") {
		char xml[256];
		snprintf(xml, sizeof xml, R"(<gui><widget template="treeview" name="tree" rect="0 0 200 200">%s</widget></gui>)", properties);
		TreeView* tree = Widget::cast<TreeView>(build(xml));
		EXPECT_TRUE(tree);
		return tree;
	}
	/// Root with children "a", "b", "c"; "b" has "b0" and "b1"
	void fill(TreeView* tree) {
		TreeNode* root = tree->getRootNode();
		root->addChild("a");
		TreeNode* b = root->addChild("b");
		b->addChild("b0");
		b->addChild("b1");
		root->addChild("c");
	}
	std::string rows(TreeView* tree) {
		tree->updateRows();
		std::string s;
		for(unsigned i = 0; i < tree->getVisibleRowCount(); ++i) s += std::string(tree->getVisibleNode(i)->getText(0)) + ",";
		return s;
	}
};
}

TEST_F(TreeViewTest, CountsFollowEveryChange) {
	TreeView* tree = make();
	ASSERT_TRUE(tree);
	EXPECT_EQ(tree->getRowHeight(), 20);
	EXPECT_EQ(tree->getIndent(), 18);
	EXPECT_EQ(tree->getLineColour(), 0xff5f84a8u);
	fill(tree);
	TreeNode* root = tree->getRootNode();
	EXPECT_EQ(root->getVisibleRows(), 1);		// a new root is collapsed
	EXPECT_EQ(rows(tree), "root,");
	root->expand(true);
	EXPECT_EQ(root->getVisibleRows(), 4);
	EXPECT_EQ(rows(tree), "root,a,b,c,");
	TreeNode* b = root->getChild(1);
	b->expand(true);
	EXPECT_EQ(root->getVisibleRows(), 6);
	EXPECT_EQ(rows(tree), "root,a,b,b0,b1,c,");
	b->getChild(0)->addChild("deep");		// under a collapsed node: one row for b0 still
	EXPECT_EQ(root->getVisibleRows(), 6);
	b->getChild(0)->expand(true);
	EXPECT_EQ(root->getVisibleRows(), 7);
	b->collapse();
	EXPECT_EQ(root->getVisibleRows(), 4);
	b->expand(true);
	EXPECT_EQ(root->getVisibleRows(), 7);		// b0 stayed expanded
	TreeNode* c = root->removeChild(2);
	EXPECT_EQ(root->getVisibleRows(), 6);
	b->addChild(c);
	EXPECT_EQ(root->getVisibleRows(), 7);
	EXPECT_EQ(c->getDepth(), 2);
	EXPECT_EQ(rows(tree), "root,a,b,b0,deep,b1,c,");
	// Selection dropped with the removed subtree
	b->getChild(0)->getChild(0)->select();
	ASSERT_TRUE(tree->getSelectedNode());
	TreeNode* gone = b->removeChild(0u);
	EXPECT_EQ(tree->getSelectedNode(), nullptr);
	EXPECT_EQ(root->getVisibleRows(), 5);
	delete gone;
	// A node cannot go inside its own subtree
	std::string out = capture([&] { c->addChild(b); });
	EXPECT_EQ(out, "Error: A tree node cannot go inside itself\n");
	EXPECT_EQ(root->getVisibleRows(), 5);
	// Deleting an attached node leaves its parent's counts true
	delete b->getChild(0);
	EXPECT_EQ(root->getVisibleRows(), 4);
	b->clear();
	EXPECT_FALSE(b->isExpanded());
	EXPECT_EQ(root->getVisibleRows(), 3);
	root->clear();
	EXPECT_EQ(root->getVisibleRows(), 1);
	EXPECT_EQ(rows(tree), "root,");
}

TEST_F(TreeViewTest, HiddenRootIndentAndScrolling) {
	TreeView* tree = make(R"(<property hideroot="1"/>)");
	ASSERT_TRUE(tree);
	TreeNode* root = tree->getRootNode();
	EXPECT_TRUE(root->isExpanded());
	EXPECT_EQ(root->getVisibleRows(), 0);
	fill(tree);
	EXPECT_EQ(root->getVisibleRows(), 3);
	EXPECT_EQ(rows(tree), "a,b,c,");
	// The first child's row at y 0, one indent further left than with the root shown
	Widget* a = root->getChild(0)->getRowWidget();
	ASSERT_TRUE(a);
	EXPECT_EQ(a->getPosition(), Point(18, 0));
	EXPECT_STREQ(Widget::cast<Label>(a)->getCaption(), "a");
	EXPECT_EQ(tree->getScrollbar()->getRange(), Point(0, 0));
	// Many rows: scrolling to the last expands its parents and brings it to the bottom edge
	TreeNode* b = root->getChild(1);
	TreeNode* last = nullptr;
	for(int i = 0; i < 100; ++i) {
		last = b->addChild(("n" + std::to_string(i)).c_str());
		last->addChild("leaf");
	}
	TreeNode* leaf = last->getChild(0);
	tree->scrollToNode(leaf);
	EXPECT_TRUE(b->isExpanded());
	EXPECT_TRUE(last->isExpanded());
	EXPECT_EQ(root->getVisibleRows(), 3 + 2 + 100 + 1);
	const int content = 106 * 20;
	EXPECT_EQ(tree->getScrollbar()->getRange().y, content - 196);
	// leaf is row 104 of 106 (a, b, b0, b1, n0..n99, leaf, c): its bottom at the view's
	EXPECT_EQ(tree->getScrollValue(), 105 * 20 - 196);
	rows(tree);
	EXPECT_EQ(tree->getVisibleNode(tree->getVisibleRowCount() - 2), leaf);
	EXPECT_EQ(leaf->getRowWidget()->getPosition().y + 20, 196);
	// The pool holds only rows that meet the view (and the template)
	EXPECT_LE(tree->getPoolSize(), 196u / 20 + 2);
	tree->scrollToNode(root->getChild(0));
	EXPECT_EQ(tree->getScrollValue(), 0);
	wheel(50, 50, -3);
	EXPECT_EQ(tree->getScrollValue(), 48);
	EXPECT_EQ(rows(tree).substr(0, 9), "b0,b1,n0,");
}

TEST_F(TreeViewTest, ClicksSelectAndExpandPartsToggleByDrag) {
	TreeView* tree = make();
	ASSERT_TRUE(tree);
	fill(tree);
	TreeNode* root = tree->getRootNode();
	root->expand(true);
	for(TreeNode* n : *root) n->addChild("x");
	std::vector<std::string> selected, expanded;
	tree->eventSelected.bind([&](TreeView*, TreeNode* n) { selected.push_back(n ? n->getText(0) : "none"); });
	tree->eventExpanded.bind([&](TreeView*, TreeNode* n) { expanded.push_back(n->getText(0)); });
	tree->draw();
	// Row 1 ("a", depth 1): its expand part at x 2 + 18 + 1 .. 17, its text from 2 + 36
	click(60, 2 + 20 + 10);
	EXPECT_EQ(tree->getSelectedNode(), root->getChild(0));
	EXPECT_TRUE(root->getChild(0)->getRowWidget()->isSelected());
	click(10, 2 + 40 + 10);		// left of b's indentation
	EXPECT_EQ(tree->getSelectedNode(), root->getChild(0));
	click(60, 190);		// below the rows
	click(60, 190);
	EXPECT_EQ(selected, std::vector<std::string>({ "a", "none" }));
	EXPECT_EQ(tree->getSelectedNode(), nullptr);

	// Press on a's expand part and drag down over the others: all expand; the release ends it
	const int x = 2 + 18 + 8;
	press(x, 2 + 20 + 10);
	EXPECT_TRUE(root->getChild(0)->isExpanded());
	tree->draw();
	move(x, 2 + 60 + 10, 1);		// b, now one row lower
	tree->draw();
	move(x, 2 + 140 + 10, 1);		// c, below b's three children
	release(x, 2 + 140 + 10);
	EXPECT_EQ(expanded, std::vector<std::string>({ "a", "b", "c" }));
	EXPECT_EQ(root->getVisibleRows(), 9);
	move(x, 2 + 20 + 10);
	EXPECT_TRUE(root->getChild(0)->isExpanded());
}

// The handlers of a press may delete the tree (a panel rebuilt for the chosen node) or the node
// (the tree filled anew): nothing of either is touched afterwards
TEST_F(TreeViewTest, PressHandlersMayDeleteTheTreeOrTheNode) {
	const int part = 2 + 18 + 8, text = 60, a = 2 + 20 + 10, below = 190;
	struct Case { const char* what; int x, y; bool nodeOnly; };
	const Case cases[] = {
		{ "selected", text, a, false },
		{ "selected", text, a, true },
		{ "selected", text, below, false },		// the selection cleared
		{ "expanded", part, a, false },
		{ "collapsed", part, a, false },
		{ "pressed", text, a, false },
	};
	for(const Case& c : cases) {
		std::string name = std::string(c.what) + (c.nodeOnly ? " (the node)" : "") + " at " + std::to_string(c.y);
		TreeView* tree = make();
		ASSERT_TRUE(tree);
		fill(tree);
		TreeNode* root = tree->getRootNode();
		root->expand(true);
		root->getChild(0)->addChild("x");
		if(c.y == below) root->getChild(2)->select();
		if(!strcmp(c.what, "collapsed")) root->getChild(0)->expand(true);
		if(!strcmp(c.what, "pressed")) root->getChild(0)->select();
		tree->draw();
		int calls = 0;
		auto gone = [&] {
			++calls;
			if(c.nodeOnly) root->clear();
			else {
				delete tree;
				tree = nullptr;
			}
		};
		tree->eventSelected.bind([&](TreeView*, TreeNode*) { if(!strcmp(c.what, "selected")) gone(); });
		tree->eventExpanded.bind([&](TreeView*, TreeNode*) { if(!strcmp(c.what, "expanded")) gone(); });
		tree->eventCollapsed.bind([&](TreeView*, TreeNode*) { if(!strcmp(c.what, "collapsed")) gone(); });
		tree->eventPressed.bind([&](TreeView*, TreeNode*, int) {
			if(!strcmp(c.what, "pressed")) gone();
			else ADD_FAILURE() << name << ": pressed after the delete";
		});
		click(c.x, c.y);
		EXPECT_EQ(calls, 1) << name;
		EXPECT_EQ(tree == nullptr, !c.nodeOnly) << name;
		if(tree) {
			EXPECT_EQ(tree->getSelectedNode(), nullptr) << name;
			EXPECT_EQ(rows(tree), "root,") << name;
		}
		delete tree;
	}
}

TEST_F(TreeViewTest, LinePropertyAndRowHeightWithoutFont) {
	struct { const char* lines; unsigned colour; } cases[] = { { "#00ff00", 0xff00ff00u }, { "00ff00", 0xff5f84a8u } };
	for(auto& c : cases) {
		std::string xml = std::string(R"(<gui><widget class="TreeView" skin="listbox" rect="0 0 100 100"><property lines=")") + c.lines + R"("/></widget></gui>)";
		TreeView* tree = Widget::cast<TreeView>(build(xml.c_str()));
		ASSERT_TRUE(tree);
		EXPECT_EQ(tree->getLineColour(), c.lines[0] == '#' ? c.colour : 0xff808080u) << c.lines;
		EXPECT_GT(tree->getRowHeight(), 10);		// the text's height
	}
	TreeView bare(Rect(0, 0, 100, 100), nullptr);
	std::string out = capture([&] { bare.initialise(root, PropertyMap()); });
	EXPECT_EQ(bare.getRowHeight(), 1);
	EXPECT_NE(out.find("Warning: Row height 0 of tree '' is too small; using 1 pixel\n"), std::string::npos);
	bare.getRootNode()->addChild("a");
	bare.getRootNode()->expand(true);
	bare.updateRows();
	EXPECT_EQ(bare.getVisibleRowCount(), 2u);
}

TEST_F(TreeViewTest, RowTextAndSpinBoxesShowAndWriteBackTheirColumns) {
	TreeView* tree = Widget::cast<TreeView>(build(R"(<gui><widget template="treeview" name="fleet" rect="0 0 300 200">
		<widget name="_item" rect="0 0 260 24">
			<widget template="textbox" name="_0" rect="0 0 120 24"/>
			<widget template="spinbox" name="_1" rect="130 1 96 22"/>
		</widget></widget></gui>)"));
	ASSERT_TRUE(tree);
	EXPECT_EQ(tree->getRowHeight(), 24);
	TreeNode* top = tree->getRootNode();
	top->setValue(0, "Fleet");
	TreeNode* swift = top->addChild("Swift");
	swift->setValue(1, 3);
	TreeNode* heron = top->addChild("Heron");
	heron->setValue(1, 5);
	top->expand(true);
	tree->updateRows();
	ASSERT_TRUE(swift->getRowWidget() && heron->getRowWidget());
	Textbox* name = swift->getRowWidget()->getWidget<Textbox>("_0");
	Spinbox* guns = heron->getRowWidget()->getWidget<Spinbox>("_1");
	ASSERT_TRUE(name && guns);
	EXPECT_STREQ(name->getText(), "Swift");
	EXPECT_EQ(guns->getValue(), 5);
	std::vector<std::string> changed;
	tree->eventItemChanged.bind([&](TreeView*, TreeNode* n, Widget* child) { changed.push_back(std::string(n->getText(0)) + child->getName()); });

	// Rows of depth 1 sit at x 2 + 36 in the view: focusing Swift's text box selects its node
	click(2 + 36 + 100, 2 + 24 + 12);
	EXPECT_TRUE(name->hasFocus());
	EXPECT_EQ(tree->getSelectedNode(), swift);
	root->keyEvent(1, 's');
	root->keyEvent(base::KEY_RETURN, 0);
	EXPECT_STREQ(swift->getText(0), "Swifts");
	EXPECT_EQ(name->getCaret(), 0);
	// Heron's "_inc" steps from the node's own number
	click(2 + 36 + 130 + 88, 2 + 48 + 6);
	EXPECT_EQ(heron->getValue(1).get<int>(0), 6);
	EXPECT_EQ(changed, std::vector<std::string>({ "Swifts_0", "Heron_1" }));
}

TEST_F(TreeViewTest, RecycledRowsClearColumnsTheirNewNodeLacks) {
	TreeView* tree = Widget::cast<TreeView>(build(R"(<gui><widget template="treeview" name="log" rect="0 0 300 104">
		<widget name="_item" rect="0 0 260 20">
			<widget template="label" name="_0" rect="0 0 80 20"/>
			<widget template="label" name="_1" rect="80 0 80 20"/>
			<widget template="textbox" name="_2" rect="160 0 80 20"/>
		</widget></widget></gui>)"));
	ASSERT_TRUE(tree && tree->getScrollbar());
	TreeNode* top = tree->getRootNode();
	top->setValue(0, "Log");
	for(int i = 0; i < 30; ++i) {
		TreeNode* node = top->addChild(("day " + std::to_string(i)).c_str());
		if(i % 4 == 0) {
			node->setValue(1, ("note " + std::to_string(i)).c_str());
			node->setValue(2, ("wind " + std::to_string(i)).c_str());
		}
	}
	top->expand(true);
	for(int s : { 0, 20, 40, 60, 300, 20, 500 }) {
		tree->getScrollbar()->setValue(s);
		tree->updateRows();
		for(unsigned r = 0; r < tree->getVisibleRowCount(); ++r) {
			TreeNode* node = tree->getVisibleNode(r);
			Widget* w = node->getRowWidget();
			if(!w || !w->isVisible()) continue;
			const char* note = node->getText(1);
			const char* wind = node->getText(2);
			ASSERT_TRUE(w->getWidget<Label>("_1") && w->getWidget<Textbox>("_2"));
			EXPECT_STREQ(w->getWidget<Label>("_1")->getCaption(), note ? note : "") << node->getText(0) << " at " << s;
			EXPECT_STREQ(w->getWidget<Textbox>("_2")->getText(), wind ? wind : "") << node->getText(0) << " at " << s;
		}
	}
}
