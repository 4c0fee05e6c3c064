// Process set-up shared by every test, so the binary behaves the same under ctest, ./test.sh or by hand.
#include <dlfcn.h>
#include <stdlib.h>

extern "C" {
// Leaks inside system libraries (GL driver, SDL, fontconfig) are not ours
const char* __lsan_default_suppressions() {
	return "leak:libGL\nleak:libGLX\nleak:libEGL\nleak:libglapi\nleak:libgallium\nleak:libLLVM\nleak:swrast_dri\n"
		"leak:kms_swrast_dri\nleak:libSDL2\nleak:libfontconfig\nleak:libdbus\nleak:libX11\nleak:libxcb\nleak:libdrm\nleak:libexpat\n"
		// The loader's blocks of libraries opened at run time, reachable only from thread-local storage
		"leak:elf/dl-\n"
		// The C library's blocks for thread-specific keys past the first 32, held in thread-local storage
		// (not scanned, see below); this code makes no such keys, the libraries it loads do, enough of
		// them when one process runs every test
		"leak:pthread_setspecific\n";
}
// Scanning thread-local storage can crash the leak checker once GL drivers have added dynamic TLS
// blocks; none of our code keeps heap pointers in thread-locals
const char* __lsan_default_options() { return "use_tls=0"; }
// Freed memory is held back from reuse in a smaller quarantine than the sanitizer's 256 MB, as in the
// games (e2e/display.sh): a use after free is still caught for many megabytes of later allocations,
// and the kernel's work for fresh pages was a fifth of each test process's time
const char* __asan_default_options() { return "quarantine_size_mb=64"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

namespace {
struct TestEnvironment {
	TestEnvironment() {
		// OpenGL tests render offscreen through Mesa's software renderer; no display needed
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		// Rasterise on the calling thread: driver worker threads dying at exit can crash the leak checker
		setenv("LP_NUM_THREADS", "0", 0);
		// Keep the driver loaded: when it unloads itself at exit, leak reports inside it lose their
		// module names and cannot be told from ours
		const char* names[] = {
			"libEGL_mesa.so.0", "libGLX_mesa.so.0",
			"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
		};
		for(const char* n : names) dlopen(n, RTLD_LAZY | RTLD_NODELETE);
	}
} environment;
}
