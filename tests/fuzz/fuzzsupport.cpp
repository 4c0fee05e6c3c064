/*
 * Gives the fuzz targets their process set-up and per-input helpers. The silenced output and the
 * window last for the whole process, while the input file is rewritten on each call.
 */
#include "fuzzsupport.h"
#include <base/game.h>
#include <base/window.h>
#include <base/script/variable.h>
#include "platform/sdlwindow.h"
#include <cstdio>
#include "../offscreengl.h"
#include <cstdlib>
#include <unistd.h>

extern "C" {
// Leaks inside system libraries (GL driver, SDL) are not ours
const char* __lsan_default_options() { return "suppressions='" LSAN_SUPPRESSIONS "'"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

namespace fuzz {

void quiet() {
	if(!getenv("FUZZ_VERBOSE")) (void)!freopen("/dev/null", "w", stdout);
}

std::string text(const uint8_t* data, size_t size) {
	// Going through c_str() cuts at the first NUL: the bytes a, 0, b become "a".
	return std::string((const char*)data, size).c_str();
}

const char* file(const uint8_t* data, size_t size, const char* extension) {
	static std::string path;
	// The first call fixes the name, so a later call's extension has no effect.
	if(path.empty()) {
		const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		path = std::string(shm) + "/sailfuzz-" + std::to_string(getpid()) + extension;
		atexit([] { unlink(path.c_str()); });
	}
	FILE* f = fopen(path.c_str(), "wb");
	if(f) {
		fwrite(data, 1, size, f);
		fclose(f);
	}
	return path.c_str();
}

void openGL() {
	static bool open = false;
	if(open) return;
	open = true;
	useOffscreenGL();
	new base::Game(new base::SDLWindow(64, 64, false, 32, 24, 0));
	if(!base::Game::getWindow()->isCreated()) {
		fprintf(stderr, "No OpenGL context for the fuzz target\n");
		abort();
	}
}

void releaseScriptValues(script::Variable& root) {
	// The root lets go first, so that cycles it alone kept reachable can be collected.
	root = script::Variable();
	script::Variable::collectCycles();
}

}
