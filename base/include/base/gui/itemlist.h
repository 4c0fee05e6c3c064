#pragma once

#include <base/gui/any.h>
#include <base/gui/propertymap.h>
#include <vector>

namespace gui {

class Widget;

/// One row of an item list: a short array of values, column 0 its text by convention
class ListItem {
	friend class ItemList;
	public:
	ListItem() : m_index(-1) {}
	explicit ListItem(const char* text) : m_index(-1) { setValue(0, text); }

	/// A missing column reads as an empty value, shared and read-only
	const Any& getValue(unsigned column) const;
	/// The column's characters when it holds a string; null otherwise
	const char* getText(unsigned column = 0) const;
	/// Grows the row with empty values up to the column
	void setValue(unsigned column, const Any& value);
	/// Null and "" both store an empty string
	void setValue(unsigned column, const char* text);
	void setValue(unsigned column, char* text) { setValue(column, (const char*)text); }
	template<class T> void setValue(unsigned column, const T& value) { setValue(column, Any(value)); }
	template<class T> T getValue(unsigned column, const T& fallback) const { return getValue(column).get<T>(fallback); }
	/// The first column that holds a T
	template<class T> T findValue(const T& fallback) const {
		for(const Any& v : m_values) if(const T* held = v.cast<T>()) return *held;
		return fallback;
	}
	unsigned getColumnCount() const { return (unsigned)m_values.size(); }
	int getIndex() const { return m_index; }
	bool isValid() const { return m_index != -1; }

	/// The one empty value of every missing column
	static const Any& emptyValue();

	private:
	std::vector<Any> m_values;
	int m_index;
};

/// Ordered rows of typed values with a selection; lists may share one set of rows and selection.
/// Owners override the two hooks to show what changed.
class ItemList {
	public:
	ItemList();
	virtual ~ItemList();
	ItemList(const ItemList&) = delete;
	ItemList& operator=(const ItemList&) = delete;

	virtual void onItemsChanged() {}
	virtual void onSelectionChanged() {}

	unsigned getItemCount() const { return (unsigned)m_items->size(); }
	/// The index must be below the row count
	ListItem& getItem(unsigned index) { return m_items->at(index); }
	const ListItem& getItem(unsigned index) const { return m_items->at(index); }
	ListItem& getItem(int index) { return m_items->at((unsigned)index); }
	const ListItem& getItem(int index) const { return m_items->at((unsigned)index); }

	void addItem(const ListItem& item);
	/// Appends when the index is not below the row count
	void insertItem(unsigned index, const ListItem& item);
	/// Text in column 0, each further argument in the next column
	template<class... A> void addItem(const char* text, const A&... values) { insertItem(getItemCount(), text, values...); }
	template<class... A> void insertItem(unsigned index, const char* text, const A&... values) {
		ListItem row(text);
		setColumns(row, 1, values...);
		insertItem(index, row);
	}
	void removeItem(unsigned index);
	void clearItems();
	ListItem* findItem(const char* text);
	template<class T> ListItem* findItem(unsigned column, const T& value) {
		for(ListItem& row : *m_items) if(row.getValue(column) == value) return &row;
		return nullptr;
	}

	void selectItem(unsigned index);
	void deselectItem(unsigned index);
	void clearSelection();
	bool isSelected(unsigned index) const;
	unsigned getSelectionCount() const { return (unsigned)m_selection->size(); }
	/// Row indices in the order they were selected
	const std::vector<unsigned>& getSelection() const { return *m_selection; }
	int getSelectedIndex() const { return m_selection->empty() ? -1 : (int)m_selection->front(); }
	ListItem* getSelectedItem() { return m_selection->empty() ? nullptr : &(*m_items)[m_selection->front()]; }

	/// By column-0 text: bit 0 descending, bit 1 by length. The selection follows its rows.
	void sort(int flags = 0);
	/// Shares the other list's rows and selection; null leaves the set with fresh empty rows
	void shareList(ItemList* other);
	bool isSharedWith(const ItemList* other) const { return other && other->m_items == m_items; }
	/// Rows "0" to "count" of a widget's properties
	void loadItems(const PropertyMap& properties);

	void notifyItemsChanged();
	void notifySelectionChanged();
	void updateIndices(unsigned start);

	protected:
	void releaseList();
	static void setColumns(ListItem&, unsigned) {}
	template<class T, class... A> static void setColumns(ListItem& row, unsigned column, const T& value, const A&... rest) {
		row.setValue(column, value);
		setColumns(row, column + 1, rest...);
	}

	std::vector<ListItem>* m_items;
	std::vector<unsigned>* m_selection;
	std::vector<ItemList*>* m_sharers;
};

/// Shows a value in a list box row's child: check state, caption, text or icon; an empty value
/// clears a caption or text
void setItemWidgetValue(Widget* widget, const Any& value);
/// Shows a value in a tree row's child; an empty value clears a caption or text
void setWidgetValue(Widget* widget, const Any& value);
/// Column of a row child's name: "_0" to "_9" and on ('_' and one character not below '0'); -1 otherwise
int columnOfName(const char* name);

}
