/*
 * Drives a table through the toolkit: rows of values go in, cell widgets come out, and clicks,
 * keys and drawing reach them through root. Most checks compare the stored value with the widget
 * showing it after columns, rows, sizes or the scroll position change. Tests note cells as
 * Point(column, row), while getCell, getValue and setValue take the row first.
 */
#include "toolkitfixture.h"
#include <base/gui/table.h>
#include <base/input.h>

using namespace gui;

namespace {
class TableTest : public ToolkitTest {
	protected:
	// properties is markup placed inside the widget element. The buffer holds 255 characters and
	// snprintf cuts off the rest, so longer markup would reach the parser incomplete. EXPECT_TRUE
	// does not end the test, so callers assert the returned pointer again before using it.
	Table* make(const char* properties = "") {
		char xml[256];
		snprintf(xml, sizeof xml, R"(<gui><widget template="table" name="t" rect="0 0 300 160">%s</widget></gui>)", properties);
		Table* table = nullptr;
		std::string out = capture([&] { table = Widget::cast<Table>(root->loadFromString(xml)); });
		EXPECT_TRUE(table);
		return table;
	}
	// Packs the values into one Any, because addRow takes a whole row as a single value.
	static Any cells(std::vector<Any> values) { return Any(values); }
	// Gives null for a cell that is not a label; EXPECT_STREQ reports that as a mismatch instead
	// of crashing.
	static const char* caption(Table* t, unsigned row, unsigned column) {
		Label* label = Widget::cast<Label>(t->getCell(row, column));
		return label ? label->getCaption() : nullptr;
	}
};
}

TEST_F(TableTest, ColumnsRemovedAndMovedKeepCellsValuesAndEvents) {
	Table* t = make();
	ASSERT_TRUE(t);
	ASSERT_TRUE(t->getDataPane());
	EXPECT_EQ(t->addColumn("a", "Goods", 50), 0u);
	EXPECT_EQ(t->addColumn("b", "Price", 70, "checkbox"), 1u);
	EXPECT_EQ(t->addColumn("c", "Hold", 40), 2u);
	for(int i = 0; i < 3; ++i) t->addRow(cells({ Any(("r" + std::to_string(i)).c_str()), Any(i == 1), Any(i * 10) }));
	// The columns add up to 50 + 70 + 40 = 160, less than the view, so the client is widened to
	// 300.
	EXPECT_EQ(t->getDataPane()->getClient()->getSize().x, 300);		// at least the view
	EXPECT_EQ(t->getRowCount(), 3u);
	EXPECT_STREQ(caption(t, 2, 0), "r2");
	EXPECT_STREQ(caption(t, 2, 2), "20");
	ASSERT_TRUE(Widget::cast<Checkbox>(t->getCell(1, 1)));
	EXPECT_TRUE(t->getCell(1, 1)->isSelected());

	std::vector<Point> events;
	t->eventCellChanged.bind([&](Table*, unsigned row, unsigned column, Widget*) { events.push_back(Point((int)column, (int)row)); });
	std::vector<int> headers;
	t->eventHeaderPressed.bind([&](Table*, int column) { headers.push_back(column); });

	// Removing column a: its cells go, b and c move left with their cells and values
	Widget* hold = t->getCell(0, 2);
	t->removeColumn(0);
	EXPECT_EQ(t->getColumnCount(), 2u);
	EXPECT_EQ(t->getColumnX(0), 0u);
	EXPECT_EQ(t->getColumnX(1), 70u);
	// The same widget as before the removal: cells are moved, not made again. Its x is now 70, the
	// width of b alone.
	EXPECT_EQ(t->getCell(0, 1), hold);
	EXPECT_EQ(hold->getPosition(), Point(70, 0));
	EXPECT_EQ(t->getColumnHeader(1)->getPosition().x, 70);
	EXPECT_EQ(t->getValue(2, 1), 20);
	// Refreshing writes the captions from the values again, so a value left behind in its old
	// column would show here.
	t->refresh();
	EXPECT_STREQ(caption(t, 2, 1), "20");
	// A click on row 2's check box reports column 0 now
	Widget* box = t->getCell(2, 0);
	Point at = box->getAbsolutePosition();
	click(at.x + 5, at.y + 5);
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0], Point(0, 2));

	// Moving the check box column last
	t->moveColumn(0, 5);
	// Index 5 lies past the two columns, so the moved column ends up last, at 1.
	EXPECT_STREQ(t->getColumnName(1), "b");
	EXPECT_EQ(t->getCell(2, 1), box);
	// x is the width of c, now in front; y is row 2 times the row height of 20.
	EXPECT_EQ(box->getPosition(), Point(40, 40));
	EXPECT_EQ(t->getValue(2, 0), 20);
	at = box->getAbsolutePosition();
	click(at.x + 5, at.y + 5);
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[1], Point(1, 2));
	// Header buttons report their column after the move
	Widget* header = t->getColumnHeader(1);
	at = header->getAbsolutePosition();
	click(at.x + 10, at.y + 5);
	EXPECT_EQ(headers, std::vector<int>({ 1 }));
	// x 45 is past the 40 pixels of c, giving column 1, and y 45 / 20 gives row 2.
	EXPECT_EQ(t->getCellAt(Point(45, 45), false), Point(1, 2));
	// Right of the last column the result is the column count, here 2, which is no valid column
	// index.
	EXPECT_EQ(t->getCellAt(Point(500, 0), false), Point(2, 0));

	// Widths move later columns and their cells
	t->setColumnWidth(0, 60);
	EXPECT_EQ(box->getPosition(), Point(60, 40));
	EXPECT_EQ(t->getColumnWidth(0), 60u);

	// Removing a row moves later cells up and deletes the last cache row
	t->removeRow(0);
	EXPECT_EQ(t->getRowCount(), 2u);
	EXPECT_EQ(box->getPosition(), Point(60, 20));
	EXPECT_STREQ(caption(t, 0, 0), "10");
	EXPECT_EQ(t->getCell(2, 0), nullptr);
	// Same name replaces
	t->addColumn("c", "Hold", 40);
	// c stood at index 0. Adding it again drops the old column and puts the new one last, so b
	// slides to 0 and the count stays 2.
	EXPECT_EQ(t->getColumnCount(), 2u);
	EXPECT_STREQ(t->getColumnName(1), "c");
	EXPECT_EQ(t->getColumnIndex("b"), 0);
	t->clearRows();
	EXPECT_EQ(t->getCell(0, 0), nullptr);
	EXPECT_EQ(t->getDataPane()->getClient()->getSize(), t->getDataPane()->getView()->getSize());
}

TEST_F(TableTest, PlainCellsShowValueTextAndCustomRowsAreReported) {
	Table* t = make();
	ASSERT_TRUE(t);
	t->addColumn("v", "Value", 60);
	t->addColumn("w", "Other", 60);
	t->addColumn("x", "More", 60);
	struct { Any value; const char* text; } cases[] = {
		{ Any(true), "True" }, { Any(false), "False" }, { Any(2.5f), "2.5" }, { Any(0.25), "0.25" }, { Any(7), "7" },
		{ Any("rum"), "rum" }, { Any(), "??" }, { Any(Point(1, 2)), "??" },
	};
	for(auto& c : cases) {
		const unsigned row = t->addRow(cells({ c.value }));
		EXPECT_STREQ(caption(t, row, 0), c.text) << c.text;
		EXPECT_STREQ(caption(t, row, 1), "??");		// past a short row
	}
	EXPECT_TRUE(t->setValue(0, 2, Any(3)));
	EXPECT_EQ(t->getRow(0).cast<Table::Cells>()->size(), 3u);		// padded first
	EXPECT_STREQ(caption(t, 0, 2), "3");
	// Padding a short row stops at the table's own columns: index 3 of three is refused, as is a
	// row that does not exist.
	EXPECT_FALSE(t->setValue(0, 3, Any(3)));
	EXPECT_FALSE(t->setValue(99, 0, Any(3)));
	EXPECT_TRUE(t->getValue(99, 0).empty());
	static_assert(std::is_same<decltype(t->getValue(0, 0)), const Any&>::value, "the shared empty value is read-only");

	// The row is no list of cells, so reading it for display prints the error. The check searches
	// for the line without counting how often it appears.
	std::string out = capture([&] { t->addRow(Any(base::String("custom"))); });
	EXPECT_NE(out.find("Error: Can't use Table::getValue when using custom row types\n"), std::string::npos);
	EXPECT_STREQ(caption(t, t->getRowCount() - 1, 0), "??");
	out = capture([&] { EXPECT_FALSE(t->setValue(t->getRowCount() - 1, 0, Any(1))); });
	EXPECT_EQ(out, "Error: Can't use Table::setValue when using custom row types\n");
	// A custom cell handler fills such rows
	t->eventCustomCell.bind([](Table*, unsigned, unsigned, Widget* cell) {
		Widget::cast<Label>(cell)->setCaption("mine");
		return true;
	});
	// With the handler returning true the refresh prints nothing, so the custom row is no longer
	// read through getValue.
	out = capture([&] { t->refresh(); });
	EXPECT_EQ(out, "");
	EXPECT_STREQ(caption(t, t->getRowCount() - 1, 0), "mine");
}

TEST_F(TableTest, RowHeightOfZeroBecomesOnePixelAndCellsFollowChanges) {
	Table* t = nullptr;
	// Loaded here and not with make(), which keeps the captured text to itself; the warning in it
	// is checked below.
	std::string out = capture([&] { t = Widget::cast<Table>(root->loadFromString(R"(<gui><widget template="table" name="t" rect="0 0 300 160"><property rowheight="0" header="0"/></widget></gui>)")); });
	ASSERT_TRUE(t);
	EXPECT_NE(out.find("Warning: Row height 0 of table 't' is too small; using 1 pixel\n"), std::string::npos);
	EXPECT_EQ(t->getRowHeight(), 1);
	EXPECT_FALSE(t->getHeader()->isVisible());
	t->addColumn("a", "A", 50);
	t->addColumn("b", "B", 70);
	for(int i = 0; i < 3; ++i) t->addRow(cells({ Any(i) }));
	// With rows one pixel high, y = 2 is row 2.
	EXPECT_EQ(t->getCellAt(Point(60, 2), false), Point(1, 2));
	capture([&] { t->setRowHeight(0); });
	EXPECT_EQ(t->getRowHeight(), 1);
	t->setRowHeight(20);
	EXPECT_EQ(t->getCell(2, 1)->getRect(), Rect(50, 40, 70, 20));
	EXPECT_EQ(t->getDataPane()->getClient()->getSize().y, 136);		// 60 rows of content fill the view
	for(int i = 0; i < 7; ++i) t->addRow();
	// Ten rows of 20 now exceed the 136 pixel view, so the client takes the height of the content.
	EXPECT_EQ(t->getDataPane()->getClient()->getSize().y, 200);
	// Drawing shows only the rows in view; scrolling brings the others
	root->draw(Point(320, 200));
	// At offset 0 the view covers y 0 to 136, which is rows 0 to 6; row 9 starts at 180.
	EXPECT_TRUE(t->getCell(0, 0)->isVisible());
	EXPECT_FALSE(t->getCell(9, 0)->isVisible());
	// 200 - 136 = 64 is the furthest scroll. Visibility is brought up to date by drawing, so a
	// draw has to come between scrolling and checking.
	t->getDataPane()->getVerticalScrollbar()->setValue(64);
	root->draw(Point(320, 200));
	EXPECT_FALSE(t->getCell(0, 0)->isVisible());
	EXPECT_TRUE(t->getCell(9, 1)->isVisible());
	t->getDataPane()->getVerticalScrollbar()->setValue(0);
	root->draw(Point(320, 200));
	t->addRow(cells({ Any(1) }));		// made while out of view: hidden until scrolled to
	EXPECT_FALSE(t->getCell(10, 0)->isVisible());
	// The eleventh row makes the content 220 high, so the end is now 220 - 136 = 84; row 2 ends at
	// 60, above the view.
	t->getDataPane()->getVerticalScrollbar()->setValue(84);
	root->draw(Point(320, 200));
	EXPECT_TRUE(t->getCell(10, 0)->isVisible());
	EXPECT_FALSE(t->getCell(2, 0)->isVisible());
}

TEST_F(TableTest, TextBoxCellsShowValuesAndReportReturn) {
	Table* t = make();
	ASSERT_TRUE(t);
	t->addColumn("name", "Name", 120, "textbox");
	t->addColumn("crew", "Crew", 80, "textbox");
	t->addRow(cells({ Any("Swift"), Any(12) }));
	t->addRow(cells({ Any("Heron") }));
	Textbox* heron = Widget::cast<Textbox>(t->getCell(1, 0));
	ASSERT_TRUE(heron);
	EXPECT_STREQ(heron->getText(), "Heron");
	EXPECT_STREQ(Widget::cast<Textbox>(t->getCell(0, 1))->getText(), "12");
	EXPECT_STREQ(Widget::cast<Textbox>(t->getCell(1, 1))->getText(), "??");
	std::vector<Point> events;
	t->eventCellChanged.bind([&](Table*, unsigned row, unsigned column, Widget*) { events.push_back(Point((int)column, (int)row)); });
	// Typed text stays in the cell; Return reports the cell, and the row's value is the caller's to set
	const Point at = heron->getAbsolutePosition();
	// Far right of the short text but inside the 120 pixel column, so the caret lands after
	// "Heron" and the 2 is appended.
	click(at.x + 100, at.y + 8);
	ASSERT_TRUE(heron->hasFocus());
	root->keyEvent(1, '2');
	EXPECT_TRUE(events.empty());
	root->keyEvent(base::KEY_RETURN, 0);
	EXPECT_EQ(events, std::vector<Point>({ Point(0, 1) }));
	EXPECT_STREQ(heron->getText(), "Heron2");
	EXPECT_EQ(t->getValue(1, 0), Any("Heron"));
	// Setting the value rewrites the box, so the typed "Heron2" is lost unless the caller stores
	// it first.
	t->setValue(1, 0, Any("Gull"));
	EXPECT_STREQ(heron->getText(), "Gull");
}

TEST_F(TableTest, ACellChangeHandlerMayClearTheRows) {
	Table* t = make();
	ASSERT_TRUE(t);
	t->addColumn("a", "Goods", 50);
	t->addColumn("b", "Keep", 70, "checkbox");
	for(int i = 0; i < 3; ++i) t->addRow(cells({ Any(("r" + std::to_string(i)).c_str()), Any(false) }));
	int changes = 0;
	t->eventCellChanged.bind([&](Table* table, unsigned, unsigned, Widget*) {
		++changes;
		// Runs while the click on one of these cells is still being handled, so the table must not
		// rely on that cell or its row once the handler returns.
		table->clearRows();
	});
	// Kept in a variable because the cell is gone by the second click, which must find nothing at
	// the same spot.
	Point at = t->getCell(1, 1)->getAbsolutePosition();
	click(at.x + 5, at.y + 5);
	EXPECT_EQ(changes, 1);
	EXPECT_EQ(t->getRowCount(), 0u);
	click(at.x + 5, at.y + 5);
	EXPECT_EQ(changes, 1);
}
