#include "outputcapture.h"
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace base {
namespace platform {

namespace {

// Text nobody took yet is kept up to this size; older lines go first
const size_t PENDING_LIMIT = 4 << 20;

struct Capture {
	std::mutex lock;
	int users = 0;
	int readEnd = -1;
	int original = -1;	// the standard output we replaced, written on to
	int wake[2] = { -1, -1 };
	dev_t device = 0;
	ino_t inode = 0;
	std::thread drainer;
	std::string pending;
};

// Never destroyed: the exit handler and late destructors still reach it
Capture& capture() {
	static Capture* c = new Capture();
	return *c;
}

void writeAll(int fd, const char* data, size_t size) {
	while(fd >= 0 && size) {
		ssize_t n = write(fd, data, size);
		if(n < 0) {
			if(errno == EINTR) continue;
			return;	// a closed terminal: the text still reaches the console
		}
		data += n;
		size -= (size_t)n;
	}
}

// Reads whatever the pipe holds; the caller holds the lock
void drainLocked(Capture& c) {
	char buffer[65536];
	for(;;) {
		ssize_t n = read(c.readEnd, buffer, sizeof(buffer));
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) break;
		writeAll(c.original, buffer, (size_t)n);
		c.pending.append(buffer, (size_t)n);
	}
	if(c.pending.size() > PENDING_LIMIT) {
		size_t cut = c.pending.find('\n', c.pending.size() - PENDING_LIMIT);
		c.pending.erase(0, cut == std::string::npos ? c.pending.size() - PENDING_LIMIT : cut + 1);
	}
}

void drainLoop(Capture* c, int readEnd, int wake) {
	for(;;) {
		pollfd fds[2] = { { readEnd, POLLIN, 0 }, { wake, POLLIN, 0 } };
		if(poll(fds, 2, -1) < 0) {
			if(errno == EINTR) continue;
			return;
		}
		if(fds[1].revents) return;
		std::lock_guard<std::mutex> guard(c->lock);
		drainLocked(*c);
		// Every writer gone (only when something else replaced descriptor 1): nothing more will come
		if((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) return;
	}
}

bool isOurPipe(const Capture& c, int fd) {
	struct stat s;
	return fstat(fd, &s) == 0 && s.st_dev == c.device && s.st_ino == c.inode;
}

void stopLocked(Capture& c, std::unique_lock<std::mutex>& guard) {
	fflush(stdout);
	// Put descriptor 1 back, unless something else has replaced our pipe since
	if(isOurPipe(c, 1)) {
		if(c.original >= 0) dup2(c.original, 1);
		else close(1);
	}
	char byte = 1;
	while(write(c.wake[1], &byte, 1) < 0 && errno == EINTR) {}
	guard.unlock();
	if(c.drainer.joinable()) c.drainer.join();
	guard.lock();
	drainLocked(c);	// what was written before the switch is still in the pipe
	close(c.readEnd);
	close(c.wake[0]);
	close(c.wake[1]);
	if(c.original >= 0) close(c.original);
	c.readEnd = c.original = c.wake[0] = c.wake[1] = -1;
}

void stopAtExit() {
	Capture& c = capture();
	std::unique_lock<std::mutex> guard(c.lock);
	if(c.users == 0) return;
	c.users = 0;
	stopLocked(c, guard);
}

}

bool startOutputCapture() {
	Capture& c = capture();
	std::unique_lock<std::mutex> guard(c.lock);
	if(c.users > 0) {
		++c.users;
		return true;
	}
	// Text printed so far belongs to the old descriptor
	fflush(stdout);
	// Without a standard output the pipe itself could land on descriptor 1
	if(fcntl(1, F_GETFD) < 0) {
		int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		if(null >= 0 && null != 1) {
			dup2(null, 1);
			close(null);
		}
	}
	int ends[2];
	if(pipe2(ends, O_CLOEXEC) != 0) {
		printf("Warning: standard output cannot be captured (%s)\n", strerror(errno));
		return false;
	}
	if(pipe2(c.wake, O_CLOEXEC) != 0) {
		printf("Warning: standard output cannot be captured (%s)\n", strerror(errno));
		close(ends[0]);
		close(ends[1]);
		return false;
	}
	c.original = fcntl(1, F_DUPFD_CLOEXEC, 3);	// -1 when there was no standard output: nothing to pass on
	fcntl(ends[0], F_SETFL, O_NONBLOCK);
	fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);	// fewer wake-ups; the system may refuse, which is fine
	struct stat s;
	fstat(ends[0], &s);
	c.device = s.st_dev;
	c.inode = s.st_ino;
	dup2(ends[1], 1);
	close(ends[1]);
	c.readEnd = ends[0];
	c.drainer = std::thread(drainLoop, &c, c.readEnd, c.wake[0]);
	c.users = 1;
	static bool registered = false;
	if(!registered) {
		registered = true;
		atexit(stopAtExit);
	}
	return true;
}

void stopOutputCapture() {
	Capture& c = capture();
	std::unique_lock<std::mutex> guard(c.lock);
	if(c.users == 0 || --c.users > 0) return;
	stopLocked(c, guard);
}

bool isOutputCaptured() {
	Capture& c = capture();
	std::lock_guard<std::mutex> guard(c.lock);
	return c.users > 0;
}

void takeCapturedOutput(std::string& text) {
	// Not under the lock: a flush into a full pipe waits for the drain thread, which needs it
	fflush(stdout);
	Capture& c = capture();
	std::lock_guard<std::mutex> guard(c.lock);
	if(c.users == 0) return;
	drainLocked(c);
	text += c.pending;
	c.pending.clear();
}

}
}
