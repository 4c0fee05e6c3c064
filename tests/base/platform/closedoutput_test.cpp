#include "base/fakes.h"
#include "inchild.h"
#include <base/console.h>
#include <base/game.h>
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>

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
