#pragma once
// The one offscreen OpenGL context (Mesa's software renderer) that GUI benchmarks share

#include <base/game.h>
#include "platform/sdlwindow.h"
#include <cstdlib>

inline base::Game* benchGLContext() {
	static base::Game* game = [] {
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("LP_NUM_THREADS", "0", 0);
		return new base::Game(new base::SDLWindow(64, 64, false, 32, 24, 0));
	}();
	return game;
}
