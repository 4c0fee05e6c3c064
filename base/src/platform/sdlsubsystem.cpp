#include "sdlsubsystem.h"
#include <base/print.h>
#include <SDL.h>
#include <cstdio>

namespace base {
namespace platform {

bool startSubsystem(uint32_t subsystems, const char* name) {
	// Read when a subsystem with events starts, so before each one
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if(SDL_InitSubSystem(subsystems) == 0) return true;
	base::print("Error: %s initialisation failed [%s]\n", base::Plain(name), base::Plain(SDL_GetError()));
	return false;
}

}
}
