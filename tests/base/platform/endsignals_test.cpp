#include "platform/platform.h"
#include "platform/outputcapture.h"
#include "inchild.h"
#include "../gui/tempdirectory.h"
#include "support/syscallhooks.h"
#include <base/newfile.h>
#include <gtest/gtest.h>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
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
	EXPECT_GT(watchdogDueInMs(), 0) << "no watchdog armed";
	// Once the loop acts on it, more signals wait for the end
	endingBySignal();
	raise(SIGINT);
	raise(SIGTERM);
	EXPECT_EQ(endSignal(), SIGTERM);
	// Ending by it, all stays for the end; a caller that goes on lets go of it
	releaseEndSignals();
	EXPECT_GT(watchdogDueInMs(), 0) << "the watchdog was let go before the end";
	EXPECT_NE(current(SIGTERM), elsewhere);
	goOnAfterEndSignal();
	EXPECT_EQ(endSignal(), 0);
	EXPECT_EQ(watchdogDueInMs(), -1) << "the watchdog outlived the loop";
	EXPECT_EQ(current(SIGTERM), elsewhere);
	EXPECT_EQ(current(SIGHUP), SIG_IGN);
	signal(SIGTERM, term);
	signal(SIGHUP, hangup);
}

// A closing terminal sends its hangup twice within microseconds, and a person may press Ctrl+C twice:
// a repeat, or another end signal, before the main loop acts on the first is the same request, so
// that the loop still saves the edits. Once it has, the program ends as the first signal ends one,
// also after one that comes between the loop's end and the end, with what it printed passed on.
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
			raise(c.then);
			printf("passed on\n");
			endBySignal(endSignal());
			_exit(4);
		}, out, seconds);
		EXPECT_EQ(out, "acting on it\npassed on\n");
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

// A disk that stops answering (a network mount gone) as the watchdog writes the copies kept ready: it
// tries them for their own time at most and ends the program by the signal all the same. Here every
// fsync never returns, and the alarm comes to the held main thread, or to another thread.
TEST(EndSignals, AWatchdogWhoseCopiesNeverReachTheDiskStillEndsByTheSignal) {
	for(bool otherThread: { false, true }) {
		SCOPED_TRACE(otherThread ? "the alarm on another thread" : "the alarm on the main thread");
		TempDirectory folder;
		ASSERT_FALSE(folder.path.empty());
		std::string file = folder.path + "/fire.pt";
		std::string out;
		double seconds = 0;
		int status = inChild([&] {
			signal(SIGTERM, SIG_DFL);
			setEndingSecondsForTest(1, 1);
			catchEndSignals();
			base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "edited\n", 7, nullptr, "Kept ", "lost\n");
			syscallhooks::onSync = [](int) {
				for(;;) pause();
			};
			if(otherThread) {
				alarmOnAnotherThread();
			}
			raise(SIGTERM);
			for(;;) pause();
		}, out, seconds);
		// Held for good it would be killed by the test after minutes; the bound is a second here
		EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status) << " after " << seconds << " s";
		EXPECT_EQ(out, "Error: The program did not end within its time after the signal; it ends now\n");
		EXPECT_LT(seconds, 60.0);
		struct stat s;
		EXPECT_NE(stat((file + ".recovered").c_str(), &s), 0) << "a copy under its name without reaching the disk";
	}
}

// The main loop held by the kernel in a call after the signal, as it writes its own copies to a disk
// that stopped answering: a caught SIGALRM would wait there with it, and the watchdog with it. Here the
// main thread's fsync never returns, with SIGALRM held back on it as a wait in the kernel holds a caught
// signal; the disk answers the watchdog, whose copies are written. Without a thread of its own the
// watchdog never runs: the child is killed at the test's deadline.
TEST(EndSignals, TheWatchdogEndsAMainThreadHeldInTheKernel) {
	TempDirectory folder;
	ASSERT_FALSE(folder.path.empty());
	std::string file = folder.path + "/fire.pt", own = folder.path + "/own";
	std::string out;
	double seconds = 0;
	int status = inChild([&] {
		signal(SIGTERM, SIG_DFL);
		setEndingSecondsForTest(1);
		catchEndSignals();
		base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "edited\n", 7, nullptr, "Kept ", "lost\n");
		const pid_t mainThread = getpid();
		syscallhooks::onSync = [mainThread](int) {
			if((pid_t)syscall(SYS_gettid) != mainThread) return;
			blockAlarmHere();
			for(;;) pause();
		};
		raise(SIGTERM);
		// The loop comes round and writes its own copy
		endingBySignal();
		int fd = open(own.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		fsync(fd);
		_exit(3);
	}, out, seconds, 120);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status) << " after " << seconds << " s";
	EXPECT_EQ(out, "Error: The program did not end within its time after the signal; it ends now\nKept " + file + ".recovered\n");
	EXPECT_LT(seconds, 60.0);
	std::ifstream copy(file + ".recovered");
	std::string edited;
	std::getline(copy, edited);
	EXPECT_EQ(edited, "edited") << "the watchdog's copy";
}

namespace {
int threadCount() {
	int count = 0;
	if(DIR* tasks = opendir("/proc/self/task")) {
		while(dirent* e = readdir(tasks)) count += e->d_name[0] != '.';
		closedir(tasks);
	}
	return count;
}
}

// The watchdog's thread is made once in a process: a game run again (the handlers caught and given
// back each time, a signal or none) uses it again, and a forked child makes its own
TEST(EndSignals, TheWatchdogsThreadIsMadeOnceInAProcess) {
	std::string out;
	int status = inChild([] {
		signal(SIGTERM, SIG_DFL);
		const int before = threadCount();
		for(int round = 0; round < 3; ++round) {
			catchEndSignals();
			if(round == 1) raise(SIGTERM);
			if(round == 1 && watchdogDueInMs() <= 0) printf("no watchdog armed in round %d\n", round);
			endingBySignal();
			goOnAfterEndSignal();
			if(watchdogDueInMs() != -1) printf("the watchdog outlived round %d\n", round);
			if(threadCount() != before + 1) printf("%d threads after round %d, from %d\n", threadCount(), round, before);
		}
		fflush(stdout);
		_exit(0);
	}, out);
	EXPECT_EQ(out, "");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
}

// A handler may write its line on another thread at any moment, also while the capture of standard
// output ends and closes what it wrote through: what it writes to stays open, so that no file opened
// meanwhile takes its number; new lines go to descriptor 1 again
TEST(EndSignals, WhatTheHandlersWriteToStaysOpenWhenTheCaptureEnds) {
	for(bool toFile: { false, true }) {
		SCOPED_TRACE(toFile ? "a file" : "a pipe");
		TempDirectory folder;
		ASSERT_FALSE(folder.path.empty());
		std::string log = folder.path + "/log";
		std::string out;
		int status = inChild([&] {
			int report = dup(STDOUT_FILENO);
			auto tell = [report](const std::string& text) {
				ssize_t unused = write(report, text.data(), text.size());
				(void)unused;
			};
			int ends[2] = { -1, -1 };
			if(toFile) ends[1] = open(log.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
			else if(pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) _exit(3);
			if(ends[1] < 0) _exit(3);
			dup2(ends[1], STDOUT_FILENO);
			if(!startOutputCapture()) _exit(4);
			int said = uncapturedOutput();
			stopOutputCapture();
			for(int i = 0; i < 16; ++i) {
				if(open("/dev/null", O_RDONLY | O_CLOEXEC) == said) tell("a file opened after the end took its number\n");
			}
			if(fcntl(said, F_GETFD) < 0) tell("closed\n");
			if(uncapturedOutput() != STDOUT_FILENO) tell("new lines are not written to descriptor 1\n");
			_exit(0);
		}, out);
		EXPECT_EQ(out, "");
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
	}
}

// The watchdog's timer sends its alarm to the watchdog's own thread, not to the process: the kernel
// would give one sent to the process to any thread that does not block it, also a main thread it holds
// in a call, and the handler would wait there with it
TEST(EndSignals, TheWatchdogsTimerIsAimedAtItsOwnThread) {
	std::string out;
	int status = inChild([] {
		catchEndSignals();
		std::string watchdog;
		if(DIR* tasks = opendir("/proc/self/task")) {
			while(dirent* e = readdir(tasks)) {
				std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
				std::string name;
				if(std::getline(comm, name) && name == "watchdog") watchdog = e->d_name;
			}
			closedir(tasks);
		}
		if(watchdog.empty()) printf("no thread named watchdog\n");
		// Each timer: "ID: n", "signal: number/...", "notify: signal/tid.n" or "signal/pid.n", "ClockID: n"
		std::ifstream timers("/proc/self/timers");
		std::string line, alarms;
		bool alarm = false;
		while(std::getline(timers, line)) {
			if(line.compare(0, 8, "signal: ") == 0) alarm = atoi(line.c_str() + 8) == SIGALRM;
			else if(alarm && line.compare(0, 8, "notify: ") == 0) alarms += line.substr(8) + " ";
		}
		if(alarms != "signal/tid." + watchdog + " ") printf("alarm timers: %s; the watchdog's thread: %s\n", alarms.c_str(), watchdog.c_str());
		fflush(stdout);
		_exit(0);
	}, out);
	EXPECT_EQ(out, "");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
}

// The timers that end the watchdog's copies are made in each process: a child forked with the
// handlers in place has none of its parent's, and their ids may name timers of its own. Here the
// child's own send SIGUSR2, and its copies are written to a disk that never answers: bounded by the
// alarm, it ends by SIGALRM, never arming one of its own.
TEST(EndSignals, AForkedChildNeverArmsItsParentsTimers) {
	TempDirectory folder;
	ASSERT_FALSE(folder.path.empty());
	std::string file = folder.path + "/fire.pt";
	sighandler_t term = signal(SIGTERM, SIG_DFL);
	catchEndSignals();
	std::string out;
	double seconds = 0;
	int status = inChild([&] {
		signal(SIGUSR2, [](int) {
			const char said[] = "a timer of the child's own was armed\n";
			ssize_t unused = write(STDOUT_FILENO, said, sizeof(said) - 1);
			(void)unused;
			_exit(5);
		});
		for(int i = 0; i < 256; ++i) {
			sigevent event;
			memset(&event, 0, sizeof(event));
			event.sigev_notify = SIGEV_SIGNAL;
			event.sigev_signo = SIGUSR2;
			timer_t timer;
			if(timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) break;
		}
		setEndingSecondsForTest(1, 1);
		base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "edited\n", 7, nullptr, "Kept ", "lost\n");
		syscallhooks::onSync = [](int) {
			for(;;) pause();
		};
		raise(SIGTERM);
		for(;;) pause();
	}, out, seconds, 120);
	goOnAfterEndSignal();
	signal(SIGTERM, term);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << described(status) << " after " << seconds << " s";
	EXPECT_EQ(out, "Error: The program did not end within its time after the signal; it ends now\n");
}
