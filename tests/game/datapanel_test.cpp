/*
 * Drives a DataPanel over a temporary folder with made-up clicks and keys, then reads the outcome
 * back from the widgets. The fixture fills the folder and builds the named widgets first, since a
 * test constructs its panel from both. Rows are joined into one string, so a single comparison
 * checks content, count and order.
 */
#include "base/gui/toolkitfixture.h"
#include "base/gui/tempdirectory.h"
#include "datapanel.h"
#include <base/gui/listbox.h>
#include <base/gui/treeview.h>
#include <base/input.h>
#include <sys/stat.h>

using namespace gui;

namespace {
class DataPanelTest : public ToolkitTest {
	protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		root->resize(320, 400);
		// Mixed case shows that the list sorts without regard to it; README has no extension and
		// so adds no kind to the filter.
		for(const char* name : { "ships.def", "items.def", "gui.xml", "Notes.TXT", "README" }) touch(folder.file(name));
		mkdir(folder.file("effects").c_str(), 0700);
		touch(folder.file("effects/hit.pt"));
		build(R"(<gui>
			<widget template="treeview" name="datatree" rect="0 0 200 120"/>
			<widget template="combobox" name="datafilter" rect="0 130 200 24"/>
			<widget template="itemlistbox" name="datafiles" rect="0 160 200 100"/>
			<widget class="Label" name="datapath" rect="0 270 200 20"/>
		</gui>)");
	}
	static void touch(const std::string& path) {
		if(FILE* f = fopen(path.c_str(), "w")) fclose(f);
	}
	std::string files() {
		Listbox* list = root->getWidget<Listbox>("datafiles");
		std::string s;
		for(unsigned i = 0; i < list->getItemCount(); ++i) s += std::string(list->getItem(i).getText(0)) + ",";
		return s;
	}
	std::string kinds(Combobox* filter) {
		std::string s;
		for(unsigned i = 0; i < filter->getItemCount(); ++i) s += std::string(filter->getItem(i).getText(0)) + ",";
		return s;
	}
	TempDirectory folder;
};
}

TEST_F(DataPanelTest, FilterIsTypedOrChosenFromTheFolderKinds) {
	DataPanel panel(root, folder.path.c_str());
	Combobox* filter = root->getWidget<Combobox>("datafilter");
	ASSERT_TRUE(filter);
	EXPECT_EQ(files(), "gui.xml,items.def,Notes.TXT,README,ships.def,");
	EXPECT_EQ(kinds(filter), ".TXT,.def,.xml,");

	// Typed text keeps the names that hold it, ignoring case
	click(60, 142);
	root->keyEvent(1, 'D');
	root->keyEvent(1, 'e');
	EXPECT_EQ(files(), "items.def,ships.def,");
	// The field now holds "dex", which is in no name; three backspaces then empty it and bring
	// every file back.
	root->keyEvent(1, 'x');
	EXPECT_EQ(files(), "");
	root->keyEvent(base::KEY_BACKSPACE, 0);
	root->keyEvent(base::KEY_BACKSPACE, 0);
	root->keyEvent(base::KEY_BACKSPACE, 0);
	EXPECT_EQ(files(), "gui.xml,items.def,Notes.TXT,README,ships.def,");

	// A kind chosen from the dropped list fills the field and filters by it
	click(190, 142);
	ASSERT_TRUE(filter->getPopup()->isVisible());
	const int h = filter->getPopup()->getRowHeight();
	// The field ends at y = 130 + 24 = 154; 2 more pixels pass the popup's edge, two rows skip
	// .TXT and .def, and half a row lands mid-way down .xml.
	click(60, 154 + 2 + 2 * h + h / 2);
	EXPECT_STREQ(filter->getText(), ".xml");
	EXPECT_EQ(files(), "gui.xml,");

	// Another folder offers its own kinds and keeps the filter
	TreeView* tree = root->getWidget<TreeView>("datatree");
	TreeNode* effects = nullptr;
	for(TreeNode* n : *tree->getRootNode()) if(strcmp(n->getText(0), "effects") == 0) effects = n;
	ASSERT_TRUE(effects);
	tree->eventSelected(tree, effects);
	EXPECT_EQ(kinds(filter), ".pt,");
	EXPECT_STREQ(filter->getText(), ".xml");
	EXPECT_EQ(files(), "");
	// Row 0 is .pt, the only kind here; the list must follow the selection without a click.
	filter->selectItem(0, true);
	EXPECT_EQ(files(), "hit.pt,");
	// The text may span the dot: "s.t" is found in "Notes.TXT" once case is ignored.
	EXPECT_TRUE(DataPanel::matches("Notes.TXT", "s.t"));
	EXPECT_FALSE(DataPanel::matches("a", "ab"));
}
