#pragma once

#include <base/gui/widget.h>
#include <base/gui/itemlist.h>

namespace gui {

class Scrollbar;

/// A scrolling list of rows: column-0 text lines with a highlight under selected rows, or, with
/// an "_item" template, clones of it recycled in a ring as the list scrolls
class Listbox : public Widget, public ItemList {
	WIDGET_TYPE(Listbox, Widget)
	friend class Combobox;
	public:
	Delegate<void(Listbox*, ListItem&)> eventPressed;
	/// Also fired with an invalid row (index -1) when a click outside the rows clears the selection
	Delegate<void(Listbox*, ListItem&)> eventSelected;
	Delegate<void(Listbox*, ListItem&, Widget*)> eventItemChanged;
	/// When bound it fills row widgets, and edits are not written back
	Delegate<void(ListItem&, Widget*)> eventCustomItem;

	Listbox(const Rect& rect, Skin* skin);
	~Listbox() override;
	void draw() override;
	void setSize(int w, int h) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	bool onMouseWheel(int delta) override;
	void onKey(int key, uint16_t character, int modifiers) override;
	void copyData(const Widget* source) override;
	void onItemsChanged() override;
	void onSelectionChanged() override;

	using Widget::isSelected;
	using ItemList::isSelected;
	using ItemList::selectItem;
	/// An index outside the rows clears the selection
	void selectItem(int index, bool fire);
	void scrollToItem(unsigned index);
	/// Row of a widget inside a row widget
	int getItemIndex(const Widget* widget) const;
	void updateScrollbar();
	void refreshScrollbar();
	Widget* getItemTemplate() const { return m_template; }
	void setItemTemplate(Widget* widget);
	int getRowHeight() const { return m_rowHeight; }
	/// At least one pixel
	void setRowHeight(int height);
	void setMultiSelect(bool multi) { m_multi = multi; }
	bool isMultiSelect() const { return m_multi; }
	Scrollbar* getScrollbar() const { return m_scroll; }
	int getScrollValue() const;
	void bindEvents(Widget* widget);
	void updateItemWidget(ListItem& row, Widget* rowWidget);
	void updateItems(bool force);
	/// Row widgets made so far; the ring never shrinks
	unsigned getCacheSize() const { return (unsigned)m_cache.size(); }
	/// The row widget showing a row; null when the row is not shown
	Widget* getRowWidget(unsigned row) const;

	protected:
	void onScroll(Scrollbar*, int) { updateItems(false); }
	/// Position of the client in the list box
	Point clientOffset() const;
	int getRowState(const Rect& row) const;
	void storeChildValue(Widget* child, const Any& value);
	void onChildPressed(class Button* button);
	void onChildToggled(class Button* box);
	void onChildSpin(class Spinbox* box, int value);
	void onChildSpinFloat(class SpinboxFloat* box, float value);
	/// Return ends a row text box's edit by handing the focus to its parent
	void onChildEnter(class Textbox* box);
	void onChildFocused(Widget* box);
	void onChildBlurred(Widget* box);
	unsigned slot(long long offset) const;

	Scrollbar* m_scroll;
	bool m_multi;
	int m_rowHeight;
	Widget* m_template;
	std::vector<Widget*> m_cache;
	unsigned m_ringStart;
	unsigned m_firstShown;
	unsigned m_shownCount;
	/// The combo box this list drops down for; told when the list goes first
	class Combobox* m_dropOwner;
	/// A row height given by the file or by code, over the item template's; 0 when none
	int m_fixedRowHeight;
};

/// A field showing the chosen row with a button that drops a list box of the same rows.
/// Parts: "_text" (a label, or a text box to type into), "_button" and "_list" (the pop-up list
/// box). Typing clears the choice; choosing a row shows its text.
class Combobox : public Widget, public ItemList {
	WIDGET_TYPE(Combobox, Widget)
	friend class Listbox;
	public:
	Delegate<void(Combobox*, ListItem&)> eventSelected;
	/// After each edit of a text box part, with the new text
	Delegate<void(Combobox*, const char*)> eventTextChanged;
	/// Return in a text box part
	Delegate<void(Combobox*)> eventEnter;

	Combobox(const Rect& rect, Skin* skin);
	~Combobox() override;
	void setPosition(int x, int y) override;
	void setVisible(bool visible) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onLostFocus() override;
	void copyData(const Widget* source) override;
	void onItemsChanged() override;

	using Widget::isSelected;
	using ItemList::isSelected;
	using ItemList::selectItem;
	void selectItem(int index, bool fire);
	/// Shown by the text part; fires no event
	void setText(const char* text);
	/// The text part's caption or text, else the chosen row's text; null without either
	const char* getText() const;
	void showPopup();
	void hidePopup();
	void togglePopup();
	Listbox* getPopup() const { return m_popup; }
	Widget* getTextPart() const { return m_text; }

	protected:
	void onListSelected(Listbox* list, ListItem& row);
	void onListReleased(Widget*, const Point&, int) { hidePopup(); }
	void onPartLostFocus(Widget*) { onLostFocus(); }
	void onButtonDown(Widget*, const Point&, int) { togglePopup(); }
	void onTextChanged(class Textbox* box, const char* text);
	void onEnter(class Textbox*) { if(eventEnter) eventEnter(this); }

	Listbox* m_popup;
	Widget* m_text;
};

}
