#include "toolkitfixture.h"
#include <base/gui/listbox.h>
#include <base/gui/table.h>
#include <base/gui/treeview.h>

using namespace gui;

namespace {
/// The game's list, combo box, table and tree drawn offscreen and read back
class ListRenderTest : public ToolkitRenderTest {
	protected:
	/// Pixels of a colour within a rectangle, within a tolerance per channel
	int count(const Rect& r, unsigned colour, int tolerance = 6) {
		int n = 0;
		for(int y = r.y; y < r.bottom(); ++y) {
			for(int x = r.x; x < r.right(); ++x) {
				const unsigned c = rgb(x, y);
				bool near = true;
				for(int shift = 0; shift < 24; shift += 8) near = near && std::abs((int)(c >> shift & 0xff) - (int)(colour >> shift & 0xff)) <= tolerance;
				if(near) ++n;
			}
		}
		return n;
	}
};
}

TEST_F(ListRenderTest, ListAndComboBoxes) {
	build(R"(<gui>
		<widget template="itemlistbox" name="rows" rect="10 10 140 104"/>
		<widget template="listbox" name="text" rect="160 10 150 104"/>
		<widget template="combobox" name="combo" rect="10 130 140 24"/>
	</gui>)");
	Listbox* rows = root->getWidget<Listbox>("rows");
	Listbox* text = root->getWidget<Listbox>("text");
	Combobox* combo = root->getWidget<Combobox>("combo");
	ASSERT_TRUE(rows && text && combo);
	for(const char* goods : { "Rum", "Sugar", "Cloth", "Spice", "Timber", "Iron", "Tea", "Silk" }) {
		rows->addItem(goods);
		text->addItem(goods);
		combo->addItem(goods);
	}
	rows->selectItem(1, false);
	text->selectItem(2, false);
	combo->selectItem(3, false);
	drawFrame("list_render.png");
	// The chosen row widget's brass fill, and no brass in the rows around it
	EXPECT_GT(count(Rect(14, 32, 120, 18), 0xc8902f), 1000);
	EXPECT_EQ(count(Rect(14, 12, 120, 18), 0xc8902f), 0);
	// Text rows: the chosen row carries a faint brass wash over the dark inset, others do not
	const int h = text->getRowHeight();
	const unsigned washed = rgb(280, 12 + 2 * h + h / 2), plain = rgb(280, 12 + h / 2);
	EXPECT_GT((int)(washed >> 16), (int)(plain >> 16) + 10);
	// Some light text in the text list's first row
	EXPECT_GT(count(Rect(164, 12, 60, 20), 0xe8eef4, 40), 5);
	// The combo box shows its choice and drops its list over everything
	EXPECT_STREQ(combo->getText(), "Spice");
	EXPECT_GT(count(Rect(14, 132, 100, 20), 0xe8eef4, 40), 5);
	combo->showPopup();
	drawFrame("list_render_combo.png");
	EXPECT_GT(count(Rect(12, 156, 120, 16), 0xe8eef4, 40), 5);
}

TEST_F(ListRenderTest, TableAndTree) {
	build(R"(<gui>
		<widget template="table" name="table" rect="10 10 150 120"/>
		<widget template="treeview" name="tree" rect="170 10 140 180"/>
	</gui>)");
	Table* table = root->getWidget<Table>("table");
	TreeView* tree = root->getWidget<TreeView>("tree");
	ASSERT_TRUE(table && tree);
	table->addColumn("goods", "Goods", 70);
	table->addColumn("price", "Price", 60);
	table->addColumn("legal", "", 20, "checkbox");
	const char* goods[] = { "Rum", "Sugar", "Cloth", "Spice" };
	for(int i = 0; i < 4; ++i) table->addRow(Any(Table::Cells({ Any(goods[i]), Any(12 + 7 * i), Any(i != 2) })));
	TreeNode* ships = tree->getRootNode();
	ships->setValue(0, "Fleet");
	for(const char* name : { "Swift", "Heron", "Gull" }) {
		TreeNode* ship = ships->addChild(name);
		ship->addChild("Hold");
		ship->addChild("Crew");
	}
	ships->expand(true);
	ships->getChild(1)->expand(true);
	ships->getChild(1)->getChild(0)->select();
	drawFrame("table_tree_render.png");
	// Header buttons in steel blue; the third row's box unticked, the others brass
	EXPECT_GT(count(Rect(12, 12, 60, 18), 0x2b4560), 300);
	EXPECT_EQ(table->getCell(0, 2)->isSelected(), true);
	EXPECT_EQ(table->getCell(2, 2)->isSelected(), false);
	Rect box = table->getCell(0, 2)->getAbsoluteRect();
	EXPECT_GT(count(Rect(box.x + 2, box.y + 2, 14, 14), 0xc8902f, 20), 20);
	box = table->getCell(2, 2)->getAbsoluteRect();
	EXPECT_EQ(count(Rect(box.x + 2, box.y + 2, 14, 14), 0xc8902f, 20), 0);
	// Steel-blue connecting lines: a vertical one under the root's row and horizontal ones to the ships
	EXPECT_GT(count(Rect(170 + 2 + 18 + 9, 34, 1, 60), 0x5f84a8, 4), 40);
	EXPECT_GT(count(Rect(170 + 2 + 2 * 18 + 9, 12 + 3 * 20 + 10, 9, 1), 0x5f84a8, 4), 7);
	// The chosen node's brass text
	Widget* hold = ships->getChild(1)->getChild(0)->getRowWidget();
	ASSERT_TRUE(hold);
	Rect r = hold->getAbsoluteRect();
	EXPECT_GT(count(r, 0xf2c46b, 40), 5);
	EXPECT_EQ(count(Rect(r.x, r.y - 20, r.width, 20), 0xf2c46b, 40), 0);
}
