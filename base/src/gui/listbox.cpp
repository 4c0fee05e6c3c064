/*
 * Shows the items of an ItemList as scrolling rows, and drops such a list down from a combo box.
 * Rows are clones of a template widget kept in a ring, so their number follows the height of the
 * view and not the number of items; without a template the list draws plain text itself. Changes
 * of size, items and selection end in updateItems, which fills and places the rows, while edits
 * inside a row come back through storeChildValue. A combo box and its list point at each other
 * through m_popup and m_dropOwner, and whichever goes first has to clear the other's pointer.
 * While open, the list is a child of the root widget, and hidePopup brings it back.
 */
#include <base/gui/listbox.h>
#include <base/gui/button.h>
#include <base/gui/textbox.h>
#include <base/gui/spinbox.h>
#include <base/gui/scrollbar.h>
#include <base/gui/root.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/parse.h>
#include <base/gui/renderer.h>
#include <base/input.h>
#include <base/print.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace gui {

namespace {
// Row heights are divided by throughout, so nothing below 1 may be stored.
int checkedRowHeight(int height, const char* name) {
	if(height >= 1) return height;
	base::print("Warning: Row height %d of list '%s' is too small; using 1 pixel\n", height, base::Name(name));
	return 1;
}
}

// A fixed row height of 0 means none was asked for, and the template or the font decides.
Listbox::Listbox(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_scroll(nullptr), m_multi(false), m_rowHeight(20), m_template(nullptr), m_ringStart(0), m_firstShown(0), m_shownCount(0), m_dropOwner(nullptr), m_fixedRowHeight(0) {
}

Listbox::~Listbox() {
	// Shown in the root widget, the list can go with the root before its combo box
	if(m_dropOwner && m_dropOwner->m_popup == this) m_dropOwner->m_popup = nullptr;
	m_dropOwner = nullptr;
	// A template with a parent is deleted along with that parent; only a loose one is left to this
	// destructor.
	if(m_template && !m_template->getParent(true)) delete m_template;
	// Rows that updateItems took out of the client have no parent, so nothing else would delete
	// them.
	for(Widget* w : m_cache) if(!w->getParent(true)) delete w;
	m_cache.clear();
	// The rows go before the widget's hooks stop being ours
	releaseList();
}

int Listbox::getScrollValue() const {
	return m_scroll ? m_scroll->getValue() : 0;
}

// The shift from the widget's own coordinates to the client's; none is needed when the list is its
// own client.
Point Listbox::clientOffset() const {
	return m_client == this ? Point(0, 0) : getClientRect().position();
}

void Listbox::setRowHeight(int height) {
	// Kept in both fields, so that a later initialise, which takes a height from the template,
	// puts this one back.
	m_rowHeight = m_fixedRowHeight = checkedRowHeight(height, getName());
	refreshScrollbar();
	updateItems(true);
}

void Listbox::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_scroll = getTemplateWidget<Scrollbar>("_scroll");
	if(m_scroll) m_scroll->eventChanged.bind(this, &Listbox::onScroll);
	if(m_client != this) m_client->setTangible(2);
	if(const char* v = properties.value("multi")) m_multi = atoi(v) != 0;

	if(!m_template) {
		Widget* item = nullptr;
		for(Widget* w = m_client->findWidget("_item"); w && !item; w = nullptr) item = w;
		if(!item) item = findTemplateWidget("_item");
		if(item) {
			// The template itself stays hidden; updateItems makes the clones visible.
			item->setVisible(false);
			m_rowHeight = checkedRowHeight(item->getSize().y, getName());
			// An item already in the client serves as it is. One found among the parts is cloned
			// into the client, and the part stays where it was.
			if(item->getParent(true) == m_client) {
				bindEvents(item);
				m_template = item;
			}
			else {
				Widget* copy = item->clone();
				copy->setVisible(false);
				add(copy);
				bindEvents(copy);
				m_template = copy;
			}
		}
		else {
			// Without an item widget the rows are drawn as text, so the font's line height sets
			// theirs.
			const Font* font = m_skin ? m_skin->font : nullptr;
			m_rowHeight = checkedRowHeight(font ? font->getLineHeight((int)m_skin->fontSize) : 0, getName());
		}
	}
	if(const char* v = properties.value("rowheight")) m_fixedRowHeight = checkedRowHeight(parseInt(v, 0, -PIXEL_LIMIT, PIXEL_LIMIT), getName());
	// An explicit height wins over the one just taken from the template or the font.
	if(m_fixedRowHeight) m_rowHeight = m_fixedRowHeight;
	loadItems(properties);
	refreshScrollbar();
}

void Listbox::copyData(const Widget* source) {
	const Listbox* list = source->cast<Listbox>();
	if(!list) return;
	// Items are added one by one to this list's own set. The row template is not carried over;
	// initialise or setItemTemplate supplies it.
	for(unsigned i = 0; i < list->getItemCount(); ++i) addItem(list->getItem(i));
	m_multi = list->m_multi;
	m_rowHeight = list->m_rowHeight;
	m_fixedRowHeight = list->m_fixedRowHeight;
}

void Listbox::setItemTemplate(Widget* widget) {
	if(m_template == widget) return;
	if(m_template && !m_template->getParent(true)) delete m_template;
	// The cached rows are clones of the old template and are of no use with the new one.
	for(Widget* w : m_cache) delete w;
	m_cache.clear();
	// The ring positions refer to the rows just deleted, so they start afresh with the empty
	// cache.
	m_ringStart = m_firstShown = m_shownCount = 0;
	m_template = widget;
	if(widget) {
		m_rowHeight = checkedRowHeight(widget->getSize().y, getName());
		bindEvents(widget);
	}
	refreshScrollbar();
	updateItems(true);
}

// The range ends where the last row touches the bottom: 30 rows of 20 in a view of 200 scroll from
// 0 to 400, with a block of one third.
void Listbox::updateScrollbar() {
	if(!m_scroll) return;
	const int content = (int)getItemCount() * m_rowHeight;
	const int view = m_client->getSize().y;
	m_scroll->setRange(0, std::max(0, content - view), 16);
	m_scroll->setBlockSize(content > 0 ? (float)view / content : 1.f);
}

void Listbox::refreshScrollbar() {
	if(m_scroll) updateScrollbar();
}

void Listbox::setSize(int w, int h) {
	Widget::setSize(w, h);
	refreshScrollbar();
	// Rows already shown keep their contents; just those that come into view are filled.
	updateItems(false);
}

void Listbox::onItemsChanged() {
	refreshScrollbar();
	// Any item may have changed, so the rows in view are all filled again.
	updateItems(true);
}

void Listbox::onSelectionChanged() {
	// No contents change here; updateItems still sets the selected flag on each shown row.
	updateItems(false);
}

// Wraps an offset into the ring. The remainder of a negative number is negative, so -1 in a ring
// of 5 becomes 4. The cache must not be empty, as its size is the divisor.
unsigned Listbox::slot(long long offset) const {
	const long long size = (long long)m_cache.size();
	const long long s = offset % size;
	return (unsigned)(s < 0 ? s + size : s);
}

// Null for a row out of view. The slot of a row is its distance from the first shown row, counted
// from the ring start.
Widget* Listbox::getRowWidget(unsigned row) const {
	if(!m_template || row < m_firstShown || row >= m_firstShown + m_shownCount || m_cache.empty()) return nullptr;
	return m_cache[slot((long long)m_ringStart + row - m_firstShown)];
}

// Scrolled to 50 with rows of 20 in a view of 100, first is 2 and end is 8, so rows 2 to 7 get
// widgets. Without force, rows that stay in view keep their widget and contents, and just the
// newcomers are filled.
void Listbox::updateItems(bool force) {
	if(!m_template) return;
	const int s = getScrollValue();
	const unsigned count = getItemCount();
	const unsigned first = (unsigned)(s / m_rowHeight);
	// Rows meeting the client, where the row widgets live: at most the rows that fit plus one
	const unsigned end = std::min(count, (unsigned)((s + m_client->getSize().y) / m_rowHeight + 1));
	const unsigned n = end > first ? end - first : 0;

	if(n != m_shownCount || first != m_firstShown || force) {
		if(m_cache.size() < n) {
			// New slots go just before the ring start: they become the ring's last slots
			const size_t missing = n - m_cache.size();
			const Rect client = m_client->getRect();
			std::vector<Widget*> made;
			for(size_t i = 0; i < missing; ++i) {
				Widget* w = m_template->clone();
				// A clone stretched horizontally is given the client's width before it is added.
				if((w->getAnchor() & 0xf) == 3) w->setSize(client.width, w->getSize().y);
				bindEvents(w);
				add(w);
				made.push_back(w);
			}
			m_cache.insert(m_cache.begin() + m_ringStart, made.begin(), made.end());
			// The old first slot has moved up by the number inserted, and the ring start follows
			// it. If the cache was empty this lands on its end and goes back to 0.
			m_ringStart += (unsigned)missing;
			if(m_ringStart >= m_cache.size()) m_ringStart = 0;
		}
		// Counting no row as shown makes the loop below fill every row in range.
		const unsigned shown = force ? 0 : m_shownCount;
		if(n == 0) {
			m_ringStart = m_firstShown = m_shownCount = 0;
		}
		else {
			for(unsigned r = first; r < end; ++r) {
				// Going from rows 2 to 7 to rows 3 to 8 in a ring of 6 fills row 8 alone; its
				// offset of 6 wraps to the slot that held row 2.
				if(r >= m_firstShown && r < m_firstShown + shown) continue;
				Widget* w = m_cache[slot((long long)m_ringStart + r - m_firstShown)];
				if(!w->getParent(true)) add(w);
				w->setPosition(0, r * m_rowHeight);
				updateItemWidget(getItem(r), w);
			}
			// Moved after the loop, because the slots in it are counted from the old start and the
			// old first row.
			m_ringStart = slot((long long)m_ringStart + first - m_firstShown);
			m_firstShown = first;
			m_shownCount = n;
		}
		// Slots beyond the shown rows are detached but kept, ready for when the view grows again.
		for(size_t k = n; k < m_cache.size(); ++k) {
			Widget* w = m_cache[slot((long long)m_ringStart + k)];
			if(w->getParent(true)) w->removeFromParent();
		}
	}
	// Runs even when the same rows stay in view, since scrolling by a few pixels still moves them.
	for(unsigned r = m_firstShown; r < m_firstShown + m_shownCount; ++r) {
		Widget* w = m_cache[slot((long long)m_ringStart + r - m_firstShown)];
		w->setPosition(0, (int)(r * m_rowHeight) - s);
		w->setVisible(true);
		w->setSelected(isSelected(r));
	}
}

void Listbox::updateItemWidget(ListItem& row, Widget* rowWidget) {
	// A custom handler replaces the standard filling completely.
	if(eventCustomItem) {
		eventCustomItem(row, rowWidget);
		return;
	}
	Widget* client = rowWidget->getClient();
	// A row widget without children or parts shows column 0 itself.
	if(client->getWidgetCount() == 0 && rowWidget->getTemplateWidgetCount() == 0) {
		setItemWidgetValue(rowWidget, row.getValue(0));
		return;
	}
	auto fill = [&](Widget* child) {
		const char* name = child->getName();
		// The child's name picks its column, with "_item" standing for column 0. Names that give
		// no column are left alone.
		const int column = strcmp(name, "_item") == 0 ? 0 : columnOfName(name);
		if(column < 0) return;
		setItemWidgetValue(child, row.getValue((unsigned)column));
	};
	for(Widget* child : *client) fill(child);
	for(int i = 0; i < rowWidget->getTemplateWidgetCount(); ++i) fill(rowWidget->getTemplateWidget((unsigned)i));
}

// Scrolls no further than needed: a row above the view goes to its top, one below to its bottom.
// Row 7 at 140, with rows of 20, a view of 100 and a scroll of 50, is cut off and moves the scroll
// to 60.
void Listbox::scrollToItem(unsigned index) {
	if(!m_scroll) return;
	const int top = (int)index * m_rowHeight, view = m_client->getSize().y, s = m_scroll->getValue();
	if(top >= s && top - s <= view - m_rowHeight) return;
	m_scroll->setValue(top >= s ? top - (view - m_rowHeight) : top);
}

// Climbs to the direct child of the client and works the row out from its position: at scroll 50,
// a widget at -10 lies at 40, which is row 2 for a height of 20. It relies on updateItems having
// placed the rows, and gives -1 for a widget outside the client.
int Listbox::getItemIndex(const Widget* widget) const {
	const Widget* w = widget;
	while(w && w->getParent(true) != m_client) w = w->getParent(true);
	if(!w) return -1;
	const int y = getScrollValue() + w->getPosition().y;
	return y < 0 ? -1 : y / m_rowHeight;
}

// A row that is already selected fires nothing. An index out of range clears the selection and, if
// asked, reports a default ListItem in place of a row.
void Listbox::selectItem(int index, bool fire) {
	if(index >= 0 && (unsigned)index < getItemCount()) {
		if(isSelected((unsigned)index)) return;
		if(!m_multi) ItemList::clearSelection();
		ItemList::selectItem((unsigned)index);
		if(fire && eventSelected) eventSelected(this, getItem(index));
		return;
	}
	ItemList::clearSelection();
	if(fire && eventSelected) {
		ListItem invalid;
		eventSelected(this, invalid);
	}
}

void Listbox::onMouseButton(const Point& local, int pressed, int released) {
	// The selection handlers may delete the list (a panel rebuilt for the chosen row)
	Guard alive(this);
	if(pressed == 1 && m_root && hasFocus()) {
		const int y = getScrollValue() + local.y - clientOffset().y;
		// A press above the client counts as one past the last row, so both are treated as hitting
		// no row.
		const unsigned row = y < 0 ? getItemCount() : (unsigned)(y / m_rowHeight);
		Root* root = m_root;
		if(row < getItemCount()) {
			if(isSelected(row)) {
				if(m_multi) deselectItem(row);
			}
			else {
				// The other rows stay selected just in multi mode with key modifier 2 held.
				if(!(m_multi && root->getKeyModifiers() == 2)) ItemList::clearSelection();
				ItemList::selectItem(row);
				// The count is tested again before a row is passed on, because it may have changed
				// since the press was matched to it.
				if(eventSelected && row < getItemCount()) eventSelected(this, getItem(row));
				// After a handler has deleted the list no member may be touched, not even for the
				// base class call below.
				if(!alive) return;
			}
			// Fires for a press on any row, including one that was selected already.
			if(eventPressed && row < getItemCount()) eventPressed(this, getItem(row));
			if(!alive) return;
		}
		else if(!m_multi) {
			// The event is sent only if there was a selection to lose.
			const bool had = getSelectionCount() > 0;
			ItemList::clearSelection();
			if(had && eventSelected) {
				ListItem invalid;
				eventSelected(this, invalid);
				if(!alive) return;
			}
		}
	}
	Widget::onMouseButton(local, pressed, released);
}

bool Listbox::onMouseWheel(int delta) {
	if(m_scroll) m_scroll->setValue(m_scroll->getValue() - delta * m_scroll->getStep());
	if(eventMouseWheel) eventMouseWheel(this, delta);
	// With a scrollbar the wheel counts as handled, even when the value was already at its limit.
	return m_scroll != nullptr;
}

void Listbox::onKey(int key, uint16_t, int) {
	// Arrows, Home and End move a single selection and keep it in view
	const int count = (int)getItemCount();
	if(count == 0) return;
	const int current = getSelectedIndex();
	// At least one row, so the page keys still move in a view lower than a row.
	const int page = std::max(1, m_client->getSize().y / m_rowHeight);
	int next;
	switch(key) {
		// With nothing selected, Up starts at the last row, Down at the first, and Page Down at
		// the end of the first page.
		case base::KEY_UP: next = current < 0 ? count - 1 : current - 1; break;
		case base::KEY_DOWN: next = current + 1; break;
		case base::KEY_PAGEUP: next = current - page; break;
		case base::KEY_PAGEDOWN: next = current < 0 ? page - 1 : current + page; break;
		case base::KEY_HOME: next = 0; break;
		case base::KEY_END: next = count - 1; break;
		default: return;
	}
	next = std::max(0, std::min(next, count - 1));
	if(next == current && getSelectionCount() == 1) return;
	// Cleared first: in multi mode selectItem would add to the selection, and it would return
	// early if the row were one of several selected.
	ItemList::clearSelection();
	selectItem(next, true);
	scrollToItem((unsigned)next);
}

// Reduces the list's state to one row: states 1 and 2 survive just on the row under the mouse, the
// others become 0. It needs m_root, which draw has tested by getting a renderer from it.
int Listbox::getRowState(const Rect& row) const {
	int state = getState() % 4;
	if(state == 1 || state == 2) {
		const Point p = m_client->getTransform().inverseTransformPoint(m_root->getMousePosition());
		if(!row.contains(p)) state = 0;
	}
	return state;
}

void Listbox::draw() {
	if(!isVisible()) return;
	// With a template the rows are child widgets and are drawn as such; the code below is for
	// plain text rows.
	if(m_template) {
		Widget::draw();
		return;
	}
	drawSkin();
	Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	const unsigned count = getItemCount();
	if(renderer && count && m_skin && m_rect.width > 0 && m_rect.height > 0) {
		const Point size = m_client->getSize();
		renderer->setTransform(m_client->getTransform());
		renderer->pushClip(Rect(0, 0, size.x, size.y));
		const int s = getScrollValue();
		const unsigned selectColour = (m_skin->getState(4).foreColour & 0xffffff) | 0x30000000;
		// Starts at the row that crosses the top edge, which may be partly hidden, and stops at
		// the first one below the view.
		for(unsigned r = (unsigned)(s / m_rowHeight); r < count; ++r) {
			const int top = (int)r * m_rowHeight - s;
			if(top >= size.y) break;
			const Rect rowRect(0, top, size.x, m_rowHeight);
			int state = getRowState(rowRect);
			if(isSelected(r)) {
				// States from 4 on are those of a selected row.
				state += 4;
				renderer->drawRect(rowRect, selectColour);
			}
			if(const char* text = getItem(r).getText(0)) renderer->drawText(rowRect, text, 0, m_skin, state);
		}
		renderer->popClip();
		renderer->setTransform(m_parent ? m_parent->getTransform() : Transform2D());
	}
	drawChildren();
}

// ---------------------------------------------------------------------------------------------------
// Row children write their values back into the rows

void Listbox::storeChildValue(Widget* child, const Any& value) {
	const int row = getItemIndex(child);
	// A child that is no longer within the client, or whose row is gone, has nowhere to store its
	// value.
	if(row < 0 || (unsigned)row >= getItemCount()) return;
	// With a custom handler the columns are not known here, so the row is left as it is and
	// eventItemChanged alone reports the edit.
	if(!eventCustomItem) {
		const char* name = child->getName();
		const int column = strcmp(name, "_item") == 0 ? 0 : columnOfName(name);
		if(column >= 0) getItem(row).setValue((unsigned)column, value);
	}
	if(eventItemChanged) eventItemChanged(this, getItem(row), child);
}

void Listbox::onChildPressed(Button* button) {
	storeChildValue(button, Any(true));
}

void Listbox::onChildToggled(Button* box) {
	storeChildValue(box, Any(box->isSelected()));
}

void Listbox::onChildSpin(Spinbox* box, int value) {
	storeChildValue(box, Any(value));
}

void Listbox::onChildSpinFloat(SpinboxFloat* box, float value) {
	storeChildValue(box, Any(value));
}

void Listbox::onChildEnter(Textbox* box) {
	// Nothing is stored here: moving the focus away makes the box lose it, and onChildBlurred
	// writes the text.
	if(Widget* parent = box->getParent()) parent->setFocus();
}

void Listbox::onChildFocused(Widget* box) {
	const int row = getItemIndex(box);
	// Working in a row's text box selects that row, as a press on the row would.
	if(row >= 0 && (unsigned)row < getItemCount()) selectItem(row, true);
}

void Listbox::onChildBlurred(Widget* widget) {
	// The cast relies on bindEvents, which binds this handler to text boxes alone.
	Textbox* box = static_cast<Textbox*>(widget);
	// Copied before anything else happens to the box, since its own buffer may not outlast the
	// handlers.
	const base::String text(box->getText());
	// Collapsed first: a handler of the change may rebuild the rows and this box with them
	box->select(0, 0, false);
	storeChildValue(box, Any(text));
}

void Listbox::bindEvents(Widget* widget) {
	if(Button* button = widget->cast<Button>()) button->eventPressed.bind(this, &Listbox::onChildPressed);
	if(Checkbox* box = widget->cast<Checkbox>()) box->eventChanged.bind(this, &Listbox::onChildToggled);
	if(Spinbox* spin = widget->cast<Spinbox>()) spin->eventChanged.bind(this, &Listbox::onChildSpin);
	if(SpinboxFloat* spin = widget->cast<SpinboxFloat>()) spin->eventChanged.bind(this, &Listbox::onChildSpinFloat);
	if(Textbox* text = widget->cast<Textbox>()) {
		text->eventEnter.bind(this, &Listbox::onChildEnter);
		text->eventGainedFocus.bind(this, &Listbox::onChildFocused);
		text->eventLostFocus.bind(this, &Listbox::onChildBlurred);
	}
	for(Widget* child : *widget->getClient()) bindEvents(child);
	// Parts are visited for plain widgets only. Those of a button, spin box or other derived type
	// are left to that type.
	if(widget->getType() == Widget::staticType()) {
		for(int i = 0; i < widget->getTemplateWidgetCount(); ++i) bindEvents(widget->getTemplateWidget((unsigned)i));
	}
}

// ---------------------------------------------------------------------------------------------------
// Combo box

Combobox::Combobox(const Rect& rect, Skin* skin) : Widget(rect, skin), m_popup(nullptr), m_text(nullptr) {
}

Combobox::~Combobox() {
	// A pop-up shown in the root widget is not among the children that go with this widget; it
	// goes too, however this widget is deleted (an ancestor or deleteChildren has already taken
	// the root away)
	if(Listbox* popup = m_popup) {
		// Both pointers are cleared before the deletion, so the list's destructor does not reach
		// back into this box.
		m_popup = nullptr;
		popup->m_dropOwner = nullptr;
		// A damaged layout can put the box inside the very list it drops down: that list is its
		// ancestor's to delete
		bool ancestor = false;
		for(Widget* w = getParent(true); w && !ancestor; w = w->getParent(true)) ancestor = w == popup;
		// A list that is still a child of this box goes with its children, and deleting it here
		// would delete it twice.
		if(popup->getParent(true) != this && !ancestor) delete popup;
	}
	releaseList();
}

void Combobox::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	Listbox* popup = getTemplateWidget<Listbox>("_list");
	// A list from an earlier call is let go, provided it still names this box as its owner.
	if(m_popup && m_popup != popup && m_popup->m_dropOwner == this) m_popup->m_dropOwner = nullptr;
	m_popup = popup;
	if(m_popup) {
		// One combo box to a list: a list another box had claimed is that box's no more, so no box
		// is left pointing at a list that went with the other
		Combobox* previous = m_popup->m_dropOwner;
		if(previous && previous != this && previous->m_popup == m_popup) previous->m_popup = nullptr;
		m_popup->m_dropOwner = this;
		m_popup->setMultiSelect(false);
		m_popup->eventSelected.bind(this, &Combobox::onListSelected);
		m_popup->eventMouseUp.bind(this, &Combobox::onListReleased);
		m_popup->eventLostFocus.bind(this, &Combobox::onPartLostFocus);
		m_popup->setVisible(false);
	}
	m_text = findTemplateWidget("_text");
	if(Textbox* box = Widget::cast<Textbox>(m_text)) {
		box->eventChanged.bind(this, &Combobox::onTextChanged);
		box->eventEnter.bind(this, &Combobox::onEnter);
		box->setText(properties.value("text", ""));
	}
	Widget* button = findTemplateWidget("_button");
	// Without a button part, the whole client opens the list.
	if(!button) button = m_client;
	button->eventLostFocus.bind(this, &Combobox::onPartLostFocus);
	button->eventMouseDown.bind(this, &Combobox::onButtonDown);
	loadItems(properties);
}

void Combobox::copyData(const Widget* source) {
	const Combobox* box = source->cast<Combobox>();
	if(!box) return;
	for(unsigned i = 0; i < box->getItemCount(); ++i) addItem(box->getItem(i));
}

// Holds at most one choice. The text is read back from the selection made, so it turns empty when
// nothing was selected; a negative index clears the choice.
void Combobox::selectItem(int index, bool fire) {
	ItemList::clearSelection();
	if(index >= 0) ItemList::selectItem((unsigned)index);
	const ListItem* chosen = getSelectionCount() ? &getItem(getSelection().front()) : nullptr;
	const char* text = chosen ? chosen->getText(0) : nullptr;
	setText(text ? text : "");
	if(fire && eventSelected && index >= 0 && (unsigned)index < getItemCount()) eventSelected(this, getItem(index));
}

void Combobox::setText(const char* text) {
	// The text part may be a label or a text box; with neither, the choice is kept but not shown.
	if(Label* label = Widget::cast<Label>(m_text)) label->setCaption(text);
	else if(Textbox* box = Widget::cast<Textbox>(m_text)) box->setText(text);
}

const char* Combobox::getText() const {
	if(const Label* label = Widget::cast<Label>(m_text)) return label->getCaption();
	if(const Textbox* box = Widget::cast<Textbox>(m_text)) return box->getText();
	if(getSelectionCount() == 0) return nullptr;
	return getItem(getSelection().front()).getText(0);
}

void Combobox::showPopup() {
	if(!m_popup || !m_root) return;
	// The list shows this box's own items, so a row index in one is valid in the other.
	m_popup->shareList(this);
	Widget* top = m_root->getRootWidget();
	if(m_popup->getParent(true) != top) {
		// Taken while the list still has its old parent, so that it appears at the same place on
		// screen once it is in the root.
		const Rect r = m_popup->getAbsoluteRect();
		const Point origin = top->getAbsolutePosition();
		if(Widget* parent = m_popup->getParent(true)) {
			if(parent == this) detachPart(m_popup);
			else parent->remove(m_popup);
		}
		m_popup->setTemplateWidget(false);
		top->add(m_popup, r.x - origin.x, r.y - origin.y);
	}
	// One hundred rows of 20 ask for 2000 and are cut to 800, then to the room left: 150 for a
	// list at 450 in a root 600 high. An empty list is 20 high.
	const int rows = (int)getItemCount() * m_popup->getRowHeight();
	const int wanted = rows == 0 ? 20 : std::min(rows, 800);
	const int room = top->getSize().y - m_popup->getPosition().y;
	m_popup->setSize(m_popup->getSize().x, std::max(0, std::min(room, wanted)));
	m_popup->setVisible(true);
	m_popup->raise();
}

void Combobox::hidePopup() {
	if(!m_popup) return;
	m_popup->setVisible(false);
	Widget* parent = m_popup->getParent(true);
	if(parent && m_root && parent == m_root->getRootWidget()) {
		// The place is noted before the list leaves the root and is then made relative to the box,
		// so the next showPopup finds it at the same offset.
		const Rect r = m_popup->getAbsoluteRect();
		const Point origin = getAbsolutePosition();
		parent->remove(m_popup);
		// Back among the parts, where it was made
		m_popup->setTemplateWidget(true);
		Widget::add(m_popup, 0u);
		m_popup->setPosition(r.x - origin.x, r.y - origin.y);
	}
}

void Combobox::togglePopup() {
	if(m_popup && m_popup->isVisible()) hidePopup();
	else showPopup();
}

void Combobox::onListSelected(Listbox* list, ListItem& row) {
	(void)list;
	const int index = row.getIndex();
	// Called without firing, because the event is sent below for this box.
	selectItem(index, false);
	if(eventSelected && index >= 0 && (unsigned)index < getItemCount()) eventSelected(this, getItem(index));
}

void Combobox::onTextChanged(Textbox* box, const char* text) {
	// Backspace and Delete report a change even when a read-only box refuses them: the choice stays
	if(box->isReadOnly()) return;
	hidePopup();
	// Typed text is no longer the chosen item, so the choice is dropped.
	ItemList::clearSelection();
	if(eventTextChanged) eventTextChanged(this, text);
}

void Combobox::onLostFocus() {
	if(!m_popup || !m_root) return;
	// Focus that went into the list or something within it leaves the list open; otherwise a click
	// on a row would close it before the row was chosen.
	for(Widget* w = m_root->getFocusedWidget(); w; w = w->getParent(true)) {
		if(w == m_popup) return;
	}
	hidePopup();
}

void Combobox::onItemsChanged() {
	if(m_popup && m_popup->getScrollbar()) m_popup->updateScrollbar();
}

void Combobox::setVisible(bool visible) {
	Widget::setVisible(visible);
	// An open list is a child of the root and would stay on screen when its box is hidden. Showing
	// the box closes it as well.
	hidePopup();
}

void Combobox::setPosition(int x, int y) {
	// Hidden before the move: the list goes back among the parts with an offset from the box's old
	// position, and so moves along with it.
	hidePopup();
	Widget::setPosition(x, y);
}

}
