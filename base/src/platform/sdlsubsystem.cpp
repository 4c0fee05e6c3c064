#include "sdlsubsystem.h"
#include <SDL.h>
#include <cstdio>

namespace base {
namespace platform {

bool startSubsystem(uint32_t subsystems, const char* name) {
	// Read when a subsystem with events starts, so before each one
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if(SDL_InitSubSystem(subsystems) == 0) return true;
	printf("Error: %s initialisation failed [%s]\n", name, SDL_GetError());
	return false;
}

}
}
