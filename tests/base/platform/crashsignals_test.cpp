#include "platform/platform.h"
#include "inchild.h"
#include "scratchfolder.h"
#include "support/syscallhooks.h"
#include <base/newfile.h>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace base::platform;

namespace {
// Real faults, past the sanitiser's checks that would report them first
__attribute__((noinline, no_sanitize("undefined"))) void writeThrough(int* volatile to) { *to = 1; }
__attribute__((noinline, no_sanitize("undefined"))) int divide(volatile int by) { return 7 / by; }
__attribute__((noinline)) int overflow(volatile int depth) {
	volatile char room[4096];
	room[depth % 4096] = (char)depth;
	// Never reached: a stack runs out long before
	if(depth > (1 << 30)) return 0;
	return overflow(depth + 1) + room[(depth + 1) % 4096];
}
void thrower() { throw std::runtime_error("not caught"); }
void (*volatile throwing)() = thrower;
void notCaught() noexcept { throwing(); }

const int CRASH_SIGNALS[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

// The program as a crash finds it: end signals caught, an edit kept ready; then the crash. Each crash
// signal meets the default action after the handler, as in a program started without a sanitiser
// (whose own handler would report a fault and end with its own status). No core is dumped.
int crashWithCopy(const std::string& file, unsigned copySeconds, const std::function<void()>& crash, std::string& out, double& seconds) {
	return inChild([&] {
		for(int sig: CRASH_SIGNALS) signal(sig, SIG_DFL);
		struct rlimit noCore = { 0, 0 };
		setrlimit(RLIMIT_CORE, &noCore);
		setEndingSecondsForTest(60, copySeconds);
		catchEndSignals();
		base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "edited\n", 7, nullptr, "Kept ", "lost\n");
		crash();
		_exit(3);
	}, out, seconds, 120);
}

std::string crashLine(const char* name) {
	return std::string("Error: The program crashed (") + name + "); the unsaved changes are written to recovery copies before it ends\n";
}
}

// Each crash, sent or a real fault, writes the copy kept ready whole under its name, says so, and ends
// the program with the crash's own status
TEST(CrashSignals, ACrashWritesTheCopyKeptReadyAndEndsWithItsStatus) {
	const struct { const char* name; std::function<void()> crash; int sig; const char* said; } cases[] = {
		{ "SIGSEGV sent", [] { kill(getpid(), SIGSEGV); }, SIGSEGV, "SIGSEGV" },
		{ "SIGBUS sent", [] { kill(getpid(), SIGBUS); }, SIGBUS, "SIGBUS" },
		{ "SIGILL sent", [] { kill(getpid(), SIGILL); }, SIGILL, "SIGILL" },
		{ "SIGFPE sent", [] { kill(getpid(), SIGFPE); }, SIGFPE, "SIGFPE" },
		{ "SIGABRT sent", [] { kill(getpid(), SIGABRT); }, SIGABRT, "SIGABRT" },
		{ "a write through a null pointer", [] { writeThrough(nullptr); }, SIGSEGV, "SIGSEGV" },
		{ "a division by zero", [] { divide(0); }, SIGFPE, "SIGFPE" },
		// The handler has a stack of its own: the thread's is used up
		{ "a stack overflow", [] { overflow(0); }, SIGSEGV, "SIGSEGV" },
		{ "an uncaught exception", [] { notCaught(); }, SIGABRT, "SIGABRT" },
	};
	for(auto& c: cases) {
		SCOPED_TRACE(c.name);
		ScratchFolder folder;
		ASSERT_FALSE(folder.path.empty());
		std::string file = folder.path + "/fire.pt";
		std::string out;
		double seconds = 0;
		int status = crashWithCopy(file, 0, c.crash, out, seconds);
		EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << described(status) << " after " << seconds << " s; awaited signal " << c.sig;
		EXPECT_EQ(fileContents(file + ".recovered"), "edited\n");
		EXPECT_EQ(out, crashLine(c.said) + "Kept " + file + ".recovered\n");
		struct stat s;
		EXPECT_NE(lstat((folder.path + "/.fire.pt.ready").c_str(), &s), 0) << "the hidden file was left";
	}
}

// A disk that never answers the copy's writing: the crash's own signal ends the program once the copies
// have had their time, and nothing is under the copy's name
TEST(CrashSignals, CopiesToADiskThatNeverAnswersHaveTheirTimeAndNoMore) {
	ScratchFolder folder;
	ASSERT_FALSE(folder.path.empty());
	std::string file = folder.path + "/fire.pt";
	std::string out;
	double seconds = 0;
	int status = crashWithCopy(file, 1, [] {
		syscallhooks::onSync = [](int) {
			for(;;) pause();
		};
		kill(getpid(), SIGSEGV);
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << described(status) << " after " << seconds << " s";
	EXPECT_LT(seconds, 60.0);
	EXPECT_EQ(out, crashLine("SIGSEGV"));
	EXPECT_EQ(fileContents(file + ".recovered"), "(no file)");
}

// A second fault in the handler (here as it writes the copy) ends the program at once by that fault,
// also where it is of another kind than the first
TEST(CrashSignals, ASecondFaultInTheHandlerEndsTheProgramAtOnce) {
	ScratchFolder folder;
	ASSERT_FALSE(folder.path.empty());
	std::string file = folder.path + "/fire.pt";
	std::string out;
	double seconds = 0;
	int status = crashWithCopy(file, 60, [] {
		syscallhooks::onSync = [](int) { writeThrough(nullptr); };
		kill(getpid(), SIGBUS);
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << described(status) << " after " << seconds << " s";
	EXPECT_LT(seconds, 30.0) << "not at once";
	EXPECT_EQ(out, crashLine("SIGBUS"));
	EXPECT_EQ(fileContents(file + ".recovered"), "(no file)");
}

// Without copies kept, the line says what happened, and the crash ends the program as before; given
// back once the signals are, the default meets a crash again
TEST(CrashSignals, WithoutCopiesTheLineAloneAndAfterTheLoopTheDefault) {
	std::string out;
	double seconds = 0;
	int status = inChild([] {
		signal(SIGFPE, SIG_DFL);
		catchEndSignals();
		kill(getpid(), SIGFPE);
		_exit(3);
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGFPE) << described(status);
	EXPECT_EQ(out, "Error: The program crashed (SIGFPE)\n");
	status = inChild([] {
		signal(SIGFPE, SIG_DFL);
		catchEndSignals();
		releaseEndSignals();
		kill(getpid(), SIGFPE);
		_exit(3);
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGFPE) << described(status);
	EXPECT_EQ(out, "");
}
