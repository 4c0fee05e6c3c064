/*
 * Shows rows of values as a grid of child widgets, one cell per row and column, under a line of
 * column headers. The columns, the row values and the cached cell widgets are parallel lists, so
 * inserting, moving or removing in one has to be carried into the others. Values flow from the row
 * list through cacheItem into a cell, which is made on first use; edits made in a cell are not
 * written back here but reported through an event. Cells exist only once the table has a root, and
 * onAdded fills in whatever was stored before that. Rows outside the scrolled view are hidden just
 * before drawing.
 */
#include <base/gui/table.h>
#include "ownedtext.h"
#include <base/gui/button.h>
#include <base/gui/label.h>
#include <base/gui/icon.h>
#include <base/gui/scrollbar.h>
#include <base/gui/listbox.h>
#include <base/gui/textbox.h>
#include <base/gui/parse.h>
#include <base/gui/root.h>
#include <base/print.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {

// One shared instance, so that the getters returning a reference have something lasting to refer
// to when the row or column does not exist.
const Any& Table::emptyValue() {
	static const Any empty;
	return empty;
}

Table::Table(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_headerItem(nullptr), m_header(nullptr), m_data(nullptr), m_rowHeight(20), m_shownFirst(0), m_shownEnd(0), m_cullAll(true) {
}

void Table::draw() {
	// Checked at every draw, so scrolling and resizing need no culling call of their own.
	if(isVisible()) cullCells();
	Widget::draw();
}

void Table::cullCells() {
	if(!m_data) return;
	const int top = std::max(0, m_data->getOffset().y);
	const unsigned rows = (unsigned)m_cache.size();
	const unsigned first = std::min(rows, (unsigned)(top / m_rowHeight));
	// One row past the last full one, so a partly visible row still shows. With an offset of 50, a
	// view 100 high and rows of 20, first is 2 and end is 150 / 20 + 1 = 8, giving rows 2 to 7.
	// Both bounds are cut to the cached rows, which keeps the indexing below in range.
	const unsigned end = std::min(rows, (unsigned)((top + m_data->getView()->getSize().y) / m_rowHeight + 1));
	if(!m_cullAll && first == m_shownFirst && end == m_shownEnd) return;
	auto show = [this](unsigned r, bool on) {
		for(Widget* cell : m_cache[r]) if(cell && cell->isVisible() != on) cell->setVisible(on);
	};
	// After rows were inserted, removed, resized or cleared, the remembered range no longer says
	// which cells are visible, so every cached row is set. Otherwise only rows that leave or enter
	// the view are touched, which keeps scrolling cheap in long tables.
	if(m_cullAll) {
		for(unsigned r = 0; r < rows; ++r) show(r, r >= first && r < end);
	}
	else {
		for(unsigned r = m_shownFirst; r < m_shownEnd && r < rows; ++r) if(r < first || r >= end) show(r, false);
		for(unsigned r = first; r < end; ++r) show(r, true);
	}
	m_shownFirst = first;
	m_shownEnd = end;
	m_cullAll = false;
}

Table::~Table() {
	// The column list owns these texts as raw pointers, and nothing else releases them but
	// removeColumn. Copying a Column therefore needs fresh texts, as copyData makes them.
	for(Column& c : m_columns) {
		delete[] c.name;
		delete[] c.cellTemplate;
	}
}

void Table::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_header = findTemplateWidget("_header");
	m_headerItem = findTemplateWidget("_headeritem");
	m_data = getTemplateWidget<Scrollpane>("_data");
	if(m_data) {
		if(Widget* view = m_data->findTemplateWidget("_client")) view->setSkin(nullptr);
		m_data->setSkin(nullptr);
		m_data->setFullSize(true);
		m_data->setAutosize(false);
	}
	const char* header = properties.value("header");
	if(const char* v = properties.value("rowheight")) {
		// The height is kept at 1 or more here and in setRowHeight, because cullCells and
		// getCellAt divide by it.
		int h = parseInt(v, 0, -PIXEL_LIMIT, PIXEL_LIMIT);
		if(h < 1) {
			base::print("Warning: Row height %d of table '%s' is too small; using 1 pixel\n", h, base::Name(getName()));
			h = 1;
		}
		m_rowHeight = h;
	}
	// The header item only serves as the pattern that addColumn clones, so it stays hidden itself
	// and each clone is made visible again.
	if(m_headerItem) m_headerItem->setVisible(false);
	if(m_header) m_header->setVisible(header ? atoi(header) != 0 : true);
	// A clone's columns take the header widgets its header was cloned with
	if(m_header) {
		for(size_t i = 0; i < m_columns.size(); ++i) {
			if(!m_columns[i].header) m_columns[i].header = m_header->getWidget((unsigned)i);
		}
	}
}

void Table::copyData(const Widget* source) {
	const Table* table = source->cast<Table>();
	if(!table) return;
	m_rowHeight = table->m_rowHeight;
	// The header pointer is left out, since that widget belongs to the source table; initialise
	// later picks the clone's own by index. Rows are not copied either.
	for(const Column& c : table->m_columns) {
		Column copy;
		copy.name = copyText(c.name);
		copy.cellTemplate = copyText(c.cellTemplate);
		copy.x = c.x;
		copy.width = c.width;
		m_columns.push_back(copy);
	}
}

void Table::setSize(int w, int h) {
	Widget::setSize(w, h);
	updateContentSize();
}

void Table::onMouseButton(const Point&, int, int) {
}

void Table::onAdded() {
	// Rows added without a root have values but no cells, because cacheItem returns early then.
	// This makes them.
	if(m_root) refresh();
}

// ---------------------------------------------------------------------------------------------------
// Columns

unsigned Table::addColumn(const char* name, const char* caption, unsigned width, const char* cellTemplate) {
	const int existing = getColumnIndex(name ? name : "");
	// A non-empty name that is already taken replaces its column: the old one goes with its cells
	// and values, and the new one is appended at the right end, so its index can differ from
	// before. Unnamed columns may occur more than once.
	if(existing >= 0 && name && name[0]) removeColumn((unsigned)existing);
	Column c;
	c.name = copyText(name);
	c.cellTemplate = copyText(cellTemplate);
	// Columns lie edge to edge, so the new one starts at the right edge of the last. This has to
	// be read before the push_back below.
	c.x = m_columns.empty() ? 0 : m_columns.back().x + m_columns.back().width;
	c.width = width;
	if(m_header && m_headerItem) {
		Widget* header = m_headerItem->clone();
		if(header) {
			m_header->add(header, (int)c.x, 0);
			header->setVisible(true);
			header->setSize((int)width, header->getSize().y);
			if(Label* label = header->cast<Label>()) label->setCaption(caption);
			if(Button* button = header->cast<Button>()) button->eventPressed.bind(this, &Table::onHeaderPressed);
			c.header = header;
		}
	}
	m_columns.push_back(c);
	const unsigned index = (unsigned)m_columns.size() - 1;
	// Rows already shown get cells in the new column
	if(m_root) for(unsigned r = 0; r < m_rows.size(); ++r) cacheItem(r, index);
	updateContentSize();
	return index;
}

// Rebuilds each x as the sum of the widths before it, then moves headers and cells to match.
// Widths of 50, 80 and 30 give 0, 50 and 130. Needed after the column order or count changes;
// setColumnWidth shifts by the difference instead.
void Table::updateColumnPositions() {
	unsigned x = 0;
	for(Column& c : m_columns) {
		c.x = x;
		x += c.width;
		if(c.header) c.header->setPosition((int)c.x, c.header->getPosition().y);
	}
	for(unsigned r = 0; r < m_cache.size(); ++r) {
		for(unsigned k = 0; k < m_cache[r].size() && k < m_columns.size(); ++k) {
			if(Widget* cell = m_cache[r][k]) cell->setPosition((int)m_columns[k].x, (int)r * m_rowHeight);
		}
	}
}

void Table::removeColumn(unsigned index) {
	if(index >= m_columns.size()) return;
	Column& c = m_columns[index];
	if(c.header) {
		c.header->removeFromParent();
		delete c.header;
	}
	delete[] c.name;
	delete[] c.cellTemplate;
	m_columns.erase(m_columns.begin() + index);
	// The column's cells go with it; later cells move to their new column
	for(std::vector<Widget*>& row : m_cache) {
		if(index >= row.size()) continue;
		if(Widget* cell = row[index]) {
			cell->removeFromParent();
			delete cell;
		}
		row.erase(row.begin() + index);
	}
	// Cell lists keep one value per column
	for(Any& row : m_rows) {
		// Rows holding a custom type fail this cast and are left alone; their layout is up to
		// whoever fills the cells.
		if(Cells* cells = row.cast<Cells>()) {
			if(index < cells->size()) cells->erase(cells->begin() + index);
		}
	}
	updateColumnPositions();
	updateContentSize();
}

void Table::moveColumn(unsigned from, unsigned to) {
	if(from >= m_columns.size()) return;
	to = std::min(to, (unsigned)m_columns.size() - 1);
	if(from == to) return;
	// Since the item is taken out before it is put back, "to" is its final index: moving 0 to 2 in
	// A B C D gives B C D, then B C A D. The same steps run on columns, cells and values, so all
	// three stay aligned.
	auto move = [from, to](auto& list) {
		auto item = std::move(list[from]);
		list.erase(list.begin() + from);
		list.insert(list.begin() + to, std::move(item));
	};
	move(m_columns);
	// Cells and values travel with their column
	for(std::vector<Widget*>& row : m_cache) {
		// Rows can be shorter than the column list, so they are padded first; both indexes must
		// exist for the move.
		if(row.size() < m_columns.size()) row.resize(m_columns.size(), nullptr);
		move(row);
	}
	for(Any& row : m_rows) {
		if(Cells* cells = row.cast<Cells>()) {
			if(cells->size() < m_columns.size()) cells->resize(m_columns.size());
			move(*cells);
		}
	}
	updateColumnPositions();
	updateContentSize();
}

void Table::setColumnWidth(unsigned index, unsigned width) {
	if(index >= m_columns.size() || m_columns[index].width == width) return;
	// Signed, because a column may shrink: going from 80 to 50 gives -30, and everything to the
	// right moves by that much.
	const int change = (int)width - (int)m_columns[index].width;
	m_columns[index].width = width;
	for(size_t k = index + 1; k < m_columns.size(); ++k) m_columns[k].x += change;
	if(Widget* header = m_columns[index].header) header->setSize((int)width, header->getSize().y);
	for(size_t k = index + 1; k < m_columns.size(); ++k) {
		if(Widget* header = m_columns[k].header) header->setPosition((int)m_columns[k].x, header->getPosition().y);
	}
	for(std::vector<Widget*>& row : m_cache) {
		if(index < row.size() && row[index]) row[index]->setSize((int)width, m_rowHeight);
		for(size_t k = index + 1; k < row.size(); ++k) {
			if(Widget* cell = row[k]) cell->setPosition(cell->getPosition().x + change, cell->getPosition().y);
		}
	}
	updateContentSize();
}

int Table::getColumnIndex(const char* name) const {
	if(!name) name = "";
	for(size_t i = 0; i < m_columns.size(); ++i) {
		if(strcmp(m_columns[i].name ? m_columns[i].name : "", name) == 0) return (int)i;
	}
	return -1;
}

const char* Table::getColumnName(unsigned index) const {
	if(index >= m_columns.size()) return nullptr;
	return m_columns[index].name ? m_columns[index].name : "";
}

unsigned Table::getColumnWidth(unsigned index) const {
	return index < m_columns.size() ? m_columns[index].width : 0;
}

void Table::setColumnCaption(unsigned index, const char* caption) {
	if(index >= m_columns.size()) return;
	if(Label* label = Widget::cast<Label>(m_columns[index].header)) label->setCaption(caption);
}

void Table::showHeader(bool show) {
	if(m_header) m_header->setVisible(show);
}

void Table::onHeaderPressed(Button* button) {
	// By the column that holds the widget: header widgets keep their places in the header when columns move
	for(size_t i = 0; i < m_columns.size(); ++i) {
		if(m_columns[i].header == button) {
			if(eventHeaderPressed) eventHeaderPressed(this, (int)i);
			return;
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// Rows

unsigned Table::addRow() {
	return addRow(Any(Cells()));
}

unsigned Table::addRow(const Any& row) {
	m_rows.push_back(row);
	const unsigned index = (unsigned)m_rows.size() - 1;
	// The cells are made before the content size is updated; without a root only the value is
	// stored.
	if(m_root) updateRow(index);
	updateContentSize();
	return index;
}

unsigned Table::insertRow(unsigned index) {
	return insertRow(index, Any(Cells()));
}

unsigned Table::insertRow(unsigned index, const Any& row) {
	if(index >= m_rows.size()) return addRow(row);
	m_rows.insert(m_rows.begin() + index, row);
	m_cullAll = true;
	// Cell widgets keep their places and the values shift through them: every row from the new one
	// down is filled again, and the last row gets new cells.
	if(m_root) for(unsigned r = index; r < m_rows.size(); ++r) updateRow(r);
	updateContentSize();
	return index;
}

void Table::setRow(unsigned index, const Any& row) {
	if(index >= m_rows.size()) {
		addRow(row);
		return;
	}
	// Assigning a row to itself, as with a reference from getRow, changes nothing and is skipped.
	if(&m_rows[index] == &row) return;
	m_rows[index] = row;
	if(m_root) updateRow(index);
}

void Table::removeRow(unsigned index) {
	if(index >= m_rows.size()) return;
	m_rows.erase(m_rows.begin() + index);
	if(index < m_cache.size()) {
		// The removed row's widgets go to the end of the cache, so the cells below move up with
		// their values and need no refill. With four rows and row 1 removed, the cache order
		// becomes 0, 2, 3, 1; only three rows remain, so updateCachePositions deletes the last
		// slot.
		std::vector<Widget*> removed = std::move(m_cache[index]);
		m_cache.erase(m_cache.begin() + index);
		m_cache.push_back(std::move(removed));
	}
	updateCachePositions(index);
	updateContentSize();
}

void Table::updateCachePositions(unsigned start) {
	m_cullAll = true;
	for(unsigned r = start; r < m_cache.size(); ++r) {
		for(unsigned k = 0; k < m_cache[r].size(); ++k) {
			// A reference into the cache, so that setting it to null after the delete clears the
			// stored pointer too.
			Widget*& cell = m_cache[r][k];
			if(!cell) continue;
			if(r >= m_rows.size()) {
				cell->removeFromParent();
				delete cell;
				cell = nullptr;
			}
			else if(k < m_columns.size()) cell->setPosition((int)m_columns[k].x, (int)r * m_rowHeight);
		}
	}
	if(m_cache.size() > m_rows.size()) m_cache.resize(m_rows.size());
}

void Table::clearRows() {
	m_rows.clear();
	clearCache();
	updateContentSize();
}

const Any& Table::getRow(unsigned index) const {
	return index < m_rows.size() ? m_rows[index] : emptyValue();
}

const Any& Table::getValue(unsigned row, unsigned column) const {
	if(row >= m_rows.size() || column >= m_columns.size()) return emptyValue();
	const Cells* cells = m_rows[row].cast<Cells>();
	if(!cells) {
		printf("Error: Can't use Table::getValue when using custom row types\n");
		return emptyValue();
	}
	// A row may hold fewer values than there are columns, for example after addRow without a value
	// or after a column was added; the missing ones read as empty.
	return column < cells->size() ? (*cells)[column] : emptyValue();
}

bool Table::setValue(unsigned row, unsigned column, const Any& value) {
	if(row >= m_rows.size() || column >= m_columns.size()) return false;
	Cells* cells = m_rows[row].cast<Cells>();
	if(!cells) {
		printf("Error: Can't use Table::setValue when using custom row types\n");
		return false;
	}
	// The list grows to the full column count before the write, so the reference taken next is in
	// range.
	if(cells->size() < m_columns.size()) cells->resize(m_columns.size());
	if(&(*cells)[column] != &value) (*cells)[column] = value;
	cacheItem(row, column);
	return true;
}

Widget* Table::getCell(unsigned row, unsigned column) const {
	if(row >= m_cache.size() || column >= m_cache[row].size()) return nullptr;
	return m_cache[row][column];
}

base::String Table::valueText(const Any& value) {
	char buffer[64];
	if(const base::String* s = value.cast<base::String>()) return *s;
	if(const char* const* p = value.cast<const char*>()) return base::String(*p);
	if(char* const* p = value.cast<char*>()) return base::String(*p);
	if(const bool* b = value.cast<bool>()) return base::String(*b ? "True" : "False");
	if(const int* i = value.cast<int>()) {
		snprintf(buffer, sizeof buffer, "%d", *i);
		return base::String(buffer);
	}
	if(const float* f = value.cast<float>()) {
		snprintf(buffer, sizeof buffer, "%g", *f);
		return base::String(buffer);
	}
	if(const double* d = value.cast<double>()) {
		snprintf(buffer, sizeof buffer, "%g", *d);
		return base::String(buffer);
	}
	return base::String("??");
}

// Makes the cell if it is missing, then fills it from the row's value. It is called again for each
// changed value, so creation and event binding happen once per widget while filling happens every
// time.
void Table::cacheItem(unsigned row, unsigned column) {
	if(!m_root || row >= m_rows.size() || column >= m_columns.size()) return;
	if(m_cache.size() <= row) m_cache.resize(row + 1);
	std::vector<Widget*>& cells = m_cache[row];
	if(cells.size() < m_columns.size()) cells.resize(m_columns.size(), nullptr);
	Widget*& cell = cells[column];
	const Column& c = m_columns[column];
	if(!cell) {
		Widget* source = c.cellTemplate ? m_root->getTemplate(c.cellTemplate) : nullptr;
		if(source && (cell = source->clone())) {
			cell->setSize((int)c.width, m_rowHeight);
			cell->setPosition((int)c.x, (int)row * m_rowHeight);
			// The first cast that fits decides which event is bound, so the order of these tests
			// matters for widgets that fit more than one.
			if(Checkbox* box = cell->cast<Checkbox>()) box->eventChanged.bind(this, &Table::onCellButton);
			else if(Button* button = cell->cast<Button>()) button->eventPressed.bind(this, &Table::onCellButton);
			else if(Textbox* box = cell->cast<Textbox>()) box->eventEnter.bind([this](Textbox* b) { onCellEvent(b); });
			else if(Combobox* combo = cell->cast<Combobox>()) {
				combo->eventSelected.bind([this](Combobox* box, ListItem&) { onCellEvent(box); });
			}
		}
		else cell = new Label(Rect((int)c.x, (int)row * m_rowHeight, (int)c.width, m_rowHeight), m_skin, "");
		// cullCells returns early while its range is unchanged and would not visit this new cell,
		// so one outside the range is hidden now. A row appended just below the range starts
		// hidden and is shown at the next draw if it fits the view.
		if(m_data && !m_cullAll && (row < m_shownFirst || row >= m_shownEnd)) cell->setVisible(false);
		if(Widget* content = contentWidget()) content->add(cell);
		else add(cell);
	}
	// A handler that returns true has filled the cell itself. This comes before getValue, which
	// reports an error for custom row types.
	if(eventCustomCell && eventCustomCell(this, row, column, cell)) return;
	const Any& value = getValue(row, column);
	if(Checkbox* box = cell->cast<Checkbox>()) {
		if(const bool* b = value.cast<bool>()) {
			box->setSelected(*b);
			return;
		}
	}
	if(Textbox* box = cell->cast<Textbox>()) box->setText(valueText(value).str());
	else if(Combobox* combo = cell->cast<Combobox>()) combo->setText(valueText(value).str());
	else if(Icon* icon = cell->cast<Icon>()) {
		if(const int* i = value.cast<int>()) icon->setIcon(*i);
		else icon->setIcon(valueText(value).str());
	}
	else if(Label* label = cell->cast<Label>()) label->setCaption(valueText(value).str());
}

Widget* Table::contentWidget() const {
	return m_data ? (Widget*)m_data : nullptr;
}

void Table::updateRow(unsigned row) {
	if(!m_root) return;
	for(unsigned k = 0; k < m_columns.size(); ++k) cacheItem(row, k);
}

void Table::refresh() {
	if(!m_root) return;
	for(unsigned r = 0; r < m_rows.size(); ++r) updateRow(r);
}

void Table::setRowHeight(int height) {
	if(height < 1) {
		base::print("Warning: Row height %d of table '%s' is too small; using 1 pixel\n", height, base::Name(getName()));
		height = 1;
	}
	if(height == m_rowHeight) return;
	m_rowHeight = height;
	m_cullAll = true;
	// Cells already made take the new height and places
	for(unsigned r = 0; r < m_cache.size(); ++r) {
		for(unsigned k = 0; k < m_cache[r].size() && k < m_columns.size(); ++k) {
			// Position and size are both set, since a row's y is its index times the height.
			if(Widget* cell = m_cache[r][k]) cell->setRect((int)m_columns[k].x, (int)r * height, (int)m_columns[k].width, height);
		}
	}
	if(m_root) refresh();
	updateContentSize();
}

// Gives the column in x and the row in y. With widths 50 and 80 and rows of 20, the point (60, 45)
// leaves 10 after the first column and gives (1, 2). Right of the last column x equals the column
// count, and the row is not checked against the number of rows, so callers test both.
Point Table::getCellAt(const Point& point, bool absolute) const {
	Point p = point;
	if(absolute) {
		const Widget* content = m_data ? m_data->getClient() : m_client;
		p -= content->getAbsoluteRect().position();
	}
	const int row = p.y / m_rowHeight;
	unsigned column = 0;
	int x = p.x;
	while(column < m_columns.size() && x >= (int)m_columns[column].width) {
		x -= (int)m_columns[column].width;
		++column;
	}
	return Point((int)column, row);
}

void Table::clearCache() {
	// The cells were added to the pane, so deleting its children deletes them; the cached pointers
	// are then stale and must be dropped below.
	if(m_data) m_data->deleteChildren();
	else {
		for(std::vector<Widget*>& row : m_cache) for(Widget* cell : row) if(cell) {
			cell->removeFromParent();
			delete cell;
		}
	}
	m_cache.clear();
	m_cullAll = true;
}

void Table::updateContentSize() {
	if(!m_data) return;
	if(m_rows.empty() || m_columns.empty()) m_data->resizeContent(0, 0);
	else m_data->resizeContent((int)(m_columns.back().x + m_columns.back().width), (int)m_rows.size() * m_rowHeight);
}

void Table::onCellEvent(Widget* cell) {
	if(!eventCellChanged) return;
	// By the cache, which moves cells with their rows and columns
	for(unsigned r = 0; r < m_cache.size(); ++r) {
		for(unsigned k = 0; k < m_cache[r].size(); ++k) {
			if(m_cache[r][k] == cell) {
				eventCellChanged(this, r, k, cell);
				return;
			}
		}
	}
}

}
