// Keeps the GL driver's libraries loaded for the whole test process: when the driver unloads itself
// at exit, leak reports inside it lose their module names and cannot be told from ours.
#include <dlfcn.h>

namespace {
struct PinDriver {
	PinDriver() {
		const char* names[] = {
			"libEGL_mesa.so.0", "libGLX_mesa.so.0",
			"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
		};
		for(const char* n : names) dlopen(n, RTLD_LAZY | RTLD_NODELETE);
	}
} pinDriver;
}
