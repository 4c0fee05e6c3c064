#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

/// What a call printed on standard output. It goes through a pipe, drained while the call runs: a
/// limit on the size of files that a test sets leaves a pipe alone, and so does a child process that
/// inherits it
template<class F> std::string printed(F f) {
	fflush(stdout);
	int ends[2];
	if(pipe(ends) != 0) {
		f();
		return "no pipe for standard output";
	}
	std::string out;
	std::thread reader([&] {
		char buffer[4096];
		for(ssize_t n; (n = read(ends[0], buffer, sizeof(buffer))) != 0;) {
			if(n > 0) out.append(buffer, (size_t)n);
			else if(errno != EINTR) break;
		}
	});
	int saved = dup(1);
	dup2(ends[1], 1);
	close(ends[1]);
	f();
	fflush(stdout);
	dup2(saved, 1);
	close(saved);
	reader.join();
	close(ends[0]);
	return out;
}
