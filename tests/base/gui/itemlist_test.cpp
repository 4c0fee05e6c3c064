/*
 * Exercises the rows behind gui lists: loading from properties, typed columns, selection, sorting
 * and sharing between lists. A small subclass counts the change callbacks and joins the texts of
 * column 0 into one string, so a single comparison checks content and order together. After edits
 * the tests also check that each row's stored index still matches its position, and that the
 * selection follows its rows, not their old places.
 */
#include <base/gui/itemlist.h>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>

using namespace gui;

namespace {
struct Counting : ItemList {
	int items = 0, selections = 0;
	void onItemsChanged() override { ++items; }
	void onSelectionChanged() override { ++selections; }
	// A null text becomes "-" while an empty one adds nothing before its comma, so the two cases
	// stay distinguishable in the expected strings.
	std::string texts() const {
		std::string s;
		for(unsigned i = 0; i < getItemCount(); ++i) {
			s += getItem(i).getText(0) ? getItem(i).getText(0) : "-";
			s += ",";
		}
		return s;
	}
	// True when each row's own index equals its place in the list, which insertion, removal and
	// sorting must all restore.
	bool numbered() const {
		for(unsigned i = 0; i < getItemCount(); ++i) if(getItem(i).getIndex() != (int)i) return false;
		return true;
	}
};
}

TEST(ItemListTest, RowsFromPropertiesAndColumns) {
	// The count property is the last row index, not the number of rows: "2" gives three rows and
	// "0" gives one. With "-1" or no count there are none, although "0" and "2" are set.
	struct { const char* count; unsigned rows; } cases[] = { { "2", 3 }, { "-1", 0 }, { nullptr, 0 }, { "0", 1 } };
	for(auto& c : cases) {
		PropertyMap p;
		p["0"] = "alpha";
		p["2"] = "gamma";
		if(c.count) p["count"] = c.count;
		Counting list;
		list.loadItems(p);
		EXPECT_EQ(list.getItemCount(), c.rows) << (c.count ? c.count : "none");
		if(c.rows == 3) {
			// Row 1 has no property but still exists, with an empty text and not a null one.
			EXPECT_EQ(list.texts(), "alpha,,gamma,");
		}
	}

	ListItem row("x");
	row.setValue(1, 7);
	// Writing past the end grows the row to that column; those skipped in between stay empty.
	row.setValue(5, "far");
	EXPECT_EQ(row.getColumnCount(), 6u);
	EXPECT_TRUE(row.getValue(3).empty());
	EXPECT_EQ(row.getValue<int>(1, 0), 7);
	// A text that is no number yields the caller's fallback.
	EXPECT_EQ(row.getValue<int>(5, -1), -1);
	// The search by type passes over the text in column 0 and stops at the 7 in column 1.
	EXPECT_EQ(row.findValue<int>(0), 7);
	EXPECT_EQ(row.getText(1), nullptr);
	row.setValue(1, row.getValue(1));		// a column given itself
	EXPECT_EQ(row.getValue<int>(1, 0), 7);
	row.setValue(9, row.getValue(1));		// a column of the same row, copied before the row grows
	EXPECT_EQ(row.getValue<int>(9, 0), 7);
	row.setValue(2, (const char*)nullptr);
	EXPECT_STREQ(row.getText(2), "");
	// Missing columns share one empty value that nobody can write to
	static_assert(std::is_same<decltype(row.getValue(40)), const Any&>::value, "the shared empty value is read-only");
	EXPECT_EQ(&row.getValue(40), &ListItem().getValue(0));
	EXPECT_EQ(columnOfName("_3"), 3);
	// The column is the character's distance from '0': 'a' is 97, less 48 gives 49.
	EXPECT_EQ(columnOfName("_a"), 49);
	EXPECT_EQ(columnOfName("_"), -1);
	EXPECT_EQ(columnOfName("_12"), -1);
	EXPECT_EQ(columnOfName("item"), -1);

	Counting list;
	list.addItem("rum", 4, 2.5f);
	list.insertItem(0, "tea");
	EXPECT_EQ(list.texts(), "tea,rum,");
	EXPECT_EQ(list.getItem(1u).getValue<float>(2, 0), 2.5f);
	EXPECT_EQ(list.findItem(1u, 4), &list.getItem(1u));
	EXPECT_EQ(list.findItem(1u, 5), nullptr);
	EXPECT_EQ(list.findItem("tea"), &list.getItem(0u));
	EXPECT_EQ(list.findItem("Tea"), nullptr);
	EXPECT_TRUE(list.numbered());
}

TEST(ItemListTest, SelectionEdgesAndRemoval) {
	Counting list;
	for(const char* t : { "a", "b", "c", "d" }) list.addItem(t);
	list.selectItem(3);
	list.selectItem(1);
	const int before = list.selections;
	// Past the end, already selected, or not selected to begin with: these four calls change
	// nothing, so they must not notify.
	list.selectItem(4);
	list.selectItem((unsigned)-1);
	list.selectItem(3);
	list.deselectItem(2);
	EXPECT_EQ(list.selections, before);
	// The selection keeps the order of choosing, [3, 1], and the selected index is its first
	// entry.
	EXPECT_EQ(list.getSelectedIndex(), 3);

	// Removal keeps the selection on its rows: selected row goes, later ones move down
	struct { unsigned remove; std::vector<unsigned> selection; const char* rows; } cases[] = {
		{ 1, { 2 }, "a,c,d," },		// [3, 1] → [2]
		{ 9, { 2 }, "a,c,d," },		// out of range: nothing
		{ 0, { 1 }, "c,d," },
		{ 1, {}, "c," },
	};
	// The cases run in sequence on one list, so each expects the state left by those before it. In
	// the last one the selected "d" itself is removed, which empties the selection.
	for(auto& c : cases) {
		list.removeItem(c.remove);
		EXPECT_EQ(list.getSelection(), c.selection) << c.remove;
		EXPECT_EQ(list.texts(), c.rows);
		EXPECT_TRUE(list.numbered());
	}
	// Rows inserted above a selected row move its selection along
	list.selectItem(0);
	list.insertItem(0, "z");
	EXPECT_EQ(list.getSelection(), std::vector<unsigned>({ 1 }));
	list.clearSelection();
	const int n = list.selections;
	list.clearSelection();
	EXPECT_EQ(list.selections, n + 1);		// always notifies
}

TEST(ItemListTest, SortingKeepsTheSelectionOnItsRows) {
	struct { std::vector<const char*> texts; int flags; const char* sorted; } cases[] = {
		{ { "b", "a", "c" }, 0, "a,b,c," },
		{ { "b", "a", "c" }, 1, "c,b,a," },
		{ { "ccc", "a", "bb" }, 2, "a,bb,ccc," },
		{ { "ccc", "a", "bb" }, 3, "ccc,bb,a," },
		{ { "b", nullptr, "a" }, 0, "-,a,b," },		// a row without text sorts as ""
		{ {}, 0, "" },
	};
	for(auto& c : cases) {
		Counting list;
		for(const char* t : c.texts) {
			// A default ListItem has no column 0, so its text is null and texts() shows "-".
			if(t) list.addItem(t);
			else list.addItem(ListItem());
		}
		if(!c.texts.empty()) {
			list.selectItem(0);
			// Selected second, so entry 1 of the selection must still name this row after the
			// sort. For b, a, c sorted ascending, [0, 2] becomes [1, 2].
			if(list.getItemCount() > 2) list.selectItem(2);
		}
		std::vector<const ListItem*> chosen;
		const char* first = c.texts.empty() ? nullptr : c.texts[0];
		const int items = list.items;
		list.sort(c.flags);
		// One notification per sort, even for an empty list.
		EXPECT_EQ(list.items, items + 1);
		EXPECT_EQ(list.texts(), c.sorted) << c.flags;
		EXPECT_TRUE(list.numbered());
		// The first selected row is still the row that was selected, wherever it went
		if(first) {
			ASSERT_TRUE(list.getSelectedItem());
			EXPECT_STREQ(list.getSelectedItem()->getText(0), first);
			EXPECT_STREQ(list.getItem(list.getSelection()[1]).getText(0), c.texts[2] ? c.texts[2] : nullptr);
		}
	}
}

TEST(ItemListTest, SharedRowsNotifyEveryListAndOutliveOne) {
	Counting* a = new Counting;
	Counting b;
	a->addItem("one");
	b.shareList(a);
	EXPECT_EQ(b.getItemCount(), 1u);
	EXPECT_TRUE(b.isSharedWith(a));
	// Discards the counts from the setup, so the checks below see one add made through b and one
	// selection made through a.
	a->items = b.items = b.selections = 0;
	b.addItem("two");
	a->selectItem(1);
	EXPECT_EQ(a->items, 1);
	EXPECT_EQ(b.items, 1);
	EXPECT_EQ(b.selections, 1);
	EXPECT_TRUE(b.isSelected(1));
	delete a;
	EXPECT_EQ(b.texts(), "one,two,");
	b.addItem("three");		// no longer shared with the deleted list
	EXPECT_EQ(b.getItemCount(), 3u);
	Counting c;
	c.shareList(&b);
	// Sharing with null detaches c and leaves it empty, while b keeps its rows.
	c.shareList(nullptr);
	EXPECT_EQ(c.getItemCount(), 0u);
	EXPECT_EQ(b.getItemCount(), 3u);
}
