#pragma once

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

// The tests' one way to see what the code under test prints on standard output. It goes through a
// pipe, drained while the code runs: a limit on the size of files that a test sets leaves a pipe
// alone, and so does a child process that inherits it. A failed assertion between captureOutput()
// and capturedOutput() returns from the test with the capture open: the test's end closes it (a
// listener of the test framework), and so does the next capture, so neither standard output nor the
// pipe's thread outlives it.
class PrintedOutput {
	public:
	/// Standard output goes to the pipe until take(); one capture at a time
	static void start() {
		State& s = state();
		endLeftOpen();
		fflush(stdout);
		s.out.clear();
		if(pipe(s.ends) != 0) {
			s.out = "no pipe for standard output";
			s.saved = -1;
			return;
		}
		s.reader = std::thread([&s] {
			char buffer[4096];
			for(ssize_t n; (n = read(s.ends[0], buffer, sizeof(buffer))) != 0;) {
				if(n > 0) s.out.append(buffer, (size_t)n);
				else if(errno != EINTR) break;
			}
		});
		s.saved = dup(1);
		dup2(s.ends[1], 1);
		close(s.ends[1]);
	}
	/// Standard output back where it was, and what was printed since start()
	static std::string take() {
		State& s = state();
		if(s.saved < 0) return s.out;
		fflush(stdout);
		dup2(s.saved, 1);
		close(s.saved);
		s.saved = -1;
		s.reader.join();
		close(s.ends[0]);
		return s.out;
	}
	/// Ends a capture still open, as a failed assertion leaves it, and passes on what it caught, the
	/// failure's own message among it, so nothing is lost from the test's output. What it caught; empty
	/// when none was open
	static std::string endLeftOpen() {
		if(state().saved < 0) return std::string();
		std::string out = take();
		printf("Printed while the output was captured, until a failed assertion left it open:\n%s", out.c_str());
		if(!out.empty() && out.back() != '\n') printf("\n");
		fflush(stdout);
		return out;
	}

	private:
	struct State {
		int ends[2] = { -1, -1 };
		int saved = -1;
		std::thread reader;
		std::string out;
	};
	static State& state() {
		static State s;
		return s;
	}
};

/// Ends at each test's end a capture its test left open. Its end comes before the printer's, which
/// so reports the test on standard output itself
class EndsPrintedOutput : public testing::EmptyTestEventListener {
	void OnTestEnd(const testing::TestInfo&) override { PrintedOutput::endLeftOpen(); }
};
inline const bool endsPrintedOutput = (testing::UnitTest::GetInstance()->listeners().Append(new EndsPrintedOutput), true);

inline void captureOutput() { PrintedOutput::start(); }
inline std::string capturedOutput() { return PrintedOutput::take(); }

/// What a call printed on standard output
template<class F> std::string printed(F f) {
	captureOutput();
	f();
	return capturedOutput();
}
