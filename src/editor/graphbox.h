#pragma once

#include <base/gui/widget.h>
#include <base/particle/graph.h>
#include <base/boundingbox.h>
#include <base/delegate.h>
#include <base/vec.h>

namespace editor {

/// A particle value graph drawn as a line through diamond markers, fitted into the box with a
/// margin. Editable, a left click adds a point and drags it, a click on a point selects and drags
/// it, and the right button removes it.
class GraphBox : public gui::Widget {
	WIDGET_TYPE(GraphBox, gui::Widget)
	public:
	Delegate<void(const BoundingBox2D&)> eventRangeChanged;
	Delegate<void(GraphBox*, int)> eventPointSelected;
	Delegate<void(GraphBox*, int)> eventChanged;

	GraphBox(const Rect& rect, gui::Skin* skin);

	void draw() override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;

	/// Takes a copy; call updateRange to show it
	void setGraph(const particle::Graph& graph) { m_graph = graph; }
	const particle::Graph& getGraph() const { return m_graph; }
	void setEditable(bool editable) { m_editable = editable; }
	bool isEditable() const { return m_editable; }
	int getSelectedPoint() const { return m_selected; }
	bool hasSelectedPoint() const { return m_selected >= 0 && m_selected < m_graph.size(); }
	void selectPoint(int index) { m_selected = index; }
	bool isDragging() const { return m_dragging; }
	/// min: time at the left, value at the top; max: time at the right, value at the bottom
	const BoundingBox2D& getRange() const { return m_range; }

	/// Fits the view to the points, time 0 to 1 and value 0 to 1 at least, 8 pixels inside each edge
	void updateRange();
	vec2 pixelToGraph(const Point& p) const;
	Point graphToPixel(const vec2& v) const;
	Point graphToPixel(float time, float value) const { return graphToPixel(vec2(time, value)); }
	/// The point nearest to p by Manhattan distance below the given one; -1 when none
	int findPoint(const Point& p, int distance) const;
	/// Sets the point and moves it past neighbours its new time overtakes; its new index
	int movePoint(int index, const vec2& point);

	private:
	particle::Graph m_graph;
	bool m_editable;
	BoundingBox2D m_range;
	int m_selected;
	bool m_dragging;
};

}
