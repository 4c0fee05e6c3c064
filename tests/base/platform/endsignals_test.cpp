#include "platform/platform.h"
#include <gtest/gtest.h>
#include <csignal>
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

// A second signal before the main loop came round to the first ends the program by that signal, as
// if it had not been caught
TEST(EndSignals, ASecondSignalBeforeTheLoopActsEndsAtOnce) {
	for(int sig: { SIGTERM, SIGINT, SIGHUP }) {
		fflush(stdout);
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if(child == 0) {
			signal(sig, SIG_DFL);
			catchEndSignals();
			raise(sig);
			raise(sig);
			_exit(0);
		}
		int status = 0;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": status " << status;
	}
}
