#pragma once
// What the benchmarks share: the one offscreen OpenGL context (Mesa's software renderer) and the
// quick mode. Cases run in any order (bench.sh interleaves them), so whatever a case changes in
// shared state it puts back before it returns.

#include <base/game.h>
#include "platform/sdlwindow.h"
#include <cstdint>
#include <cstdlib>

/// The one GL context of the process, made on first use. The engine keeps one game and one window,
/// so every case that draws or loads GL objects uses this one; its window has the game's size, for
/// the case that plays the game, while the others set their own viewports.
inline base::Game* benchGLContext() {
	static base::Game* game = [] {
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("LP_NUM_THREADS", "0", 0);
		return new base::Game(new base::SDLWindow(948, 533, false, 32, 24, 0));
	}();
	return game;
}

/// True when the binary was started with --quick (see benchmain.cpp): each case runs on a small
/// workload, to show that every case runs in any order; its figures mean nothing
bool benchQuick();

/// The size a case works on: as registered, or at most `quick` in quick mode
inline int64_t benchSize(int64_t registered, int64_t quick) {
	return benchQuick() && registered > quick ? quick : registered;
}
