/*
 * Shows a gradient as a colour strip with a line at each key and a diamond on the selected one,
 * and edits the keys with the mouse. The markers are child widgets: child 0 is the diamond and
 * child k + 1 the line of key k, an order that layout, colouring and mouse picking rely on. Moving
 * a key swaps it past its neighbours to keep the times in order, so a drag can change its index. A
 * drag leaves the shown range alone until the left button is released, which keeps the scale still
 * under the mouse.
 */
#include "editor/gradientbox.h"
#include <base/math.h>
#include <base/gui/image.h>
#include <base/gui/renderer.h>
#include <base/gui/root.h>
#include <cstdlib>

namespace editor {

GradientBox::GradientBox(const Rect& rect, gui::Skin* skin)
	: Widget(rect, skin), m_editable(false), m_selected(0), m_dragKey(0), m_rangeMin(0), m_rangeMax(1) {}

// Green counts double in a sum that reaches 1020: yellow gives 765 and gets black, pure green
// gives 510 and gets white. Alpha is ignored.
unsigned GradientBox::contrastColour(unsigned c) {
	unsigned r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
	return 2 * g + r + b >= 512 ? 0xff000000u : 0xffffffffu;
}

int GradientBox::timeToPixel(float time) const {
	if(m_gradient.empty() || m_rangeMin == m_rangeMax) return 0;
	int width = m_rect.width;
	int c = (int)((time - m_rangeMin) / (m_rangeMax - m_rangeMin) * width);
	// In a box 200 wide showing 0 to 1, time 0.25 is pixel 50; time 1 would be 200, just outside,
	// and becomes 199.
	return c == width ? width - 1 : c;
}

float GradientBox::pixelToTime(int x) const {
	if(m_rect.width <= 0) return m_rangeMin;
	// Not clamped: with 200 pixels for 0 to 1, x = -20 gives -0.1, so a drag past the edge can
	// extend the range.
	return (float)x / m_rect.width * (m_rangeMax - m_rangeMin) + m_rangeMin;
}

void GradientBox::updateRange() {
	float low, high;
	if(m_gradient.size() < 2) {
		// A lone key at 1.5 gives 0 to 1.5.
		float t = m_gradient.empty() ? 0.f : m_gradient[0].time;
		low = t < 0 ? t : 0;
		high = t > 1 ? t : 1;
	}
	else {
		low = m_gradient[0].time;
		high = m_gradient[m_gradient.size() - 1].time;
	}
	if(low == m_rangeMin && high == m_rangeMax) return;
	m_rangeMin = low;
	m_rangeMax = high;
	updateLayout();
	if(eventRangeChanged) eventRangeChanged(low, high);
}

void GradientBox::rebuildMarkers() {
	if(getWidgetCount() == m_gradient.size() + 1) return;
	pauseLayout();
	deleteChildren();
	gui::Image* diamond = new gui::Image(Rect(0, 0, 4, 4), nullptr);
	diamond->setImage(0);
	diamond->setAngle(PI / 4);
	diamond->setTangible(0);
	add(diamond);
	for(int k = 0; k < m_gradient.size(); ++k) {
		gui::Image* line = new gui::Image(Rect(0, 0, 1, m_rect.height), nullptr);
		line->setImage(0);
		line->setTangible(0);
		line->setColour(contrastColour(m_gradient[k].value));
		add(line);
	}
	resumeLayout(true);
}

void GradientBox::updateLayout() {
	if(getWidgetCount() == 0) return;
	int h = m_rect.height;
	Widget* diamond = getWidget(0u);
	// A selection may outlive its key (an emptied gradient): only a key that exists is read
	if(hasSelectedKey()) {
		// At height 20 the diamond is 6 wide and starts at 17, centred on the bottom edge.
		int e = (int)(0.3f * h);
		int p = timeToPixel(m_gradient[m_selected].time);
		diamond->setRect(p - e / 2, h - e / 2, e, e);
		if(Widget* line = getWidget((unsigned)m_selected + 1)) diamond->setColour(line->getColour());
		diamond->setVisible(true);
	}
	else diamond->setVisible(false);
	for(int k = 0; k < m_gradient.size() && k + 1 < getWidgetCount(); ++k)
		getWidget((unsigned)k + 1)->setRect(timeToPixel(m_gradient[k].time), 0, 1, h);
}

void GradientBox::selectKey(int index) {
	m_selected = index;
	updateLayout();
}

int GradientBox::setKeyTime(int index, float time) {
	if(index < 0 || index >= m_gradient.size()) return index;
	m_gradient.at(index).time = time;
	// Only one of the two loops moves the key, as its neighbours are in order. With keys at 0, 0.5
	// and 1, moving the first to 0.7 swaps once and returns 1.
	while(index > 0 && m_gradient[index].time < m_gradient[index - 1].time) {
		m_gradient.swap(index, index - 1);
		--index;
	}
	while(index + 1 < m_gradient.size() && m_gradient[index].time > m_gradient[index + 1].time) {
		m_gradient.swap(index, index + 1);
		++index;
	}
	// The marker lines follow their keys' colours
	for(int k = 0; k < m_gradient.size() && k + 1 < getWidgetCount(); ++k)
		getWidget((unsigned)k + 1)->setColour(contrastColour(m_gradient[k].value));
	updateLayout();
	return index;
}

void GradientBox::setKeyColour(int index, unsigned colour) {
	if(index < 0 || index >= m_gradient.size()) return;
	m_gradient.at(index).value = colour;
	unsigned contrast = contrastColour(colour);
	if(Widget* line = getWidget((unsigned)index + 1)) line->setColour(contrast);
	if(index == m_selected && getWidgetCount()) getWidget(0u)->setColour(contrast);
}

void GradientBox::draw() {
	if(!isVisible() || m_rect.width <= 0 || m_rect.height <= 0) return;
	gui::Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(!renderer) return;
	int x = m_rect.x, y = m_rect.y, w = m_rect.width, h = m_rect.height;
	int n = m_gradient.size();
	if(n >= 2) {
		// A key dragged beyond the shown range lies outside the box until release, hence the clip.
		renderer->pushClip(m_rect);
		for(int i = 1; i < n; ++i) {
			int x0 = x + timeToPixel(m_gradient[i - 1].time), x1 = x + timeToPixel(m_gradient[i].time);
			renderer->drawImage(0, Rect(x0, y, x1 - x0, h), m_gradient[i - 1].value, m_gradient[i].value, false);
		}
		int p = timeToPixel(m_gradient[0].time), q = timeToPixel(m_gradient[n - 1].time);
		if(p > 0) renderer->drawRect(Rect(x, y, p, h), m_gradient[0].value);
		if(q < w) renderer->drawRect(Rect(x + q, y, w - q, h), m_gradient[n - 1].value);
		renderer->popClip();
	}
	else renderer->drawRect(m_rect, m_gradient.getColour(0));
	drawChildren();
}

void GradientBox::onMouseButton(const Point& local, int pressed, int released) {
	Widget::onMouseButton(local, pressed, released);
	if(!m_editable) return;
	if(m_dragKey >= 0 && released == 1) updateRange();
	m_dragKey = -1;
	int key = -1;
	for(int i = 0; i < getWidgetCount(); ++i) {
		// The diamond gives -1, and where lines lie close together the later key wins.
		if(std::abs(local.x - getWidget((unsigned)i)->getPosition().x) <= 5) key = i - 1;
	}
	if(key >= m_gradient.size()) key = -1;
	if(key < 0 && pressed == 1) {
		float time = pixelToTime(local.x);
		// The new key takes the colour the gradient already has at that time, so adding it brings
		// in no new colour.
		int index = m_gradient.add(time, m_gradient.getColour(time));
		m_dragKey = m_selected = index;
		rebuildMarkers();
		updateLayout();
		if(eventKeySelected) eventKeySelected(this, index);
		if(eventKeyChanged) eventKeyChanged(this, index);
	}
	else if(key >= 0 && (pressed & 4)) {
		bool wasSelected = key == m_selected;
		m_gradient.remove(key);
		// Keys after the removed one move down by one. Removing the selected key selects the one
		// before it, or none (-1) for key 0.
		if(m_selected >= key) --m_selected;
		rebuildMarkers();
		updateLayout();
		if(wasSelected && eventKeySelected) eventKeySelected(this, m_selected);
		if(eventKeyChanged) eventKeyChanged(this, m_selected);
		m_dragKey = -1;
	}
	else if(key >= 0 && pressed == 1) {
		m_dragKey = m_selected = key;
		updateLayout();
		if(eventKeySelected) eventKeySelected(this, key);
	}
}

void GradientBox::onMouseMove(const Point& previous, const Point& current, int buttons) {
	Widget::onMouseMove(previous, current, buttons);
	// A new box starts with key 0 as the drag key, which an empty gradient does not have
	if(!m_editable || m_dragKey < 0 || m_dragKey >= m_gradient.size() || buttons != 1) return;
	m_dragKey = m_selected = setKeyTime(m_dragKey, pixelToTime(current.x));
	if(eventKeyChanged) eventKeyChanged(this, m_dragKey);
}

}
