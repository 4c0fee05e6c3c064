#pragma once

#include <base/point.h>

namespace base {

class Input;

/// One game controller: up to six axes, a button mask with per-poll change detection and a hat.
class Joystick {
	public:
	static constexpr int MAX_AXES = 6;

	Joystick(int axes, int buttons);
	Joystick(const Joystick&) = delete;
	Joystick& operator=(const Joystick&) = delete;
	virtual ~Joystick();
	/// Nothing to do for a plain device; subclasses may hook it
	virtual void calibrate() {}
	/// Polls the device; false when it could not be read, leaving the previous values
	virtual bool update();

	bool isButtonDown(int b) const { return b >= 0 && b < 32 && (m_buttons >> b & 1); }
	bool isButtonPressed(int b) const { return b >= 0 && b < 32 && ((m_buttons & m_changed) >> b & 1); }
	bool isButtonReleased(int b) const { return b >= 0 && b < 32 && ((~m_buttons & m_changed) >> b & 1); }
	/// Axis position in -1..1 with the dead band around the centre reading 0
	float getAxis(int i) const;
	int getRawAxis(int i) const { return i >= 0 && i < m_axisCount ? m_values[i] : 0; }
	/// Hat direction: x +1 right, y +1 up; (0, 0) when centred
	const Point& getHat() const { return m_hat; }
	void setDeadZone(float fraction) { m_deadZone = fraction; }
	float getDeadZone() const { return m_deadZone; }
	/// Copy min(n, axis count) pairs of min, max
	void getAxisRanges(int n, int* out) const;
	void setAxisRanges(int n, const int* in);

	int getIndex() const { return m_index; }
	const char* getName() const { return m_name; }
	void setName(const char* name);
	int getAxisCount() const { return m_axisCount; }
	int getButtonCount() const { return m_buttonCount; }
	int getDeviceID() const { return m_deviceID; }
	void setDeviceID(int id) { m_deviceID = id; }

	/// Hat direction of an angle in hundredths of a degree clockwise from up; above 36000 is centred
	static Point hatDirection(int angle);

	protected:
	friend class Input;
	/// Takes one reading: axes named in the axis flags, then buttons and hat
	void setState(const int* axes, unsigned axisFlags, unsigned buttons, int hatAngle);

	int m_index;
	char m_name[32];
	int m_axisCount;
	int m_buttonCount;
	int* m_ranges;
	float m_deadZone;
	int* m_values;
	unsigned m_buttons;
	unsigned m_changed;
	Point m_hat;
	int m_deviceID;
};

}
