#pragma once
// The engine's only doorway to SDL and the X server: nothing outside platform/ includes either. The
// system's clock, threads, signals and folder listings are reached here too; files themselves are
// opened, written and renamed with POSIX calls where they are used (file.cpp, filereplacer.cpp,
// path.cpp, the editor's writers).

#include <csignal>
#include <cstddef>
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
/// for the main loop (endSignal) and arms a watchdog. Later ones, the same signal repeated (a closing
/// terminal sends its hangup twice) or another, are the same request and wait for the loop. A loop that
/// has not finished within ENDING_SECONDS of the first ends the program by that signal, as it would
/// have ended uncaught, after writing the copies kept ready (within ENDING_COPY_SECONDS). A signal that
/// was ignored before stays so (nohup, a background job's SIGINT). The path from a signal to the end is
/// mapped at the top of endsignals.cpp.
/// While they are caught, so are SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT (an uncaught exception
/// too, through std::terminate), on a stack of their own for the thread that caught them: the handler
/// says that the program crashed, writes the copies kept ready as the watchdog does, in
/// ENDING_COPY_SECONDS at most, and the program ends as the crash ends it (its status, its core dump).
/// A second crash meanwhile ends it at once. One ignored before stays so.
void catchEndSignals();
/// The handlers that were there before catchEndSignals, and no watchdog; one that has come due already
/// is ending the program and keeps them. After a signal taken the program is ending by it: all stays,
/// for endBySignal, so that a repeat meanwhile (a terminal's second hangup) still waits and the limit
/// still holds.
void releaseEndSignals();
/// For a program that goes on after a signal taken (a test): the handlers that were there before, no
/// watchdog, and no signal noted
void goOnAfterEndSignal();
/// The end signal caught, 0 while there is none
int endSignal();
/// Where the handler notes it: work that runs long reads it to give way to the end at once
const volatile sig_atomic_t* endSignalFlag();
/// How long until the watchdog ends the program, in milliseconds; -1 while it is not armed
int64_t watchdogDueInMs();
/// The end signal's name as a person knows it ("SIGTERM"), or "a signal" for any other
const char* endSignalName(int sig);
/// The main loop acts on the caught signal: it ends, and later signals wait for it
void endingBySignal();
/// Ends the program as the signal given ends one uncaught (its default action: a shell sees 128 + its
/// number), without exit handlers; returns at once for 0. What it does first (the end of the output's
/// capture) keeps to the limit counted from the signal: the watchdog is armed again for what is left.
void endBySignal(int sig);
/// How long the program may take to end after a signal
const unsigned ENDING_SECONDS = 10;
/// How long the watchdog's copies may take to write, at most, before it ends the program without the
/// rest (a disk or network mount that does not answer)
const unsigned ENDING_COPY_SECONDS = 5;
/// For tests: the watchdog's time and its copies' from the next signal on (0 puts back ENDING_SECONDS,
/// ENDING_COPY_SECONDS)
void setEndingSecondsForTest(unsigned seconds, unsigned copySeconds = 0);

/// A copy of unsaved work kept ready for the watchdog, which writes it itself before it ends a loop
/// that did not come round. Its name is the first free one of stem + suffix, then suffix + ".2" up to
/// ".99", tried in each place in turn as the loop's copy is (a place whose folder cannot take it
/// leads to the next, whose folders are made). All is made printable beforehand: the handler only
/// puts the parts together.
struct ReadyCopy {
	struct Place {
		const char* folder;	// synced once the copy is in it; "" for the working folder, else ending in '/'
		const char* stem[3];	// folder and name, cut for a tail of the suffix alone, of ".2"-".9", of ".10"-".99"
		const char* shown[3];	// the same, printable
		/// The start of a hidden name in the folder the copy is written under before it takes its own: the
		/// writer's process id and ".ready" end it
		const char* temporary;
	};
	Place places[2];
	int placeCount;
	const char* suffix;
	const void* data;
	size_t size;
	unsigned mode;
	const char* said;	// printed before the copy's printable name, which ends the line
	const char* failed;	// the whole line printed when no place took it
};
/// Keeps the copy ready under its key (replacing one kept so), or drops what is kept under it. From the
/// main thread only; the watchdog reads them from any thread (see readycopies.cpp)
void setReadyCopy(const char* key, const ReadyCopy& copy);
void dropReadyCopy(const char* key);
/// The bytes kept ready under the key, null when there are none (size set otherwise); main thread
const void* readyCopyData(const char* key, size_t& size);
/// The key of the i-th copy kept ready, null past the last; main thread
const char* readyCopyKey(size_t i);
/// Writes the copies kept ready and says where, with async-signal-safe calls only. Once: what follows
/// is the end of the program. Called again on another thread meanwhile, it waits for that end; on the
/// same thread (a fault in the writing), it returns at once.
void writeReadyCopies();
/// Whether any copy is kept ready; from any thread, a handler's too
bool anyReadyCopy();

/// An output whose reader is gone (a pager quit, the tee behind it ended by the same Ctrl+C) never
/// ends the program: SIGPIPE is ignored from here on, unless something handles it already, and writes
/// there fail and are dropped. The console, which captures standard output, still shows every line.
void ignoreClosedOutput();

/// Once the connection to the X display is lost (the server ended: a log-out, a remote display
/// dropped), the program says so, calls save (which must not touch the display) and ends at once with
/// 1. No exit handler or destructor runs: each would wait on the dead connection.
void whenDisplayLost(void (*save)());

}
}
