/*
 * Draws a graph of value over time and lets the mouse edit it. The range maps graph values to
 * pixels local to the box, with the larger value in min.y so that it lands at the top;
 * pixelToGraph and graphToPixel are the two directions of that mapping. A left press finds or adds
 * a point and starts a drag, mouse moves go through movePoint, and the release refits the range.
 * Before updateRange has run the range has no size, and points land at pixel 0, 0.
 */
#include "editor/graphbox.h"
#include <base/math.h>
#include <base/gui/renderer.h>
#include <base/gui/root.h>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace editor {

namespace {
/// A pixel coordinate that stays an int, whatever view the range gives
int toPixel(float v) {
	// Written as a negation so that NaN ends here too: converting NaN or a float beyond the int
	// range is undefined.
	if(!(v > -1e6f)) return -1000000;
	if(v > 1e6f) return 1000000;
	return (int)v;
}
}

GraphBox::GraphBox(const Rect& rect, gui::Skin* skin)
	: Widget(rect, skin), m_editable(false), m_range(0, 0, 0, 0), m_selected(0), m_dragging(false) {}

vec2 GraphBox::pixelToGraph(const Point& p) const {
	vec2 size = m_range.max - m_range.min;
	float fx = m_rect.width > 0 ? (float)p.x / m_rect.width : 0.f;
	float fy = m_rect.height > 0 ? (float)p.y / m_rect.height : 0.f;
	return vec2(m_range.min.x + fx * size.x, m_range.min.y + fy * size.y);
}

Point GraphBox::graphToPixel(const vec2& v) const {
	vec2 size = m_range.max - m_range.min;
	float tx = size.x != 0 ? (v.x - m_range.min.x) / size.x : 0.f;
	float ty = size.y != 0 ? (v.y - m_range.min.y) / size.y : 0.f;
	return Point(toPixel(m_rect.width * tx), toPixel(m_rect.height * ty));
}

int GraphBox::findPoint(const Point& p, int distance) const {
	int best = -1, bestDistance = distance;
	for(int i = 0; i < m_graph.size(); ++i) {
		Point c = graphToPixel(m_graph[i].time, m_graph[i].value);
		int d = std::abs(c.x - p.x) + std::abs(c.y - p.y);
		// Strictly below, so a point exactly at the limit is no hit, and of two equally near
		// points the lower index wins.
		if(d < bestDistance) {
			best = i;
			bestDistance = d;
		}
	}
	return best;
}

int GraphBox::movePoint(int index, const vec2& point) {
	if(index < 0 || index >= m_graph.size()) return index;
	m_graph.at(index).time = point.x;
	m_graph.at(index).value = point.y;
	// Keeps the points sorted by time. With times 0, 0.5 and 1, setting point 0 to time 0.7 swaps
	// it once and gives index 1; equal times are not swapped.
	while(index > 0 && m_graph[index].time < m_graph[index - 1].time) {
		m_graph.swap(index, index - 1);
		--index;
	}
	while(index + 1 < m_graph.size() && m_graph[index].time > m_graph[index + 1].time) {
		m_graph.swap(index, index + 1);
		++index;
	}
	return index;
}

void GraphBox::updateRange() {
	BoundingBox2D old = m_range;
	if(m_graph.empty()) m_range.set(0, 1, 1, 0);
	else {
		m_range.set(0, 0, 1, 1);
		for(int i = 0; i < m_graph.size(); ++i) m_range.addPoint(vec2(m_graph[i].time, m_graph[i].value));
		std::swap(m_range.min.y, m_range.max.y);
	}
	// Measured before the range grows: a box 100 wide showing times 0 to 1 gives 0.08, so the view
	// becomes -0.08 to 1.08. The value size is negative after the flip, so the same two lines push
	// the top value up and the bottom one down.
	vec2 margin = pixelToGraph(Point(8, 8)) - pixelToGraph(Point(0, 0));
	m_range.min -= margin;
	m_range.max += margin;
	if(m_range != old && eventRangeChanged) eventRangeChanged(m_range);
}

void GraphBox::draw() {
	if(!isVisible() || m_rect.width <= 0 || m_rect.height <= 0) return;
	gui::Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(!renderer) return;
	int x = m_rect.x, y = m_rect.y, w = m_rect.width, h = m_rect.height;
	Point offset(x, y);
	Point o = graphToPixel(0, 0) + offset;
	if(m_rect.contains(o)) {
		renderer->drawImage(0, Rect(x, o.y, w, 1), 0.f, 0xffffffu, 0.4f);
		renderer->drawImage(0, Rect(o.x, y, 1, h), 0.f, 0xffffffu, 0.4f);
	}
	int n = m_graph.size();
	if(n == 1) {
		Point p = graphToPixel(0, m_graph[0].value) + offset;
		renderer->drawImage(0, Rect(x, p.y, w, 1), 0.f, 0xffffffu, 1.f);
	}
	for(int i = 1; i < n; ++i) {
		Point line[2] = {graphToPixel(m_graph[i - 1].time, m_graph[i - 1].value), graphToPixel(m_graph[i].time, m_graph[i].value)};
		renderer->drawLine(2, line, 1, offset, 0xffffffff);
	}
	for(int i = 0; i < n; ++i) {
		Point c = graphToPixel(m_graph[i].time, m_graph[i].value) + offset;
		renderer->drawImage(0, Rect(c.x - 3, c.y - 3, 6, 6), PI / 4, i == m_selected ? 0xffff00u : 0xffffffu, 1.f);
	}
}

void GraphBox::onMouseButton(const Point& local, int pressed, int released) {
	Widget::onMouseButton(local, pressed, released);
	if(!m_editable) return;
	// The range stays as it is during a drag, so the pixels keep their meaning under the pointer.
	// It is refitted before findPoint maps the points again.
	if(m_dragging && released == 1) updateRange();
	m_dragging = false;
	int hit = findPoint(local, 10);
	if(hit < 0 && pressed == 1) {
		vec2 p = pixelToGraph(local);
		m_selected = m_graph.add(p.x, p.y);
		if(eventPointSelected) eventPointSelected(this, m_selected);
		if(eventChanged) eventChanged(this, m_selected);
		m_dragging = true;
	}
	else if(hit >= 0 && pressed == 4) {
		bool wasSelected = hit == m_selected;
		m_graph.remove(hit);
		// Later points move down by one: with 3 selected, removing 1 leaves 2. Removing a selected
		// point 0 gives -1, no selection.
		if(m_selected >= hit) --m_selected;
		if(wasSelected && eventPointSelected) eventPointSelected(this, m_selected);
		if(eventChanged) eventChanged(this, m_selected);
	}
	else if(hit >= 0 && pressed == 1) {
		m_selected = hit;
		m_dragging = true;
		if(eventPointSelected) eventPointSelected(this, m_selected);
	}
}

void GraphBox::onMouseMove(const Point& previous, const Point& current, int buttons) {
	Widget::onMouseMove(previous, current, buttons);
	if(!m_dragging || !hasSelectedPoint()) return;
	m_selected = movePoint(m_selected, pixelToGraph(current));
	if(eventChanged) eventChanged(this, m_selected);
}

}
