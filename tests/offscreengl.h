/* Shared by the unit tests, the fuzz targets and the library preloaded into the game under the leak
 * checker (C and C++ alike). */
#pragma once
#include <dlfcn.h>
#include <stdlib.h>

/* Keeps the GL driver modules loaded to the end: when one unloads itself at exit, leak reports inside
 * it lose their module names, and the suppressions (lsan.supp) cannot tell them from ours. */
static inline void pinGLDrivers(void) {
	static const char* const names[] = {
		"libEGL_mesa.so.0", "libGLX_mesa.so.0",
		"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
	};
	for(unsigned i = 0; i < sizeof(names) / sizeof(names[0]); ++i) dlopen(names[i], RTLD_LAZY | RTLD_NODELETE);
}

/* OpenGL without a display, through Mesa's software renderer, which rasterises on the calling thread:
 * driver worker threads dying at exit can crash the leak checker. Settings already made stay. */
static inline void useOffscreenGL(void) {
	setenv("SDL_VIDEODRIVER", "offscreen", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	setenv("LP_NUM_THREADS", "0", 0);
	pinGLDrivers();
}
