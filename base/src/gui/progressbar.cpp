/*
 * Shows a value within a range by resizing one part of a widget along its track, across or down.
 * Initialising finds the part, reads the properties and measures the gaps the part leaves at both
 * ends of the track, which then bound its length. Changes of value, range or widget size all end
 * in setValue, which works out the part afresh from the stored fields.
 */
#include <base/gui/progressbar.h>
#include <cstdlib>
#include <cstring>

namespace gui {

ProgressBar::ProgressBar(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_min(0), m_max(1), m_value(1), m_startMargin(0), m_endMargin(0), m_orientation(0), m_bar(nullptr), m_measuredOrientation(-1) {
}

void ProgressBar::setValue(float value) {
	m_value = value;
	Widget* track = m_bar ? m_bar->getParent(true) : nullptr;
	if(!track) return;
	const int axis = m_orientation;
	const int length = axis ? track->getSize().y : track->getSize().x;
	const int available = length - m_startMargin - m_endMargin;
	// An empty range shows full from its value on rather than dividing by zero
	float fraction;
	if(m_max != m_min) fraction = (value - m_min) / (m_max - m_min);
	else fraction = value >= m_min ? 1.f : 0.f;
	// With a track of 100, margins of 2 and a range of 0 to 1, the value 0.25 gives 0.25 * 96 =
	// 24.
	int size = (int)(fraction * available);
	// The value is kept as given; the part never leaves its track
	if(size > available) size = available;
	if(size < 0) size = 0;
	Point position = m_bar->getPosition();
	int& along = axis ? position.y : position.x;
	// Each axis has four bits of the anchor, x in the lowest. 1 holds the part against the end
	// margin and 2 centres it; otherwise its position stays.
	switch(m_bar->getAnchor() >> (axis * 4) & 0xf) {
		case 1: along = length - m_endMargin - size; break;
		case 2: along = m_startMargin + (available - size) / 2; break;
	}
	m_bar->setPosition(position);
	if(axis) m_bar->setSize(m_bar->getSize().x, size);
	else m_bar->setSize(size, m_bar->getSize().y);
}

void ProgressBar::setRange(float min, float max) {
	m_min = min;
	m_max = max;
	setValue(m_value);
}

void ProgressBar::setSize(int w, int h) {
	Widget::setSize(w, h);
	setValue(m_value);
}

Widget* ProgressBar::setBarColour(unsigned rgb) {
	// The top byte of rgb is ignored: the part is made opaque.
	if(m_bar) m_bar->setColour((rgb & 0xffffff) | 0xff000000u);
	return m_bar;
}

void ProgressBar::copyData(const Widget* source) {
	const ProgressBar* bar = source->cast<ProgressBar>();
	if(!bar) return;
	m_min = bar->m_min;
	m_max = bar->m_max;
	m_value = bar->m_value;
	m_orientation = bar->m_orientation;
	m_startMargin = bar->m_startMargin;
	m_endMargin = bar->m_endMargin;
	m_measuredOrientation = bar->m_measuredOrientation;
}

void ProgressBar::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	m_bar = findTemplateWidget("_progress");
	if(const char* v = properties.value("orientation")) m_orientation = strcmp(v, "vertical") == 0 ? 1 : 0;
	if(const char* v = properties.value("min")) m_min = (float)atof(v);
	if(const char* v = properties.value("max")) m_max = (float)atof(v);
	if(const char* v = properties.value("value")) m_value = (float)atof(v);
	// A clone's part, and this bar's own on a second initialise, has been sized to a value already
	if(m_bar && m_bar->getParent(true) && m_measuredOrientation != m_orientation) {
		// Has to happen before setValue below resizes the part. A part at 2 with length 90 in a
		// track of 100 leaves margins of 2 and 8.
		m_measuredOrientation = m_orientation;
		const int axis = m_orientation;
		const Rect& part = m_bar->getRect();
		const Point& track = m_bar->getParent(true)->getSize();
		m_startMargin = axis ? part.y : part.x;
		m_endMargin = (axis ? track.y : track.x) - m_startMargin - (axis ? part.height : part.width);
	}
	if(const char* v = properties.value("barcolour")) setBarColour((unsigned)strtoul(v[0] == '#' ? v + 1 : v, nullptr, 16));
	setValue(m_value);
}

}
