// The end of a program by a signal, from the signal to the end. Three files take part: this one, the
// copies kept ready (readycopies.cpp) and the capture of standard output (outputcapture.cpp).
//
// 1. SIGTERM, SIGINT or SIGHUP comes. onEndSignal notes it in a flag (endSignal, endSignalFlag, which
//    a console line reads to stop at once), notes its time and arms the watchdog: a SIGALRM due
//    ENDING_SECONDS after the signal. Later end signals are the same request and change nothing.
// 2. The main loop comes round (Game::checkEndSignal): it says "Ending on ...", writes the recovery
//    copies itself and leaves its state. Game::run's releaseEndSignals keeps the handlers and the
//    watchdog: a terminal's second hangup before the end waits as the others did.
// 3. main calls endBySignal: the watchdog is armed again for what is left of the limit, counted from
//    the signal however long the loop took; the capture passes held text on until a second before
//    it is due, at most OUTPUT_END_MS, and counts the rest in one line; then the program ends by the
//    signal (its default action: a shell sees 128 + its number).
// Or the loop does not come round in time (a hung driver, a long load, its own copies written to a
// disk that does not answer), or the end after it runs late: onAlarm says so, writes the copies kept
// ready for it with async-signal-safe calls, and ends by the signal. It runs on the watchdog's own
// thread, which only waits for it: a main thread the kernel holds in a call would hold a caught
// SIGALRM with it. Where that thread or its timer cannot be made, the watchdog is alarm(2). A disk
// that does not answer cannot keep the watchdog itself: before writing, the signal is given its
// default action again and a timer sends it ENDING_COPY_SECONDS later, ending the program even in a
// write the kernel does not interrupt for a caught signal. Game::run returning keeps the thread, which
// holds nothing and is used again by the next install; a child forked meanwhile makes its own.
//
// A crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT: std::terminate aborts) while the end signals are
// caught: onCrash runs on a stack of its own (a stack overflow leaves none), gives every crash signal
// its default action at once (a second fault in it, or another thread's, ends the program there),
// says so, writes the copies kept ready as the watchdog does, bounded the same way by a timer that
// sends the crash's own signal, and ends as the crash would have ended the program: a signal sent is
// raised again, and a fault returns to the instruction, which faults again into what handled it
// before (the default's status and core dump, or a sanitiser's report).
//
// SIGPIPE, which would end the program at the first line written to a pipe nobody reads any more,
// is ignored.
#include "platform.h"
#include "outputcapture.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace base {
namespace platform {

namespace {
enum { NONE, PENDING, ENDING };
// Only these are touched by the handlers
volatile sig_atomic_t state = NONE;
volatile sig_atomic_t caught = 0;
volatile sig_atomic_t endingSeconds = ENDING_SECONDS;
volatile sig_atomic_t copySeconds = ENDING_COPY_SECONDS;
// When the first signal came, in milliseconds of the monotonic clock; 0 before
std::atomic<int64_t> signalledAt(0);
static_assert(std::atomic<int64_t>::is_always_lock_free, "");

const int ENDS[] = { SIGTERM, SIGINT, SIGHUP };
struct sigaction previous[3], previousAlarm;
bool installed = false;
// One per end signal, each sending its own: made where making them is safe, armed by the watchdog.
// A child forked meanwhile has none of its parent's: it makes its own.
timer_t cutTimers[3];
bool cutTimerMade[3] = { false, false, false };
pid_t cutTimersOf = 0;
// The watchdog's own thread, which blocks every signal but SIGALRM and only waits, and a timer that
// sends SIGALRM to it alone: a caught SIGALRM sent to the process may go to the main thread while the
// kernel holds it in a call (a write or an fsync to a disk that does not answer), and its handler
// would wait with it. One per process, made at the first install and kept: installs after it reuse
// them, and a child forked meanwhile makes its own. Without them the watchdog is alarm(2).
timer_t watchdogTimer;
bool watchdogTimerMade = false;
pid_t watchdogOf = 0;
sem_t watchdogStarted;
volatile pid_t watchdogThread = 0;

// The crash signals' handlers, what was there before and the timers that bound their copies; the stack
// they run on, for the thread that caught them
const int CRASHES[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
struct sigaction crashPrevious[5];
bool crashHandled[5] = { false, false, false, false, false };
timer_t crashTimers[5];
bool crashTimerMade[5] = { false, false, false, false, false };
pid_t crashTimersOf = 0;
std::atomic<bool> crashing(false);
static_assert(std::atomic<bool>::is_always_lock_free, "");
alignas(64) char crashStack[1 << 18];
stack_t previousStack;
bool crashStackSet = false;

int64_t nowMs() {
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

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

// Async-signal-safe: timer_settime(2), getpid(2) and setitimer(2). Due in ms milliseconds. A child
// forked with the handlers in place, which has not made its own timer, takes the alarm.
void armWatchdog(int64_t ms) {
	if(watchdogTimerMade && watchdogOf == getpid()) {
		itimerspec due;
		memset(&due, 0, sizeof(due));
		due.it_value.tv_sec = (time_t)(ms / 1000);
		due.it_value.tv_nsec = (long)(ms % 1000 * 1000000);
		if(timer_settime(watchdogTimer, 0, &due, nullptr) == 0) return;
	}
	itimerval due;
	memset(&due, 0, sizeof(due));
	due.it_value.tv_sec = (time_t)(ms / 1000);
	due.it_value.tv_usec = (suseconds_t)(ms % 1000 * 1000);
	setitimer(ITIMER_REAL, &due, nullptr);
}

void onEndSignal(int sig) {
	// Any later one, the same or another, waits for the loop: ending at once would lose the edits
	// the loop is about to save, and the watchdog ends a loop that does not come round
	if(state != NONE) return;
	caught = sig;
	signalledAt = nowMs();
	state = PENDING;
	armWatchdog((int64_t)endingSeconds * 1000);
}

// From here the signal ends the program whenever it comes, and a timer sends it once the copies have
// had their time. Its default action ends every thread, also one the kernel holds in a write to a
// disk that does not answer, where a caught signal would wait with it.
void cutAfterCopySeconds(int sig) {
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	sigemptyset(&action.sa_mask);
	// A repeat waiting already is let go (ignoring a signal discards it): it would end the program
	// before the copies
	action.sa_handler = SIG_IGN;
	sigaction(sig, &action, nullptr);
	action.sa_handler = SIG_DFL;
	sigaction(sig, &action, nullptr);
	itimerspec due;
	memset(&due, 0, sizeof(due));
	due.it_value.tv_sec = copySeconds;
	bool armed = false;
	// A forked child has none of its parent's timers: their ids may name timers of its own
	for(int i = 0; i < 3 && cutTimersOf == getpid(); ++i) {
		if(ENDS[i] == sig && cutTimerMade[i]) armed = timer_settime(cutTimers[i], 0, &due, nullptr) == 0;
	}
	sigset_t only;
	sigemptyset(&only);
	sigaddset(&only, sig);
	if(!armed) {
		// Bounded all the same, though the status is then the alarm's
		sigaction(SIGALRM, &action, nullptr);
		armWatchdog((int64_t)copySeconds * 1000);
		sigaddset(&only, SIGALRM);
	}
	// This thread's mask holds it back while the handler runs; a single thread would never take it
	pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

void onAlarm(int) {
	if(state == NONE) return;
	const int sig = caught;
	say("Error: The program did not end within its time after the signal; it ends now\n");
	cutAfterCopySeconds(sig);
	writeReadyCopies();
	endNow(sig);
}

const char* crashName(int sig) {
	switch(sig) {
	case SIGSEGV: return "SIGSEGV";
	case SIGBUS: return "SIGBUS";
	case SIGILL: return "SIGILL";
	case SIGFPE: return "SIGFPE";
	default: return "SIGABRT";
	}
}

void onCrash(int sig, siginfo_t* info, void*) {
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	sigemptyset(&action.sa_mask);
	action.sa_handler = SIG_DFL;
	sigset_t crashes;
	sigemptyset(&crashes);
	for(int s: CRASHES) {
		sigaction(s, &action, nullptr);
		sigaddset(&crashes, s);
	}
	pthread_sigmask(SIG_UNBLOCK, &crashes, nullptr);
	// Another thread's crash meanwhile ends the program as it stands
	if(crashing.exchange(true)) {
		raise(sig);
		return;
	}
	const bool sent = info && info->si_code <= 0;
	const bool kept = anyReadyCopy();
	char line[160] = "Error: The program crashed (";
	size_t at = strlen(line);
	const char* name = crashName(sig);
	const char* rest = kept ? "); the unsaved changes are written to recovery copies before it ends\n" : ")\n";
	memcpy(line + at, name, strlen(name));
	at += strlen(name);
	memcpy(line + at, rest, strlen(rest) + 1);
	say(line);
	if(kept) {
		// The copies have their time, and the crash's own signal ends the program after it
		itimerspec due;
		memset(&due, 0, sizeof(due));
		due.it_value.tv_sec = copySeconds;
		int i = 0;
		while(CRASHES[i] != sig) ++i;
		bool armed = crashTimersOf == getpid() && crashTimerMade[i] && timer_settime(crashTimers[i], 0, &due, nullptr) == 0;
		if(!armed) {
			// Bounded all the same, though the status is then the alarm's
			sigaction(SIGALRM, &action, nullptr);
			armWatchdog((int64_t)copySeconds * 1000);
			sigset_t alarmOnly;
			sigemptyset(&alarmOnly);
			sigaddset(&alarmOnly, SIGALRM);
			pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
		}
		writeReadyCopies();
		if(armed) {
			memset(&due, 0, sizeof(due));
			timer_settime(crashTimers[i], 0, &due, nullptr);
		}
	}
	if(sent) {
		raise(sig);
		_exit(128 + sig);
	}
	// The fault comes again as this returns, and meets what handled it before
	for(int i = 0; i < 5; ++i) {
		if(CRASHES[i] == sig && crashHandled[i]) sigaction(sig, &crashPrevious[i], nullptr);
	}
}

// Takes SIGALRM and nothing else sent to the process. What its own writes raise stays as it would be on
// any thread: a file size limit ends the program as it writes the copies, a fault ends it.
void* watch(void*) {
	sigset_t waits;
	sigfillset(&waits);
	for(int sig: { SIGALRM, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP }) sigdelset(&waits, sig);
	pthread_sigmask(SIG_SETMASK, &waits, nullptr);
	watchdogThread = (pid_t)syscall(SYS_gettid);
	sem_post(&watchdogStarted);
	for(;;) pause();
	return nullptr;
}

// The watchdog's thread and its timer, once in each process
void startWatchdog() {
	if(watchdogOf == getpid()) return;
	watchdogOf = getpid();
	watchdogTimerMade = false;
	watchdogThread = 0;
	if(sem_init(&watchdogStarted, 0, 0) != 0) return;
	// Started with every signal blocked: none reaches it before it waits for its own
	sigset_t all, before;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &before);
	pthread_attr_t attributes;
	pthread_t thread;
	bool started = pthread_attr_init(&attributes) == 0;
	if(started) {
		pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
		started = pthread_create(&thread, &attributes, watch, nullptr) == 0;
		pthread_attr_destroy(&attributes);
	}
	pthread_sigmask(SIG_SETMASK, &before, nullptr);
	if(started) {
		pthread_setname_np(thread, "watchdog");
		while(sem_wait(&watchdogStarted) != 0 && errno == EINTR) {}
	}
	if(started && watchdogThread) {
		sigevent event;
		memset(&event, 0, sizeof(event));
		event.sigev_notify = SIGEV_THREAD_ID;
		event.sigev_signo = SIGALRM;
		event.sigev_notify_thread_id = watchdogThread;
		watchdogTimerMade = timer_create(CLOCK_MONOTONIC, &event, &watchdogTimer) == 0;
	}
	sem_destroy(&watchdogStarted);
}

// A timer that sends the signal to the process when armed; false when it cannot be made
bool makeSignalTimer(int sig, timer_t& timer) {
	sigevent event;
	memset(&event, 0, sizeof(event));
	event.sigev_notify = SIGEV_SIGNAL;
	event.sigev_signo = sig;
	return timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
}

// The crash signals' handlers, on a stack of their own for this thread. One ignored before stays so.
void catchCrashes() {
	if(crashTimersOf != getpid()) {
		for(int i = 0; i < 5; ++i) crashTimerMade[i] = makeSignalTimer(CRASHES[i], crashTimers[i]);
		crashTimersOf = getpid();
	}
	crashing = false;
	stack_t own;
	memset(&own, 0, sizeof(own));
	own.ss_sp = crashStack;
	own.ss_size = sizeof(crashStack);
	crashStackSet = sigaltstack(&own, &previousStack) == 0;
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	sigemptyset(&action.sa_mask);
	for(int sig: ENDS) sigaddset(&action.sa_mask, sig);
	sigaddset(&action.sa_mask, SIGALRM);
	action.sa_flags = SA_SIGINFO | SA_ONSTACK;
	action.sa_sigaction = onCrash;
	for(int i = 0; i < 5; ++i) {
		crashHandled[i] = sigaction(CRASHES[i], nullptr, &crashPrevious[i]) == 0 && crashPrevious[i].sa_handler != SIG_IGN;
		if(crashHandled[i]) crashHandled[i] = sigaction(CRASHES[i], &action, nullptr) == 0;
	}
}

void releaseCrashes() {
	for(int i = 0; i < 5; ++i) {
		if(crashHandled[i]) sigaction(CRASHES[i], &crashPrevious[i], nullptr);
		crashHandled[i] = false;
	}
	// Given back only where it is still ours: a stack in use stays
	stack_t now;
	if(crashStackSet && sigaltstack(nullptr, &now) == 0 && now.ss_sp == crashStack && !(now.ss_flags & SS_ONSTACK))
		sigaltstack(&previousStack, nullptr);
	crashStackSet = false;
}

// The handlers, which hold one another back, and the timers the watchdog may arm
void install() {
	startWatchdog();
	catchCrashes();
	installed = true;
	struct sigaction action;
	memset(&action, 0, sizeof(action));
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
		if(cutTimersOf != getpid()) cutTimerMade[i] = makeSignalTimer(ENDS[i], cutTimers[i]);
	}
	cutTimersOf = getpid();
	action.sa_handler = onAlarm;
	sigaction(SIGALRM, &action, &previousAlarm);
}

void release() {
	if(!installed) return;
	// A watchdog that came due meanwhile is ending the program on its thread, or about to: the
	// handlers stay as it set them, or the signal it sends would meet one put back
	if(watchdogTimerMade && watchdogOf == getpid()) {
		itimerspec none, left;
		memset(&none, 0, sizeof(none));
		if(timer_settime(watchdogTimer, 0, &none, &left) == 0 && state != NONE && !left.it_value.tv_sec && !left.it_value.tv_nsec) return;
	}
	else alarm(0);
	installed = false;
	sigaction(SIGALRM, &previousAlarm, nullptr);
	for(int i = 0; i < 3; ++i) sigaction(ENDS[i], &previous[i], nullptr);
	releaseCrashes();
}
}

void catchEndSignals() {
	// Kept from a signal taken before by a caller that went on: given back first
	if(installed) release();
	if(installed) return;
	state = NONE;
	caught = 0;
	signalledAt = 0;
	install();
}

void releaseEndSignals() {
	// Ending by a signal taken: all stays for endBySignal, so a repeat meanwhile waits as before
	if(state != NONE) return;
	release();
}

void goOnAfterEndSignal() {
	release();
	state = NONE;
	caught = 0;
	signalledAt = 0;
}

void ignoreClosedOutput() {
	// Left alone when ignored already or handled by its own handler
	struct sigaction now;
	if(sigaction(SIGPIPE, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

int endSignal() { return caught; }

void setEndingSecondsForTest(unsigned seconds, unsigned copy) {
	endingSeconds = seconds ? (sig_atomic_t)seconds : (sig_atomic_t)ENDING_SECONDS;
	copySeconds = copy ? (sig_atomic_t)copy : (sig_atomic_t)ENDING_COPY_SECONDS;
}

const volatile sig_atomic_t* endSignalFlag() { return &caught; }

int64_t watchdogDueInMs() {
	if(watchdogTimerMade && watchdogOf == getpid()) {
		itimerspec left;
		if(timer_gettime(watchdogTimer, &left) != 0 || (!left.it_value.tv_sec && !left.it_value.tv_nsec)) return -1;
		return (int64_t)left.it_value.tv_sec * 1000 + left.it_value.tv_nsec / 1000000;
	}
	itimerval left;
	if(getitimer(ITIMER_REAL, &left) != 0 || (!left.it_value.tv_sec && !left.it_value.tv_usec)) return -1;
	return (int64_t)left.it_value.tv_sec * 1000 + left.it_value.tv_usec / 1000;
}

const char* endSignalName(int sig) {
	return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "a signal";
}

void endingBySignal() {
	if(state != NONE) state = ENDING;
}

void endBySignal(int sig) {
	if(!sig) return;
	// The limit counts from the signal, whatever the loop took: the watchdog, which the loop's end
	// let go, watches what is left of it, and later signals wait for it again
	const int64_t at = signalledAt;
	const int64_t left = at ? at + (int64_t)endingSeconds * 1000 - nowMs() : (int64_t)endingSeconds * 1000;
	if(!installed) install();
	caught = sig;
	state = ENDING;
	armWatchdog(left > 0 ? left : 1);
	// What was printed is passed on: nothing runs after this that would. The capture stops a second
	// before the watchdog is due.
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
