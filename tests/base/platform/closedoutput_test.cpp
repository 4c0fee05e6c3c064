#include "base/fakes.h"
#include "platform/outputcapture.h"
#include "inchild.h"
#include <base/console.h>
#include <base/game.h>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace {
// Without GL: nothing here draws
struct UndrawnWindow : FakeWindow {
	bool create() override { return false; }
};
}

// The game's output piped to a reader that is gone (a pager quit, head, tee ended by the same Ctrl+C):
// each line printed, before, with and after the console, and a line on standard error, fails and is
// dropped, the program runs on, and the console, which captures standard output, shows every line.
TEST(ClosedOutput, TheGameRunsOnAndItsConsoleShowsWhatItPrints) {
	std::string out;
	double seconds = 0;
	int status = inChild([] {
		signal(SIGPIPE, SIG_DFL);
		int report = dup(STDOUT_FILENO);
		auto tell = [report](const char* text) {
			ssize_t unused = write(report, text, strlen(text));
			(void)unused;
		};
		// Standard output and error a pipe without its reader
		int ends[2];
		if(pipe(ends) != 0) _exit(3);
		close(ends[0]);
		int error = dup(STDERR_FILENO);
		dup2(ends[1], STDOUT_FILENO);
		FakeClock clock;
		base::Game* game = new base::Game(new UndrawnWindow(), &clock);
		printf("before the console\n");
		fflush(stdout);
		dup2(ends[1], STDERR_FILENO);
		fprintf(stderr, "on standard error\n");
		dup2(error, STDERR_FILENO);
		{
			Console console(nullptr, Point(640, 400), 4);
			console.update(0, 0);
			// Far more than a pipe holds
			for(int i = 0; i < 5000; ++i) printf("line %d, which nobody reads\n", i);
			console.update(0, 0);
			const char* newest = console.getOutput().get(0);
			tell(newest ? newest : "(nothing)");
			tell("\n");
		}
		printf("after the console\n");
		fflush(stdout);
		delete game;
		base::Game::cleanup();
		tell("ran on\n");
		_exit(0);
	}, out, seconds);
	EXPECT_EQ(out, "line 4999, which nobody reads\nran on\n");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status) << " after " << seconds << " s";
}

// Nothing the game prints may come before SIGPIPE is ignored, its constructor's first line included:
// here the one about a second game, with the output a pipe whose reader is gone, from either
// constructor. The first game was made with SIGPIPE ignored, and it is the default again.
TEST(ClosedOutput, TheGamesFirstLineEndsNothing) {
	for(bool ownWindow: { false, true }) {
		SCOPED_TRACE(ownWindow ? "a window of the game's own" : "a window given");
		std::string out;
		int status = inChild([ownWindow] {
			int report = dup(STDOUT_FILENO);
			FakeClock clock;
			base::Game* first = new base::Game(new UndrawnWindow(), &clock);
			signal(SIGPIPE, SIG_DFL);
			int ends[2];
			if(pipe(ends) != 0) _exit(3);
			close(ends[0]);
			dup2(ends[1], STDOUT_FILENO);
			setvbuf(stdout, nullptr, _IONBF, 0);
			base::Game* second = ownWindow ? new base::Game(320, 200, 32, false, 0) : new base::Game(new UndrawnWindow(), &clock);
			bool failed = ferror(stdout);
			dup2(report, STDOUT_FILENO);
			const char* said = failed ? "printed into the closed pipe and ran on\n" : "printed nothing\n";
			ssize_t unused = write(report, said, strlen(said));
			(void)unused;
			delete second;
			delete first;
			base::Game::cleanup();
			_exit(0);
		}, out);
		EXPECT_EQ(out, "printed into the closed pipe and ran on\n");
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
	}
}

// A SIGPIPE handler the program had before the game, or SIG_IGN, is left as it was, and a handler
// still hears of a reader gone; only the default, which would end the program, is made SIG_IGN
TEST(ClosedOutput, ASigPipeHandlerOrIgnoreInstalledBeforeTheGameIsLeftAlone) {
	static volatile sig_atomic_t heard = 0;
	struct Case {
		const char* name;
		void (*install)();
		const char* after;
	};
	const Case cases[] = {
		{ "a handler", [] { signal(SIGPIPE, [](int) { heard = 1; }); }, "its own handler, which heard\n" },
		{ "a handler with information", [] {
			struct sigaction action;
			memset(&action, 0, sizeof(action));
			action.sa_flags = SA_SIGINFO;
			action.sa_sigaction = [](int, siginfo_t*, void*) { heard = 1; };
			sigaction(SIGPIPE, &action, nullptr);
		}, "its own handler, which heard\n" },
		{ "ignored", [] { signal(SIGPIPE, SIG_IGN); }, "ignored\n" },
		{ "the default", [] { signal(SIGPIPE, SIG_DFL); }, "ignored\n" },
	};
	for(const Case& c: cases) {
		SCOPED_TRACE(c.name);
		std::string out;
		int status = inChild([&c] {
			c.install();
			struct sigaction before;
			sigaction(SIGPIPE, nullptr, &before);
			FakeClock clock;
			base::Game* game = new base::Game(new UndrawnWindow(), &clock);
			struct sigaction now;
			sigaction(SIGPIPE, nullptr, &now);
			int ends[2];
			if(pipe(ends) != 0) _exit(3);
			close(ends[0]);
			ssize_t unused = write(ends[1], "x", 1);
			const char* said = now.sa_handler == SIG_IGN ? "ignored\n"
				: now.sa_handler != before.sa_handler || (now.sa_flags & SA_SIGINFO) != (before.sa_flags & SA_SIGINFO) ? "another handler\n"
				: heard ? "its own handler, which heard\n" : "its own handler, which did not hear\n";
			unused = write(STDOUT_FILENO, said, strlen(said));
			(void)unused;
			delete game;
			base::Game::cleanup();
		}, out);
		EXPECT_EQ(out, c.after);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
	}
}

namespace {
// Reads what the reader end holds into text until it holds the line given, or for the tenths of a
// second given
bool readUntil(int reader, std::string& text, const char* line, int tenths = 600) {
	for(; tenths > 0 && text.find(line) == std::string::npos; --tenths) {
		pollfd f = { reader, POLLIN, 0 };
		if(poll(&f, 1, 100) != 1) continue;
		char buffer[65536];
		ssize_t n = read(reader, buffer, sizeof(buffer));
		if(n > 0) text.append(buffer, (size_t)n);
	}
	return text.find(line) != std::string::npos;
}
}

// Standard output to a pipe or socket nobody reads (a pager not scrolled; a terminal stopped by Ctrl+S
// is the same to the program), a few bytes of room: printing megabytes and reading them back goes on
// as ever, every line read back. What the output did not take is held up to a bound and the rest
// dropped; once it is read, it gets what was held, in order and in whole lines, then one line saying
// how much was dropped, then what is printed after. Should it stop again, the capture's end drops what
// it holds rather than wait, and so is what is printed after the end. The stall time is made nothing:
// the output counts as taking nothing as soon as text waits for it, whatever the machine's speed.
TEST(StalledOutput, BlocksNeitherPrintingNorReadingBack) {
	for(bool socket: { false, true }) {
		SCOPED_TRACE(socket ? "a socket" : "a pipe");
		std::string out;
		int status = inChild([socket] {
			// Ended rather than waiting for minutes on the output
			alarm(60);
			base::platform::outputStallMilliseconds = 0;
			int report = dup(STDOUT_FILENO);
			auto tell = [report](const std::string& text) {
				ssize_t unused = write(report, text.data(), text.size());
				(void)unused;
			};
			int ends[2];
			if(socket) {
				if(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) _exit(3);
				int small = 4096;
				setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
				setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
			} else {
				if(pipe(ends) != 0) _exit(3);
				fcntl(ends[1], F_SETPIPE_SZ, 4096);
			}
			dup2(ends[1], STDOUT_FILENO);
			close(ends[1]);
			if(!base::platform::startOutputCapture()) _exit(4);
			// Three megabytes, read back as the console does, a step at a time
			std::string back, printed;
			char line[64];
			for(int i = 0; i < 60000; ++i) {
				int n = snprintf(line, sizeof(line), "line %d, which nobody reads yet\n", i);
				printed.append(line, (size_t)n);
				fputs(line, stdout);
				if(i % 1000 == 999) base::platform::takeCapturedOutput(back);
			}
			base::platform::takeCapturedOutput(back);
			tell(back == printed ? "read back whole\n" : "read back " + std::to_string(back.size()) + " of " + std::to_string(printed.size()) + " bytes\n");
			// The reader starts reading: what was held, the note, and what comes after
			std::string passed;
			const char* note = "Warning: ";
			if(!readUntil(ends[0], passed, note)) tell("no note\n" + passed.substr(0, 200));
			printf("after the reader came back\n");
			fflush(stdout);
			const char* after = "after the reader came back\n";
			if(!readUntil(ends[0], passed, after)) tell("nothing after the note\n");
			size_t at = passed.find(note);
			if(at == std::string::npos) at = 0;
			size_t count = strtoul(passed.c_str() + at + strlen(note), nullptr, 10);
			std::string expected = printed.substr(0, at) + "Warning: " + std::to_string(printed.size() - at) +
				" bytes printed while the output took nothing were dropped; the console shows only the last lines printed\n" + after;
			// Held: the bound's worth, less what did not make a whole line, and what the output itself holds
			if(at > base::platform::OUTPUT_HELD_LIMIT + (64 << 10) || at < base::platform::OUTPUT_HELD_LIMIT / 2) tell("held " + std::to_string(at) + " bytes\n");
			if(at && printed[at - 1] != '\n') tell("the held text ends inside a line\n");
			if(passed != expected) tell("passed on " + std::to_string(passed.size()) + " bytes, not as expected; the note counts " + std::to_string(count) + "\n");
			// The reader stops again: the end of the capture does not wait for it, nor does printing after
			for(int i = 0; i < 60000; ++i) printf("line %d, which nobody reads any more\n", i);
			base::platform::takeCapturedOutput(back);
			base::platform::stopOutputCapture();
			printf("after the end\n");
			fflush(stdout);
			passed.clear();
			readUntil(ends[0], passed, "after the end\n", 10);
			if(passed.find("after the end") != std::string::npos) tell("what was printed after the end was held back and passed on\n");
			_exit(0);
		}, out);
		EXPECT_EQ(out, "read back whole\n");
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
	}
}
