#pragma once

#include <base/gui/widget.h>

namespace gui {

/// An integer slider: a track with a draggable "_block" part and "_dec" and "_inc" step buttons
class Scrollbar : public Widget {
	WIDGET_TYPE(Scrollbar, Widget)
	public:
	Delegate<void(Scrollbar*, int)> eventChanged;

	Scrollbar(const Rect& rect, Skin* skin, int min = 0, int max = 100);

	void setSize(int w, int h) override;
	void initialise(Root* root, const PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	bool onMouseWheel(int delta) override;
	void copyData(const Widget* source) override;

	/// Clamped to the range; fires eventChanged when the value changes
	void setValue(int value);
	int getValue() const { return m_value; }
	/// A maximum below the minimum becomes the minimum
	void setRange(int min, int max, int step = 1);
	Point getRange() const { return Point(m_min, m_max); }
	int getStep() const { return m_step; }
	/// 0 horizontal, 1 vertical
	int getOrientation() const { return m_orientation; }
	void setOrientation(int axis) { m_orientation = axis ? 1 : 0; }
	/// The block's length as a fraction of the track, at least 16 pixels
	void setBlockSize(float fraction);

	protected:
	void placeBlock();
	int trackLength() const { return m_orientation ? m_rect.height : m_rect.width; }
	int blockLength() const;
	void onDecrease(Widget*, const Point&, int);
	void onIncrease(Widget*, const Point&, int);
	void onBlockPress(Widget*, const Point& p, int);
	void onBlockDrag(Widget*, const Point& p, int buttons);

	int m_orientation;
	int m_min, m_max, m_value, m_step;
	Point m_grab;
	Widget* m_block;
};

/// Shows part of a larger content widget through a view and moves it with scroll bars or the
/// wheel. Parts: "_vscroll", "_hscroll" (scroll bars) and "_client" (the view).
class Scrollpane : public Widget {
	WIDGET_TYPE(Scrollpane, Widget)
	public:
	Delegate<void(Widget*)> eventScrolled;

	Scrollpane(const Rect& rect, Skin* skin);

	void setSize(int w, int h) override;
	Point getPreferredSize() const override;
	void initialise(Root* root, const PropertyMap& properties) override;
	bool onMouseWheel(int delta) override;
	void updateAutosize() override;
	void copyData(const Widget* source) override;

	/// Offsets are kept within the content; content smaller than the view is centred
	void scrollTo(int x, int y);
	Point getOffset() const;
	Widget* getView() const { return m_view; }
	Point getContentSize() const { return m_client->getSize(); }
	/// Scrolls just enough for a content point to be in view
	void ensureVisible(const Point& point);
	void refresh();
	/// The content is at least as large as the view
	void setFullSize(bool full);
	void setAlwaysShowScrollbars(bool always);
	Scrollbar* getVerticalScrollbar() const { return m_vertical; }
	Scrollbar* getHorizontalScrollbar() const { return m_horizontal; }

	/// Content of at least the view's size when full-size; scroll bars shown as needed
	void resizeContent(int w, int h);
	protected:
	void onScroll(Scrollbar* bar, int value);
	void onScroll();

	bool m_alwaysShow;
	bool m_fullSize;
	Scrollbar* m_vertical;
	Scrollbar* m_horizontal;
	Widget* m_view;
};

}
