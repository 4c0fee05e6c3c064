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

/// SIGTERM, SIGINT and SIGHUP are caught until releaseEndSignals: the handler only notes the first one
/// for the main loop (endSignal) and arms a watchdog. A second one before the loop acts on the first,
/// or a loop that has not finished within ENDING_SECONDS of it, ends the program at once by that
/// signal, as it would have ended uncaught. Signals that follow endingBySignal are ignored, and so
/// stays a signal that was ignored before (nohup, a background job's SIGINT).
void catchEndSignals();
/// The handlers that were there before catchEndSignals, and no watchdog
void releaseEndSignals();
/// The end signal caught, 0 while there is none
int endSignal();
/// The main loop acts on the caught signal: it ends, and later signals wait for it
void endingBySignal();
/// How long the loop may take to end after a signal
const unsigned ENDING_SECONDS = 10;

}
}
