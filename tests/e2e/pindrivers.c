/* Preloaded into the game under the leak checker: keeps the GL driver modules loaded to the end,
   so their own leaks carry module names that the suppressions match. */
#include "../offscreengl.h"

__attribute__((constructor)) static void pinDrivers(void) { pinGLDrivers(); }
