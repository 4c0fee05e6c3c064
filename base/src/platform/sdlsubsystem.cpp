#include "sdlsubsystem.h"
#include <base/print.h>
#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace base {
namespace platform {

bool startSubsystem(uint32_t subsystems, const char* name) {
	// Read when a subsystem with events starts, so before each one
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if(SDL_InitSubSystem(subsystems) == 0) return true;
	base::print("Error: %s initialisation failed [%s]\n", base::Plain(name), base::Plain(SDL_GetError()));
	return false;
}

bool noDisplay() {
	// A driver named (SDL_VIDEODRIVER, or the hint) is the person's choice, shown or not
	const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
	if(asked && *asked) return false;
	// Else SDL falls back to these when no display opens: the game would run on where no one sees it
	const char* driver = SDL_GetCurrentVideoDriver();
	static const char* const unseen[] = { "offscreen", "dummy", "evdev" };
	for(const char* name : unseen) {
		if(driver && strcmp(driver, name) == 0) return true;
	}
	return false;
}

}
}
