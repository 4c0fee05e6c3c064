/*
 * Keeps an integer value inside a range and shows it as a block sliding along a track. The wheel,
 * the end buttons, block drags and callers go through setValue, which clamps, moves the block and
 * raises eventChanged when the value really changes. The block and buttons are optional template
 * parts looked up in initialise.
 */
#include <base/gui/scrollbar.h>
#include <base/gui/button.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace gui {

Scrollbar::Scrollbar(const Rect& rect, Skin* skin, int min, int max)
	: Widget(rect, skin), m_orientation(1), m_min(min), m_max(std::max(min, max)), m_value(min), m_step(1), m_grab(0, 0), m_block(nullptr) {
}

int Scrollbar::blockLength() const {
	return m_block ? (m_orientation ? m_block->getSize().y : m_block->getSize().x) : 0;
}

void Scrollbar::setValue(int value) {
	value = value < m_min ? m_min : std::min(value, m_max);
	// Stopping on an unchanged value also ends the loop when an eventChanged handler sets the same
	// value again, as Scrollpane does.
	if(value == m_value) return;
	m_value = value;
	placeBlock();
	if(eventChanged) eventChanged(this, value);
}

void Scrollbar::setRange(int min, int max, int step) {
	m_min = min;
	m_step = step;
	m_max = std::max(min, max);
	// Clamps the current value to the new limits: 80 becomes 50 when the maximum drops to 50, and
	// listeners are told.
	setValue(m_value);
}

void Scrollbar::placeBlock() {
	if(!m_block) return;
	if(m_min >= m_max) {
		m_block->setPosition(0, 0);
		return;
	}
	const long long free = trackLength() - blockLength();
	// With range 0 to 100, a track of 200 and a block of 50, value 50 lands at 50 * 150 / 100 =
	// 75. The product is formed in 64 bits because it can exceed an int.
	const int along = (int)((long long)(m_value - m_min) * free / ((long long)m_max - m_min));
	if(m_orientation) m_block->setPosition(0, along);
	else m_block->setPosition(along, 0);
}

void Scrollbar::setBlockSize(float fraction) {
	if(!m_block) return;
	const int track = trackLength();
	int length = (int)std::lround(track * fraction);
	// The cap comes last, so a track shorter than 16 gets a block of its own length, not a longer
	// one.
	length = std::min(std::max(length, 16), track);
	if(m_orientation) m_block->setSize(m_block->getSize().x, length);
	else m_block->setSize(length, m_block->getSize().y);
	placeBlock();
}

void Scrollbar::setSize(int w, int h) {
	Widget::setSize(w, h);
	placeBlock();
}

void Scrollbar::onMouseButton(const Point& local, int pressed, int released) {
	Widget::onMouseButton(local, pressed, released);
}

bool Scrollbar::onMouseWheel(int delta) {
	setValue(m_value - delta * m_step);
	return true;
}

void Scrollbar::onDecrease(Widget*, const Point&, int) {
	setValue(m_value - m_step);
}

void Scrollbar::onIncrease(Widget*, const Point&, int) {
	setValue(m_value + m_step);
}

void Scrollbar::onBlockPress(Widget*, const Point& p, int) {
	if(m_min < m_max) m_grab = p;
}

void Scrollbar::onBlockDrag(Widget*, const Point& p, int buttons) {
	// A negative grab marks that no drag is running, until a press on the block stores a new grab
	// point.
	if(!buttons || m_grab.x < 0 || !m_block) {
		m_grab.x = -1;
		return;
	}
	const int axis = m_orientation;
	const int position = (axis ? m_block->getPosition().y + p.y - m_grab.y : m_block->getPosition().x + p.x - m_grab.x);
	const int free = trackLength() - blockLength();
	if(free == 0) return;
	// Reverses placeBlock: with range 0 to 100 and 150 free, position 75 gives 50. Positions
	// beyond the track give values out of range, which setValue clamps.
	setValue((int)(m_min + (long long)(m_max - m_min) * position / free));
}

void Scrollbar::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* v = properties.value("min")) m_min = atoi(v);
	if(const char* v = properties.value("max")) m_max = atoi(v);
	if(m_max < m_min) m_max = m_min;
	if(const char* v = properties.value("orientation")) {
		if(strcmp(v, "horizontal") == 0) m_orientation = 0;
	}
	m_block = findTemplateWidget("_block");
	// Forced through a change so that the block is placed
	const int value = atoi(properties.value("value", "0"));
	m_value = value - 1;
	// The limits must be read before this call, which clamps against them.
	setValue(value);
	if(Button* dec = getTemplateWidget<Button>("_dec")) dec->eventMouseDown.bind(this, &Scrollbar::onDecrease);
	if(Button* inc = getTemplateWidget<Button>("_inc")) inc->eventMouseDown.bind(this, &Scrollbar::onIncrease);
	if(m_block) {
		m_block->eventMouseDown.bind(this, &Scrollbar::onBlockPress);
		m_block->eventMouseMove.bind(this, &Scrollbar::onBlockDrag);
	}
}

// m_block is not copied because it belongs to the source; initialise finds this bar's own.
void Scrollbar::copyData(const Widget* source) {
	if(const Scrollbar* bar = source->cast<Scrollbar>()) {
		m_min = bar->m_min;
		m_max = bar->m_max;
		m_value = bar->m_value;
		m_orientation = bar->m_orientation;
		m_step = bar->m_step;
	}
}

}
