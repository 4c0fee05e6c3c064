#pragma once
// Runs code that ends the process (by a signal, by _exit) in a child of the test, and reports how it ended.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// SIGALRM held back on the calling thread, as a thread the kernel holds in a call is for a caught signal
inline void blockAlarmHere() {
	sigset_t alarmOnly;
	sigemptyset(&alarmOnly);
	sigaddset(&alarmOnly, SIGALRM);
	pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
}

// SIGALRM held back here and taken by another thread that only waits: the watchdog then runs there
inline void alarmOnAnotherThread() {
	blockAlarmHere();
	pthread_t other;
	pthread_create(&other, nullptr, [](void*) -> void* {
		sigset_t alarmOnly;
		sigemptyset(&alarmOnly);
		sigaddset(&alarmOnly, SIGALRM);
		pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
		for(;;) pause();
	}, nullptr);
}

// Runs the body in a child process with its standard output in out; the child's status, or -1 when
// it was still running after the deadline, minutes unless given (and was killed). No thread of the
// test's runs while it forks: one holding the sanitizer's allocator then would leave the child's first
// allocation waiting for ever. The end signals' watchdog thread, once made, only waits.
inline int inChild(const std::function<void()>& body, std::string& out, double& seconds, int deadlineSeconds = 300) {
	int status = -1;
	out.clear();
	timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	fflush(stdout);
	int ends[2];
	if(pipe(ends) != 0) return -1;
	pid_t child = fork();
	if(child == 0) {
		close(ends[0]);
		dup2(ends[1], STDOUT_FILENO);
		close(ends[1]);
		body();
		_exit(0);
	}
	close(ends[1]);
	if(child > 0) {
		fcntl(ends[0], F_SETFL, O_NONBLOCK);
		bool ended = false, closed = false;
		timespec now;
		do {
			if(waitpid(child, &status, WNOHANG) == child) ended = true;
			else status = -1;
			// What it printed, and, once it has ended, all it printed; once it has closed its end
			// (put another output on descriptor 1), only waiting
			pollfd f = { ends[0], POLLIN, 0 };
			if(!ended && (closed || poll(&f, 1, 100) < 0)) usleep(100000);
			char buffer[4096];
			for(ssize_t n; !closed;) {
				n = read(ends[0], buffer, sizeof(buffer));
				if(n > 0) out.append(buffer, (size_t)n);
				else if(n == 0) closed = true;
				else if(errno != EINTR) break;
			}
			clock_gettime(CLOCK_MONOTONIC, &now);
		} while(!ended && now.tv_sec - start.tv_sec < deadlineSeconds);
		if(!ended) {
			kill(child, SIGKILL);
			waitpid(child, nullptr, 0);
		}
	}
	close(ends[0]);
	clock_gettime(CLOCK_MONOTONIC, &end);
	seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
	return status;
}

inline int inChild(const std::function<void()>& body, std::string& out) {
	double seconds = 0;
	return inChild(body, out, seconds);
}

inline std::string described(int status) {
	if(status == -1) return "still running at the deadline (killed)";
	if(WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
	return "exited with " + std::to_string(WEXITSTATUS(status));
}
