/* Preloaded into the game under the leak checker: keeps the GL driver modules loaded to the end,
   so their own leaks carry module names that the suppressions match. */
#include <dlfcn.h>

__attribute__((constructor)) static void pinDrivers(void) {
	const char* names[] = {
		"libEGL_mesa.so.0", "libGLX_mesa.so.0",
		"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
	};
	for(unsigned i = 0; i < sizeof(names) / sizeof(names[0]); ++i) dlopen(names[i], RTLD_LAZY | RTLD_NODELETE);
}
