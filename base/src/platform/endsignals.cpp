#include "platform.h"
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace base {
namespace platform {

namespace {
enum { NONE, PENDING, ENDING };
// Only these are touched by the handlers
volatile sig_atomic_t state = NONE;
volatile sig_atomic_t caught = 0;

const int ENDS[] = { SIGTERM, SIGINT, SIGHUP };
struct sigaction previous[3], previousAlarm;
bool installed = false;

// Async-signal-safe: write(2) and nothing that allocates or locks
void say(const char* line) {
	ssize_t unused = write(STDOUT_FILENO, line, strlen(line));
	(void)unused;
}

// Ends the program by the caught signal with its default action
void endNow(int sig) {
	signal(sig, SIG_DFL);
	raise(sig);
}

void onEndSignal(int sig) {
	if(state == NONE) {
		caught = sig;
		state = PENDING;
		alarm(ENDING_SECONDS);
	}
	else if(state == PENDING) {
		// The main loop did not come round to the first one: nothing can be saved from here
		say("Error: A second signal before the program could end; it ends now, unsaved changes are lost\n");
		endNow(sig);
	}
}

void onAlarm(int) {
	if(state == NONE) return;
	say("Error: The program did not end within its time after the signal; it ends now\n");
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

int endSignal() { return caught; }

void endingBySignal() {
	if(state != NONE) state = ENDING;
}

}
}
