#pragma once

#include <base/point.h>
#include <base/rect.h>
#include <base/gui/parse.h>

namespace gui {

class Widget;

/// Arranges the children of a widget and reports the size the arrangement wants.
/// Shared between widgets by reference count.
class Layout {
	public:
	/// Margin and spacing are held to the pixel range
	Layout(int margin = 0, int spacing = 0) : m_margin(clampPixels(margin)), m_spacing(clampPixels(spacing)), m_references(0) {}
	virtual ~Layout() {}
	virtual int getType() const = 0;
	virtual const char* getTypeName() const = 0;
	virtual void apply(Widget* widget) = 0;
	virtual Point getMinimumSize(Widget* widget) const = 0;

	int getMargin() const { return m_margin; }
	int getSpacing() const { return m_spacing; }
	void setMargin(int margin) { m_margin = clampPixels(margin); }
	void setSpacing(int spacing) { m_spacing = clampPixels(spacing); }

	void addReference() { ++m_references; }
	/// Deletes the layout when the last reference goes; safe on null
	static void release(Layout* layout);
	int getReferenceCount() const { return m_references; }

	/// Positions the child in a cell by its anchor; stretched axes take the cell's extent
	static void placeInCell(Widget* child, const Rect& cell);

	protected:
	int m_margin;
	int m_spacing;
	int m_references;
};

#define LAYOUT_TYPE(Class, Id) \
	public: \
	enum { TYPE = Id }; \
	static const char* staticName() { return #Class; } \
	int getType() const override { return TYPE; } \
	const char* getTypeName() const override { return staticName(); } \
	void apply(Widget* widget) override; \
	Point getMinimumSize(Widget* widget) const override;

class HorizontalLayout : public Layout {
	LAYOUT_TYPE(HorizontalLayout, 0)
	HorizontalLayout(int margin = 0, int spacing = 0) : Layout(margin, spacing) {}
};

class VerticalLayout : public Layout {
	LAYOUT_TYPE(VerticalLayout, 1)
	VerticalLayout(int margin = 0, int spacing = 0) : Layout(margin, spacing) {}
};

/// Rows of children that wrap at the widget's width
class FlowLayout : public Layout {
	LAYOUT_TYPE(FlowLayout, 2)
	FlowLayout(int margin = 0, int spacing = 0) : Layout(margin, spacing) {}
};

/// Cells of the largest child's size
class FixedGridLayout : public Layout {
	LAYOUT_TYPE(FixedGridLayout, 3)
	FixedGridLayout(int margin = 0, int spacing = 0) : Layout(margin, spacing) {}
};

/// Columns and rows sized to their widest and tallest children
class DynamicGridLayout : public Layout {
	LAYOUT_TYPE(DynamicGridLayout, 4)
	DynamicGridLayout(int margin = 0, int spacing = 0) : Layout(margin, spacing) {}
};

#undef LAYOUT_TYPE

}
