#pragma once
// Runs code that ends the process (by a signal, by _exit) in a child of the test, and reports how it ended.

#include "printed.h"
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs the body in a child process with its standard output in out; the child's status, or -1 when
// it was still running after minutes (and was killed)
inline int inChild(const std::function<void()>& body, std::string& out, double& seconds) {
	int status = -1;
	timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	out = printed([&] {
		pid_t child = fork();
		if(child < 0) return;
		if(child == 0) {
			body();
			_exit(0);
		}
		for(int tenths = 0; tenths < 3000; ++tenths) {
			if(waitpid(child, &status, WNOHANG) == child) break;
			status = -1;
			usleep(100000);
		}
		if(status == -1) {
			kill(child, SIGKILL);
			waitpid(child, nullptr, 0);
		}
	});
	clock_gettime(CLOCK_MONOTONIC, &end);
	seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
	return status;
}

inline int inChild(const std::function<void()>& body, std::string& out) {
	double seconds = 0;
	return inChild(body, out, seconds);
}

inline std::string described(int status) {
	if(status == -1) return "still running after 5 minutes";
	if(WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
	return "exited with " + std::to_string(WEXITSTATUS(status));
}
