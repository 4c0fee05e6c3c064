#pragma once

#include <base/gui/widget.h>
#include <base/gui/any.h>
#include <vector>

namespace gui {

class Scrollpane;
class Button;

/// Named columns with optional header widgets over rows of typed cells, each cell shown by its
/// own widget (a clone of the column's cell template, or a label) in a scroll pane.
/// A row holds a std::vector<Any> of cells; a row of any other type is a custom row.
class Table : public Widget {
	WIDGET_TYPE(Table, Widget)
	public:
	Delegate<bool(Table*, unsigned, unsigned, Widget*)> eventCustomCell;
	Delegate<void(Table*, unsigned, unsigned, Widget*)> eventCellChanged;
	Delegate<void(Table*, int)> eventHeaderPressed;

	typedef std::vector<Any> Cells;

	Table(const Rect& rect, Skin* skin);
	~Table() override;
	/// Only the cells of rows meeting the data pane's view are drawn
	void draw() override;
	void setSize(int w, int h) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onAdded() override;
	void copyData(const Widget* source) override;

	// Columns
	unsigned addColumn(const char* name, const char* caption, unsigned width, const char* cellTemplate = nullptr);
	void removeColumn(unsigned index);
	void moveColumn(unsigned from, unsigned to);
	void setColumnWidth(unsigned index, unsigned width);
	unsigned getColumnCount() const { return (unsigned)m_columns.size(); }
	int getColumnIndex(const char* name) const;
	const char* getColumnName(unsigned index) const;
	unsigned getColumnWidth(unsigned index) const;
	unsigned getColumnX(unsigned index) const { return index < m_columns.size() ? m_columns[index].x : 0; }
	void setColumnCaption(unsigned index, const char* caption);
	Widget* getColumnHeader(unsigned index) const { return index < m_columns.size() ? m_columns[index].header : nullptr; }
	void showHeader(bool show);

	// Rows and cells
	unsigned addRow();
	unsigned addRow(const Any& row);
	unsigned insertRow(unsigned index);
	unsigned insertRow(unsigned index, const Any& row);
	void setRow(unsigned index, const Any& row);
	void removeRow(unsigned index);
	void clearRows();
	unsigned getRowCount() const { return (unsigned)m_rows.size(); }
	/// Out of range: the shared empty value
	const Any& getRow(unsigned index) const;
	/// Out of range, past a short row or in a custom row: the shared empty value
	const Any& getValue(unsigned row, unsigned column) const;
	bool setValue(unsigned row, unsigned column, const Any& value);
	void cacheItem(unsigned row, unsigned column);
	void updateRow(unsigned row);
	void refresh();
	int getRowHeight() const { return m_rowHeight; }
	/// At least one pixel; cells already made are placed and sized again
	void setRowHeight(int height);
	/// (column, row); a point right of the last column gives the column count
	Point getCellAt(const Point& point, bool absolute) const;
	/// The cell widget of a cell; null when none was made
	Widget* getCell(unsigned row, unsigned column) const;
	void clearCache();
	void updateContentSize();
	Scrollpane* getDataPane() const { return m_data; }
	Widget* getHeader() const { return m_header; }

	/// Text a plain cell shows for a value
	static base::String valueText(const Any& value);

	protected:
	struct Column {
		Widget* header = nullptr;
		char* name = nullptr;
		char* cellTemplate = nullptr;
		unsigned x = 0;
		unsigned width = 0;
	};
	void onCellEvent(Widget* cell);
	void onCellButton(Button* b) { onCellEvent((Widget*)b); }
	void onHeaderPressed(Button* button);
	/// Places every cached cell of rows from the start on; cells of rows that no longer exist go
	void updateCachePositions(unsigned start);
	void updateColumnPositions();
	Widget* contentWidget() const;
	/// Shows the cells of the rows in view and hides the rest, touching only rows that changed
	void cullCells();
	static const Any& emptyValue();

	Widget* m_headerItem;
	Widget* m_header;
	Scrollpane* m_data;
	int m_rowHeight;
	std::vector<Any> m_rows;
	std::vector<Column> m_columns;
	std::vector<std::vector<Widget*>> m_cache;
	unsigned m_shownFirst, m_shownEnd;
	bool m_cullAll;
};

}
