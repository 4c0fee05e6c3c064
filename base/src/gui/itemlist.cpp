/*
 * Stores rows of values with a selection, and shows such values in widgets. Lists that share point
 * to the same rows, selection and set of sharers; a change through one calls the hooks of all, and
 * the last to leave deletes the data. The selection holds row numbers, so inserting, removing and
 * sorting renumber it together with the index each row carries. The functions at the end choose
 * how a value is shown from the widget's type and the type held.
 */
#include <base/gui/itemlist.h>
#include <base/gui/button.h>
#include <base/gui/icon.h>
#include <base/gui/label.h>
#include <base/gui/spinbox.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {

// ---------------------------------------------------------------------------------------------------
// Rows

const Any& ListItem::emptyValue() {
	static const Any empty;
	return empty;
}

const Any& ListItem::getValue(unsigned column) const {
	// A missing column refers to one static empty value, so the returned reference is valid in
	// either case.
	return column < m_values.size() ? m_values[column] : emptyValue();
}

const char* ListItem::getText(unsigned column) const {
	if(column >= m_values.size()) return nullptr;
	// Only a stored base::String counts as text: a number gives null and is not formatted.
	const base::String* text = m_values[column].cast<base::String>();
	return text ? text->str() : nullptr;
}

void ListItem::setValue(unsigned column, const Any& value) {
	if(column < m_values.size() && &m_values[column] == &value) return;
	if(column >= m_values.size()) {
		// The value may live in this row: copy it before the array moves
		Any copy(value);
		// Columns skipped by the resize stay empty: setting column 3 of a row with one value
		// leaves 1 and 2 empty.
		m_values.resize(column + 1);
		m_values[column] = std::move(copy);
	}
	else m_values[column] = value;
}

void ListItem::setValue(unsigned column, const char* text) {
	setValue(column, Any(base::String(text && text[0] ? text : "")));
}

// ---------------------------------------------------------------------------------------------------
// Lists

ItemList::ItemList() : m_items(new std::vector<ListItem>), m_selection(new std::vector<unsigned>), m_sharers(nullptr) {
}

ItemList::~ItemList() {
	releaseList();
}

// Gives up the rows, either to the remaining sharers or by deleting them. The pointers are null
// afterwards, so the caller must set new ones before the list is used again.
void ItemList::releaseList() {
	if(!m_items) return;
	if(m_sharers) {
		m_sharers->erase(std::remove(m_sharers->begin(), m_sharers->end(), this), m_sharers->end());
		if(!m_sharers->empty()) {
			if(m_sharers->size() == 1) {
				// The last one left shares with nobody
				ItemList* last = m_sharers->front();
				delete m_sharers;
				last->m_sharers = nullptr;
			}
			m_items = nullptr;
			m_selection = nullptr;
			m_sharers = nullptr;
			return;
		}
		delete m_sharers;
		m_sharers = nullptr;
	}
	m_items->clear();
	m_selection->clear();
	delete m_items;
	delete m_selection;
	m_items = nullptr;
	m_selection = nullptr;
}

void ItemList::shareList(ItemList* other) {
	if(other) {
		// Covers sharing with itself and with a list it already shares with. Going on would
		// release the very rows that are to be shared.
		if(other->m_items == m_items) return;
		releaseList();
		m_items = other->m_items;
		m_selection = other->m_selection;
		// The set is made only when a second list joins, and starts with the owner so that its
		// hooks are called too.
		if(!other->m_sharers) other->m_sharers = new std::vector<ItemList*>{ other };
		m_sharers = other->m_sharers;
		m_sharers->push_back(this);
	}
	else {
		if(!m_sharers) return;
		// Leaving a shared list starts with no rows; the shared ones are not copied.
		releaseList();
		m_items = new std::vector<ListItem>;
		m_selection = new std::vector<unsigned>;
	}
	notifyItemsChanged();
	notifySelectionChanged();
}

void ItemList::notifyItemsChanged() {
	if(!m_sharers) {
		onItemsChanged();
		return;
	}
	// A hook may make a list leave the set: walk by position and re-read the array
	std::vector<ItemList*>* sharers = m_sharers;
	for(size_t i = 0; i < sharers->size(); ++i) (*sharers)[i]->onItemsChanged();
}

void ItemList::notifySelectionChanged() {
	if(!m_sharers) {
		onSelectionChanged();
		return;
	}
	std::vector<ItemList*>* sharers = m_sharers;
	for(size_t i = 0; i < sharers->size(); ++i) (*sharers)[i]->onSelectionChanged();
}

void ItemList::updateIndices(unsigned start) {
	// Rows before start have not moved, so their numbers still hold.
	for(size_t i = start; i < m_items->size(); ++i) (*m_items)[i].m_index = (int)i;
}

void ItemList::addItem(const ListItem& item) {
	insertItem(getItemCount(), item);
}

void ItemList::insertItem(unsigned index, const ListItem& item) {
	if(index > getItemCount()) index = getItemCount();
	m_items->insert(m_items->begin() + index, item);
	// Rows after the new one moved down; so did their selection entries
	if(index + 1 < getItemCount()) {
		// Inserting at 2 turns the selection 1, 2, 5 into 1, 3, 6. The new row itself is not
		// selected.
		for(unsigned& s : *m_selection) if(s >= index) ++s;
	}
	updateIndices(index);
	notifyItemsChanged();
}

void ItemList::removeItem(unsigned index) {
	if(index >= getItemCount()) return;
	m_items->erase(m_items->begin() + index);
	std::vector<unsigned>& selection = *m_selection;
	// Drop the removed row before renumbering, or row 3 would become 2 and be taken for it.
	// Removing 2 from the selection 1, 2, 5 leaves 1, 4.
	selection.erase(std::remove(selection.begin(), selection.end(), index), selection.end());
	for(unsigned& s : selection) if(s > index) --s;
	updateIndices(index);
	notifyItemsChanged();
}

void ItemList::clearItems() {
	m_items->clear();
	m_selection->clear();
	notifyItemsChanged();
}

// Returns the first row whose first column is this exact text. The pointer goes into the array: it
// does not outlast an insertion or removal, and after a sort it may show another row.
ListItem* ItemList::findItem(const char* text) {
	if(!text) return nullptr;
	for(ListItem& row : *m_items) {
		const char* t = row.getText(0);
		if(t && strcmp(t, text) == 0) return &row;
	}
	return nullptr;
}

void ItemList::selectItem(unsigned index) {
	// Refusing a row already selected keeps the entries unique, so deselectItem needs to erase
	// only one.
	if(index >= getItemCount() || isSelected(index)) return;
	m_selection->push_back(index);
	notifySelectionChanged();
}

void ItemList::deselectItem(unsigned index) {
	auto it = std::find(m_selection->begin(), m_selection->end(), index);
	if(it == m_selection->end()) return;
	m_selection->erase(it);
	notifySelectionChanged();
}

void ItemList::clearSelection() {
	m_selection->clear();
	notifySelectionChanged();
}

bool ItemList::isSelected(unsigned index) const {
	if(index >= getItemCount()) return false;
	return std::find(m_selection->begin(), m_selection->end(), index) != m_selection->end();
}

// Bit 2 sorts by the length of the first column instead of its text, and bit 1 reverses the order,
// so 3 puts the longest first. Text is compared by bytes, with capitals before small letters. Rows
// that compare equal may change places.
void ItemList::sort(int flags) {
	std::vector<ListItem>& items = *m_items;
	// Rows without text sort as empty text, as strlen and strcmp cannot take null.
	auto text = [](const ListItem& row) { const char* t = row.getText(0); return t ? t : ""; };
	if(flags & 2) {
		const bool longestFirst = flags & 1;
		std::sort(items.begin(), items.end(), [&](const ListItem& a, const ListItem& b) {
			const size_t la = strlen(text(a)), lb = strlen(text(b));
			return longestFirst ? la > lb : la < lb;
		});
	}
	else {
		const bool descending = flags & 1;
		std::sort(items.begin(), items.end(), [&](const ListItem& a, const ListItem& b) {
			const int c = strcmp(text(a), text(b));
			return descending ? c > 0 : c < 0;
		});
	}
	// Rows still carry their old numbers: the selection moves with its rows
	std::vector<unsigned> moved(items.size());
	for(size_t i = 0; i < items.size(); ++i) {
		const int old = items[i].m_index;
		// Maps old numbers to new ones. With rows b, a sorted to a, b, the row a carries 1 and now
		// stands at 0, so a selected 1 becomes 0. This needs the numbers to be right before the
		// sort, and updateIndices must wait until the selection is done.
		if(old >= 0 && (size_t)old < moved.size()) moved[old] = (unsigned)i;
	}
	for(unsigned& s : *m_selection) if(s < moved.size()) s = moved[s];
	updateIndices(0);
	notifyItemsChanged();
}

void ItemList::loadItems(const PropertyMap& properties) {
	const char* count = properties.value("count");
	if(!count) return;
	const int n = atoi(count);
	if(n < 0) return;
	char key[16];
	for(int i = 0; i <= n; ++i) {
		snprintf(key, sizeof key, "%d", i);
		ListItem row;
		row.setValue(0, properties.value(key, ""));
		// The size before the push is the position the row will take, also when the list already
		// had rows.
		row.m_index = (int)m_items->size();
		m_items->push_back(std::move(row));
		notifyItemsChanged();
	}
}

// ---------------------------------------------------------------------------------------------------
// Showing values in row widgets

int columnOfName(const char* name) {
	// Accepts an underscore and exactly one more character: "_3" is column 3. The tests run from
	// left to right, so nothing past the terminator is read.
	if(!name || name[0] != '_' || !name[1] || name[2] || name[1] < '0') return -1;
	return name[1] - '0';
}

namespace {
// Row widgets are recycled: a column the new row lacks must not show another row's text
void clearShownText(Widget* widget) {
	if(Label* label = widget->cast<Label>()) label->setCaption("");
	else if(Textbox* box = widget->cast<Textbox>()) box->setText("");
}
}

void setItemWidgetValue(Widget* widget, const Any& value) {
	if(!widget) return;
	// An empty value clears labels and text boxes only; other widgets keep what they show.
	if(value.empty()) {
		clearShownText(widget);
		return;
	}
	if(Checkbox* box = widget->cast<Checkbox>()) {
		box->setSelected(value.get<bool>(false));
		return;
	}
	// Text is handled completely here: an icon takes it as a name, and a spin box is left as it
	// was.
	if(const base::String* text = value.cast<base::String>()) {
		if(Label* label = widget->cast<Label>()) label->setCaption(text->str());
		else if(Textbox* box = widget->cast<Textbox>()) box->setText(text->str());
		else if(Icon* icon = widget->cast<Icon>()) icon->setIcon(text->str());
		return;
	}
	// For an icon, a value that is not text is an index, with -1 if it does not convert.
	if(Icon* icon = widget->cast<Icon>()) icon->setIcon(value.get<int>(-1));
	else if(Spinbox* spin = widget->cast<Spinbox>()) spin->setValue(value.get<int>(0), false);
	else if(SpinboxFloat* spin = widget->cast<SpinboxFloat>()) spin->setValue(value.get<float>(0.f), false);
}

void setWidgetValue(Widget* widget, const Any& value) {
	if(!widget) return;
	if(value.empty()) {
		clearShownText(widget);
		return;
	}
	// Compares the exact type, so a type derived from Checkbox goes on to the tests below.
	if(widget->getType() == Checkbox::staticType()) {
		static_cast<Checkbox*>(widget)->setSelected(value.get<bool>(false));
		return;
	}
	const char* text = nullptr;
	// Plain C strings are accepted as well as base::String, unlike in setItemWidgetValue.
	if(const char* const* p = value.cast<const char*>()) text = *p;
	else if(const base::String* s = value.cast<base::String>()) text = s->str();
	// A value that holds no text empties the label, where setItemWidgetValue would leave it
	// unchanged.
	if(Label* label = widget->cast<Label>()) label->setCaption(text ? text : "");
	else if(Textbox* box = widget->cast<Textbox>()) box->setText(text);
	else if(Icon* icon = widget->cast<Icon>()) {
		// Text is an icon name and anything else an index, so the type held decides, not the
		// content: the text "3" is looked up as a name.
		if(text) icon->setIcon(text);
		else icon->setIcon(value.get<int>(-1));
	}
	// A spin box left at 0 would write a number unrelated to the node's at its first step
	else if(Spinbox* spin = widget->cast<Spinbox>()) spin->setValue(value.get<int>(0), false);
	else if(SpinboxFloat* spin = widget->cast<SpinboxFloat>()) spin->setValue(value.get<float>(0.f), false);
}

}
