#include "platform/platform.h"
#include "inchild.h"
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace base::platform;

namespace {
bool handledElsewhere = false;
void elsewhere(int) { handledElsewhere = true; }
sighandler_t current(int sig) {
	struct sigaction now;
	sigaction(sig, nullptr, &now);
	return now.sa_handler;
}
}

TEST(EndSignals, TheFirstIsNotedTheWatchdogArmedAndTheOldHandlersComeBack) {
	sighandler_t term = signal(SIGTERM, elsewhere);
	sighandler_t hangup = signal(SIGHUP, SIG_IGN);
	catchEndSignals();
	EXPECT_EQ(endSignal(), 0);
	// One ignored before stays ignored
	EXPECT_EQ(current(SIGHUP), SIG_IGN);
	raise(SIGTERM);
	EXPECT_EQ(endSignal(), SIGTERM);
	EXPECT_FALSE(handledElsewhere);
	itimerval left;
	getitimer(ITIMER_REAL, &left);
	EXPECT_GT(left.it_value.tv_sec + left.it_value.tv_usec, 0) << "no watchdog armed";
	// Once the loop acts on it, more signals wait for the end
	endingBySignal();
	raise(SIGINT);
	raise(SIGTERM);
	EXPECT_EQ(endSignal(), SIGTERM);
	releaseEndSignals();
	getitimer(ITIMER_REAL, &left);
	EXPECT_EQ(left.it_value.tv_sec + left.it_value.tv_usec, 0) << "the watchdog outlived the loop";
	EXPECT_EQ(current(SIGTERM), elsewhere);
	EXPECT_EQ(current(SIGHUP), SIG_IGN);
	signal(SIGTERM, term);
	signal(SIGHUP, hangup);
}

// A closing terminal sends its hangup twice within microseconds, and a person may press Ctrl+C twice:
// a repeat, or another end signal, before the main loop acts on the first is the same request, so
// that the loop still saves the edits. Once it has, the program ends as the first signal ends one.
TEST(EndSignals, RepeatsBeforeTheLoopActsAreOneRequestAndTheEndIsTheSignals) {
	const struct { int first, then; } cases[] = { { SIGHUP, SIGHUP }, { SIGTERM, SIGTERM }, { SIGINT, SIGINT }, { SIGTERM, SIGHUP } };
	for(auto c: cases) {
		SCOPED_TRACE(testing::Message() << "signal " << c.first << " then " << c.then);
		std::string out;
		double seconds = 0;
		int status = inChild([c] {
			signal(c.first, SIG_DFL);
			catchEndSignals();
			raise(c.first);
			raise(c.then);
			raise(c.then);
			if(endSignal() != c.first) _exit(3);
			printf("acting on it\n");
			endingBySignal();
			raise(c.then);
			releaseEndSignals();
			endBySignal(endSignal());
			_exit(4);
		}, out, seconds);
		EXPECT_EQ(out, "acting on it\n");
		EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == c.first) << described(status);
	}
}

// The watchdog: a loop that never comes round to the signal is ended by it once its time is out,
// and not before
TEST(EndSignals, AStuckLoopIsEndedByTheSignalAfterItsTime) {
	std::string out;
	double seconds = 0;
	int status = inChild([] {
		signal(SIGTERM, SIG_DFL);
		catchEndSignals();
		raise(SIGTERM);
		for(;;) pause();
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status) << " after " << seconds << " s";
	EXPECT_EQ(out, "Error: The program did not end within its time after the signal; it ends now\n");
	EXPECT_GE(seconds, ENDING_SECONDS - 1.0) << "ended before its time";
}

// Its line goes to an output that may take nothing (a pager not scrolled, a terminal stopped by
// Ctrl+S): the watchdog ends the program all the same, the line dropped
TEST(EndSignals, TheWatchdogEndsTheProgramWhenItsOutputIsFull) {
	std::string out;
	double seconds = 0;
	int status = inChild([] {
		int ends[2];
		if(pipe(ends) != 0) _exit(3);
		fcntl(ends[1], F_SETFL, O_NONBLOCK);
		while(write(ends[1], "full ", 5) > 0) {}
		fcntl(ends[1], F_SETFL, 0);
		dup2(ends[1], STDOUT_FILENO);
		signal(SIGTERM, SIG_DFL);
		catchEndSignals();
		raise(SIGTERM);
		for(;;) pause();
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status) << " after " << seconds << " s";
}
