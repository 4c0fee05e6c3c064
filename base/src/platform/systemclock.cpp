/*
 * Supplies monotonic time in fixed-rate ticks, sleeping and OpenGL entry point lookup as platform
 * functions, and wraps the timing ones in a single shared Clock object.
 */
#include <base/clock.h>
#include "platform.h"
#include <SDL.h>
#include <time.h>
#include <errno.h>

namespace base {
namespace platform {

// 10 MHz keeps a frame's tick count far from the 32-bit wrap while staying finer than a microsecond
static const int64_t FREQUENCY = 10000000;

int64_t counter() {
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	// One tick is 100 ns, so 2 s and 350 ns gives 20000003.
	return (int64_t)t.tv_sec * FREQUENCY + t.tv_nsec / (1000000000 / FREQUENCY);
}

int64_t counterFrequency() { return FREQUENCY; }

void sleepMilliseconds(unsigned ms) {
	timespec t { (time_t)(ms / 1000), (long)(ms % 1000) * 1000000L };
	// nanosleep writes the time left back into t, so a signal resumes the sleep rather than
	// shortening it.
	while(nanosleep(&t, &t) == -1 && errno == EINTR) {}
}

void* getGLProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

}

class SystemClock : public Clock {
	public:
	int64_t counter() override { return platform::counter(); }
	int64_t frequency() override { return platform::counterFrequency(); }
	void sleep(unsigned milliseconds) override { platform::sleepMilliseconds(milliseconds); }
};

Clock* Clock::system() {
	static SystemClock clock;
	return &clock;
}

}
