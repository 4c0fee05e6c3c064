/*
 * Turns raw device readings into axis values, a button mask and a hat direction. Polling feeds
 * each reading through one state setter, so states set directly follow the same path. Raw values
 * are stored as they come; range and dead zone apply when an axis is read.
 */
#include <base/joystick.h>
#include "platform/joystickdevice.h"
#include <cstring>
#include <cstdio>

namespace base {

Joystick::Joystick(int axes, int buttons)
	: m_index(-1), m_axisCount(axes > MAX_AXES ? MAX_AXES : axes), m_buttonCount(buttons), m_ranges(nullptr), m_deadZone(0.1f),
	  m_values(nullptr), m_buttons(0), m_changed(0), m_deviceID(-1) {
	m_name[0] = 0;
	// Both arrays stay null without axes; the loops and checks against m_axisCount keep them from
	// being read.
	if(m_axisCount <= 0) {
		m_axisCount = 0;
		return;
	}
	m_ranges = new int[m_axisCount * 2];
	m_values = new int[m_axisCount];
	for(int i = 0; i < m_axisCount; ++i) {
		m_ranges[i * 2] = -100;
		m_ranges[i * 2 + 1] = 100;
		m_values[i] = 0;
	}
}

Joystick::~Joystick() {
	delete[] m_ranges;
	delete[] m_values;
}

void Joystick::setName(const char* name) {
	// (gcc's sanitised build takes strncpy's cut for a fault)
	snprintf(m_name, sizeof(m_name), "%s", name ? name : "");
}

bool Joystick::update() {
	platform::JoystickPosition p;
	if(m_deviceID < 0 || !platform::getJoystickPosition(m_deviceID, p)) {
		// Nothing was read, so nothing changed
		m_changed = 0;
		return false;
	}
	setState(p.axes, p.axisFlags, p.buttons, p.hat);
	return true;
}

void Joystick::setState(const int* axes, unsigned axisFlags, unsigned buttons, int hatAngle) {
	for(int i = 0; i < m_axisCount; ++i) {
		// An axis whose flag bit is clear keeps its last value.
		if(axisFlags >> i & 1) m_values[i] = axes[i];
	}
	// Must precede the store to m_buttons: going from 0101 to 0110 gives 0011, presses and
	// releases alike.
	m_changed = m_buttons ^ buttons;
	m_buttons = buttons;
	m_hat = hatDirection(hatAngle);
}

Point Joystick::hatDirection(int angle) {
	// Angles are in hundredths of a degree, clockwise from up: 4500 gives (1, 1). Outside 0 to
	// 36000 the hat counts as centred.
	if(angle < 0 || angle > 36000) return Point(0, 0);
	angle %= 36000;
	int x = angle == 0 || angle == 18000 ? 0 : angle < 18000 ? 1 : -1;
	int y = angle == 9000 || angle == 27000 ? 0 : angle > 9000 && angle < 27000 ? -1 : 1;
	return Point(x, y);
}

float Joystick::getAxis(int i) const {
	if(i < 0 || i >= m_axisCount) return 0;
	int min = m_ranges[i * 2], max = m_ranges[i * 2 + 1], v = m_values[i];
	int half = (max - min) / 2;
	int live = (int)(half - m_deadZone * half);
	// An empty range or a dead zone of the whole range has no live band to divide by
	if(live <= 0) return 0;
	// Measuring from the dead zone's edge avoids a jump there: with range -100 to 100 and dead
	// zone 0.1, live is 90, so 55 gives 45 / 90 = 0.5.
	if(v > max - live) return (float)(v - (max - live)) / live;
	if(v < min + live) return (float)(v - (min + live)) / live;
	return 0;
}

void Joystick::getAxisRanges(int n, int* out) const {
	if(n > m_axisCount) n = m_axisCount;
	for(int i = 0; i < n * 2; ++i) out[i] = m_ranges[i];
}

void Joystick::setAxisRanges(int n, const int* in) {
	if(n > m_axisCount) n = m_axisCount;
	for(int i = 0; i < n * 2; ++i) m_ranges[i] = in[i];
}

}
