#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

// The tests' one way to see what the code under test prints on standard output. It goes through a
// pipe, drained while the code runs: a limit on the size of files that a test sets leaves a pipe
// alone, and so does a child process that inherits it.
class PrintedOutput {
	public:
	/// Standard output goes to the pipe until take(); one capture at a time
	static void start() {
		State& s = state();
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

inline void captureOutput() { PrintedOutput::start(); }
inline std::string capturedOutput() { return PrintedOutput::take(); }

/// What a call printed on standard output
template<class F> std::string printed(F f) {
	captureOutput();
	f();
	return capturedOutput();
}
