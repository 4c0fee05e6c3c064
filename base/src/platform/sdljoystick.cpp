/*
 * Reads joysticks through SDL and fills caller-supplied structures with their limits and current
 * state. Both queries reach a stick through one lookup, which starts the subsystem on demand,
 * drops the handle of an unplugged stick and reopens its slot if SDL lists a device there. The
 * open handles sit in one static vector indexed by joystick id.
 */
#include "joystickdevice.h"
#include "sdlsubsystem.h"
#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace base {
namespace platform {

static std::vector<SDL_Joystick*> handles;

// A failed start leaves the flag false, so a later call tries again; after a success no further
// reference is taken.
static bool initialiseJoysticks() {
	static bool initialised = false;
	if(initialised) return true;
	// Read the sticks whether or not the window has focus
	SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
	// Our own reference on the subsystem keeps the open handles valid whoever else quits it
	initialised = startSubsystem(SDL_INIT_JOYSTICK, "Joystick");
	return initialised;
}

/// The open device of an id, opened on first use
static SDL_Joystick* device(int id) {
	if(id < 0 || !initialiseJoysticks()) return nullptr;
	if((size_t)id >= handles.size()) handles.resize(id + 1, nullptr);
	if(handles[id] && !SDL_JoystickGetAttached(handles[id])) {
		// Unplugged: the id may now name another device, as ids are slots
		SDL_JoystickClose(handles[id]);
		handles[id] = nullptr;
	}
	// A failed open leaves null in the slot, and the next call for this id tries again.
	if(!handles[id] && id < SDL_NumJoysticks()) handles[id] = SDL_JoystickOpen(id);
	return handles[id];
}

int joystickDeviceCount() {
	if(!initialiseJoysticks()) return 0;
	int n = SDL_NumJoysticks();
	return n > 0 ? n : 0;
}

bool getJoystickCaps(int id, JoystickCaps& caps) {
	SDL_Joystick* joystick = device(id);
	if(!joystick) return false;
	memset(&caps, 0, sizeof(caps));
	const char* name = SDL_JoystickName(joystick);
	// The memset above leaves the last byte zero, so a name cut short here still ends properly.
	strncpy(caps.name, name ? name : "", sizeof(caps.name) - 1);
	int axes = SDL_JoystickNumAxes(joystick), buttons = SDL_JoystickNumButtons(joystick);
	// The ranges hold 6 axes, so a stick with 8 reports 6; a negative error count becomes 0.
	caps.axes = axes < 0 ? 0 : axes > 6 ? 6 : axes;
	caps.buttons = buttons < 0 ? 0 : buttons > 32 ? 32 : buttons;
	for(int i = 0; i < 6; ++i) {
		caps.ranges[i][0] = -32768;
		caps.ranges[i][1] = 32767;
	}
	return true;
}

// Hundredths of a degree clockwise from up, so right-down is 135 degrees or 13500. A centred hat
// gives 65535.
static int hatAngle(Uint8 hat) {
	switch(hat) {
	case SDL_HAT_UP: return 0;
	case SDL_HAT_RIGHTUP: return 4500;
	case SDL_HAT_RIGHT: return 9000;
	case SDL_HAT_RIGHTDOWN: return 13500;
	case SDL_HAT_DOWN: return 18000;
	case SDL_HAT_LEFTDOWN: return 22500;
	case SDL_HAT_LEFT: return 27000;
	case SDL_HAT_LEFTUP: return 31500;
	default: return 65535;
	}
}

bool getJoystickPosition(int id, JoystickPosition& position) {
	SDL_Joystick* joystick = device(id);
	if(!joystick) return false;
	SDL_JoystickUpdate();
	// The update may be what notices an unplugged stick, so this is asked again before the
	// caller's structure is touched.
	if(!SDL_JoystickGetAttached(joystick)) return false;
	memset(&position, 0, sizeof(position));
	int axes = SDL_JoystickNumAxes(joystick);
	for(int i = 0; i < axes && i < 6; ++i) {
		position.axes[i] = SDL_JoystickGetAxis(joystick, i);
		// Tells a missing axis from one resting at 0.
		position.axisFlags |= 1u << i;
	}
	int buttons = SDL_JoystickNumButtons(joystick);
	for(int i = 0; i < buttons && i < 32; ++i) {
		if(SDL_JoystickGetButton(joystick, i)) position.buttons |= 1u << i;
	}
	position.hat = SDL_JoystickNumHats(joystick) > 0 ? hatAngle(SDL_JoystickGetHat(joystick, 0)) : 65535;
	return true;
}

}
}
