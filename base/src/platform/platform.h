#pragma once
// The engine's only doorway to the operating system and SDL; nothing outside platform/ includes SDL.

#include <cstdint>

namespace base {
namespace platform {

/// Address of an OpenGL entry point of the current context (null only when the lookup itself fails).
void* getGLProcAddress(const char* name);

/// Monotonic counter in ticks of counterFrequency() per second.
int64_t counter();
int64_t counterFrequency();

/// Sleeps the calling thread for about the given number of milliseconds.
void sleepMilliseconds(unsigned ms);

}
}
