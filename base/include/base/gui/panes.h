#pragma once
// Containers that arrange their children in ways a layout cannot

#include <base/gui/button.h>
#include <vector>

namespace gui {

/// Shows one page at a time with a strip of tab buttons to choose it. Parts: "_tabstrip" (the
/// tabs' parent), "_tab" (a hidden button cloned for each page) and "_client" (the pages' parent).
class TabbedPane : public Widget {
	WIDGET_TYPE(TabbedPane, Widget)
	public:
	Delegate<void(TabbedPane*)> eventTabChanged;

	TabbedPane(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;
	using Widget::add;
	/// Adds a page named after the child
	void add(Widget* child, unsigned index) override;

	/// Index -1 appends; a null page makes a plain one
	Widget* addPage(const char* name, Widget* page = nullptr, int index = -1);
	void removePage(int index, bool destroy = true);
	void removePage(const char* name, bool destroy = true);
	void selectPage(int index);
	void selectPage(const char* name);
	Widget* getPage(int index) const;
	Widget* getPage(const char* name) const;
	/// -1 when no page has that name
	int getPageIndex(const char* name) const;
	int getPageCount() const;
	/// Null out of range
	const char* getPageName(int index) const;
	Widget* getCurrentPage() const { return getPage(m_current); }
	int getCurrentIndex() const { return m_current; }
	Button* getTab(int index) const;
	void setFitTabs(bool fit) { m_fitTabs = fit; }

	protected:
	void layoutTabs();
	void onTabPressed(Button* button);
	/// 1 when the hidden tab template lies among the strip's parts
	int tabOffset() const;
	Button* makeTab(const char* name, bool selected);

	Button* m_tabTemplate;
	Widget* m_strip;
	Widget* m_pages;
	int m_current;
	bool m_fitTabs;
};

/// A section whose "_header" button folds it down to the header. Optional parts: "_client" (the
/// folding content), "_check" (a check box in the header) and "_state" (selected while expanded).
class CollapsePane : public Widget {
	WIDGET_TYPE(CollapsePane, Widget)
	public:
	Delegate<void(CollapsePane*, bool)> eventChecked;

	CollapsePane(const Rect& rect, Skin* skin);

	void initialise(Root* root, const PropertyMap& properties) override;
	void updateAutosize() override;
	void copyData(const Widget* source) override;

	void setExpanded(bool expanded);
	bool isExpanded() const { return !m_collapsed; }
	void setCaption(const char* caption);
	/// "" without a header
	const char* getCaption() const;
	void setChecked(bool checked);
	/// False without a check box
	bool isChecked() const;
	/// Dragging the header moves the pane up and down
	void setMoveable(bool moveable);
	bool isMoveable() const { return m_moveable; }

	protected:
	void onHeaderPressed(Button*) { setExpanded(m_collapsed); }
	void onCheckChanged(Button* box);
	void onHeaderPress(Widget*, const Point& p, int button);
	void onHeaderDrag(Widget*, const Point& p, int buttons);

	Button* m_header;
	Checkbox* m_check;
	bool m_collapsed;
	bool m_moveable;
	Point m_grab;
	uint8_t m_savedAnchor;
};

/// Lines its children up along one axis with a sash between each two that the user drags. The
/// "_sash" part is the first sash; further sashes are clones of it.
class SplitPane : public Widget {
	WIDGET_TYPE(SplitPane, Widget)
	public:
	SplitPane(const Rect& rect, Skin* skin);

	void setSize(int w, int h) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	using Widget::add;
	void add(Widget* child, unsigned index) override;
	bool remove(Widget* child) override;
	void updateLayout() override;
	void updateAutosize() override {}
	void copyData(const Widget* source) override;
	Widget* getWidgetAt(const Point& p, int type, bool intangible, bool templates, bool checkBounds) override;

	enum ResizeMode { PROPORTIONAL, FIRST, LAST };
	/// 0 horizontal (panes side by side), 1 vertical (panes stacked)
	int getOrientation() const { return m_orientation; }
	void setOrientation(int axis);
	void setMinimumSize(int size) { m_minimum = size; }
	int getMinimumSize() const { return m_minimum; }
	void setResizeMode(ResizeMode mode) { m_resizeMode = mode; }
	int getResizeMode() const { return m_resizeMode; }
	/// The sashes in order: sash i follows pane i
	std::vector<Widget*> getSashes() const;

	protected:
	int thickness() const;
	int along(const Widget* w) const { return m_orientation ? w->getPosition().y : w->getPosition().x; }
	int extent(const Widget* w) const { return m_orientation ? w->getSize().y : w->getSize().x; }
	void moveSash(Widget* sash, int position);
	void bindSash(Widget* sash);
	void clampSashes();
	void onSashPress(Widget* sash, const Point& p, int button);
	void onSashDrag(Widget* sash, const Point& p, int buttons);

	int m_orientation;
	int m_dragStart;
	int m_dragSash;
	int m_minimum;
	int m_resizeMode;
	Widget* m_sash;
};

}
