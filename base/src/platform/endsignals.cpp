// The signals that end a program (SIGTERM, SIGINT, SIGHUP) are caught here so that the main loop can
// write what the person has not saved before it ends. The handler only notes the signal; the loop
// acts on it at its next step. Repeats while it does so are the same request: a closing terminal
// sends its hangup twice within microseconds. A watchdog ends a loop that has not ended within
// ENDING_SECONDS, writing first the copies of unsaved work kept ready for it (readycopies.cpp), and
// once the loop is over the program ends as the signal would have ended it.
// SIGPIPE, which would end it at the first line written to a pipe nobody reads any more, is ignored.
#include "platform.h"
#include "outputcapture.h"
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace base {
namespace platform {

namespace {
enum { NONE, PENDING, ENDING };
// Only these are touched by the handlers
volatile sig_atomic_t state = NONE;
volatile sig_atomic_t caught = 0;
volatile sig_atomic_t endingSeconds = ENDING_SECONDS;

const int ENDS[] = { SIGTERM, SIGINT, SIGHUP };
struct sigaction previous[3], previousAlarm;
bool installed = false;

// Async-signal-safe: poll(2), write(2) and nothing that allocates or locks. Past the capture of
// standard output, whose thread would not pass the line on before the end. An output without room
// now (a pager not scrolled, a terminal stopped) is not waited for: the line is dropped.
void say(const char* line) {
	pollfd out = { uncapturedOutput(), POLLOUT, 0 };
	if(poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) return;
	ssize_t unused = write(out.fd, line, strlen(line));
	(void)unused;
}

// Ends the program by the caught signal with its default action. From a handler, whose mask holds
// the signal back, it ends the program as the handler returns.
void endNow(int sig) {
	signal(sig, SIG_DFL);
	raise(sig);
}

void onEndSignal(int sig) {
	// Any later one, the same or another, waits for the loop: ending at once would lose the edits
	// the loop is about to save, and the watchdog ends a loop that does not come round
	if(state != NONE) return;
	caught = sig;
	state = PENDING;
	alarm((unsigned)endingSeconds);
}

void onAlarm(int) {
	if(state == NONE) return;
	say("Error: The program did not end within its time after the signal; it ends now\n");
	writeReadyCopies();
	endNow(caught);
}
}

void catchEndSignals() {
	if(installed) return;
	installed = true;
	state = NONE;
	caught = 0;
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	// The handlers never run inside one another
	sigemptyset(&action.sa_mask);
	for(int sig: ENDS) sigaddset(&action.sa_mask, sig);
	sigaddset(&action.sa_mask, SIGALRM);
	// Interrupted calls restart: the main loop sees the flag at its next step
	action.sa_flags = SA_RESTART;
	action.sa_handler = onEndSignal;
	for(int i = 0; i < 3; ++i) {
		// One ignored when the program started stays so (nohup, a background job's SIGINT)
		sigaction(ENDS[i], nullptr, &previous[i]);
		if(previous[i].sa_handler != SIG_IGN) sigaction(ENDS[i], &action, nullptr);
	}
	action.sa_handler = onAlarm;
	sigaction(SIGALRM, &action, &previousAlarm);
}

void releaseEndSignals() {
	if(!installed) return;
	installed = false;
	alarm(0);
	sigaction(SIGALRM, &previousAlarm, nullptr);
	for(int i = 0; i < 3; ++i) sigaction(ENDS[i], &previous[i], nullptr);
}

void ignoreClosedOutput() {
	// Left alone when ignored already or handled by its own handler
	struct sigaction now;
	if(sigaction(SIGPIPE, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

int endSignal() { return caught; }

void setEndingSecondsForTest(unsigned seconds) { endingSeconds = seconds ? (sig_atomic_t)seconds : (sig_atomic_t)ENDING_SECONDS; }

const volatile sig_atomic_t* endSignalFlag() { return &caught; }

const char* endSignalName(int sig) {
	return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "a signal";
}

void endingBySignal() {
	if(state != NONE) state = ENDING;
}

void endBySignal(int sig) {
	if(!sig) return;
	// What was printed is passed on: nothing runs after this that would
	endOutputCapture();
	fflush(nullptr);
	sigset_t only;
	sigemptyset(&only);
	sigaddset(&only, sig);
	sigprocmask(SIG_UNBLOCK, &only, nullptr);
	endNow(sig);
	// A signal whose default is not to end (none of ours) still ends with the status a shell gives it
	_exit(128 + sig);
}

}
}
