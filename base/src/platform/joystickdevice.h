#pragma once
// Joystick devices by id, 0 to joystickDeviceCount() - 1; the engine's Joystick reads them through this.

namespace base {
namespace platform {

struct JoystickCaps {
	char name[32];
	int axes;       // at most 6
	int buttons;    // at most 32
	int ranges[6][2];
};

struct JoystickPosition {
	int axes[6];
	unsigned axisFlags; // bit i: axes[i] holds a reading
	unsigned buttons;
	int hat;            // hundredths of a degree clockwise from up, 65535 centred
};

int joystickDeviceCount();
bool getJoystickCaps(int id, JoystickCaps& caps);
/// Reads the device now; false when it is gone or cannot be read
bool getJoystickPosition(int id, JoystickPosition& position);

}
}
