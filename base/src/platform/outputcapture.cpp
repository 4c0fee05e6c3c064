#include "outputcapture.h"
#include <cerrno>
#include <csignal>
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

// One redirection of descriptor 1 and the thread that drains it
struct Pipe {
	int readEnd = -1;
	int original = -1;	// the standard output we replaced, written on to
	int wake[2] = { -1, -1 };
	dev_t device = 0;
	ino_t inode = 0;
	bool keep = true;	// false once nobody takes the text: it is only passed on
	bool detached = false;	// its thread owns it and frees it when the last writer is gone
	bool finished = false;	// its thread has ended
	std::thread drainer;
	std::string pending;
};

struct Capture {
	std::mutex lock;
	int users = 0;
	Pipe* pipe = nullptr;
};

// The captured pipe's original output, read by signal handlers
volatile sig_atomic_t passedOnTo = 1;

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
			return;	// a closed terminal, a pipe whose reader is gone: the text still reaches the console
		}
		data += n;
		size -= (size_t)n;
	}
}

// Reads whatever the pipe holds; the caller holds the lock
void drainLocked(Pipe& p) {
	char buffer[65536];
	for(;;) {
		ssize_t n = read(p.readEnd, buffer, sizeof(buffer));
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) break;
		writeAll(p.original, buffer, (size_t)n);
		if(p.keep) p.pending.append(buffer, (size_t)n);
	}
	if(p.pending.size() > PENDING_LIMIT) {
		size_t cut = p.pending.find('\n', p.pending.size() - PENDING_LIMIT);
		p.pending.erase(0, cut == std::string::npos ? p.pending.size() - PENDING_LIMIT : cut + 1);
	}
}

void closePipe(Pipe* p) {
	for(int fd : { p->readEnd, p->wake[0], p->wake[1], p->original }) {
		if(fd >= 0) close(fd);
	}
	delete p;
}

void drainLoop(Capture* c, Pipe* p) {
	for(;;) {
		pollfd fds[2] = { { p->readEnd, POLLIN, 0 }, { p->wake[0], POLLIN, 0 } };
		int ready = poll(fds, 2, -1);
		if(ready < 0 && errno == EINTR) continue;
		if(fds[1].revents) return;	// woken by the stop, which then frees the pipe
		std::unique_lock<std::mutex> guard(c->lock);
		drainLocked(*p);
		// Every writer gone (or the pipe unusable): nothing more will come
		if(ready < 0 || ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN))) {
			p->finished = true;
			if(p->detached) {
				guard.unlock();
				closePipe(p);
			}
			return;
		}
	}
}

bool isPipeOf(const Pipe& p, int fd) {
	struct stat s;
	return fstat(fd, &s) == 0 && s.st_dev == p.device && s.st_ino == p.inode;
}

// The caller flushes standard output before taking the lock: a flush into a full pipe waits for the
// drain thread, which needs the lock
void stopLocked(Capture& c, std::unique_lock<std::mutex>& guard) {
	Pipe* p = c.pipe;
	c.pipe = nullptr;
	passedOnTo = 1;
	if(!p) return;
	bool ours = isPipeOf(*p, 1);
	if(!ours && !p->finished) {
		// Something else has put its own descriptor on 1 and may put ours back from a copy it keeps
		// (a test capturing output does): closing the pipe would make that later printing fail, so it
		// stays open, its thread passing text on to the original output until the last copy is closed
		p->keep = false;
		p->detached = true;
		p->pending.clear();
		p->drainer.detach();
		return;
	}
	if(ours) {
		if(p->original >= 0) dup2(p->original, 1);
		else close(1);
	}
	if(!p->finished) {
		char byte = 1;
		while(write(p->wake[1], &byte, 1) < 0 && errno == EINTR) {}
	}
	// A finished thread has let go of the lock for good; a running one needs it to finish
	guard.unlock();
	p->drainer.join();
	guard.lock();
	drainLocked(*p);	// what was written before the switch is still in the pipe
	closePipe(p);
}

void stopAtExit() {
	fflush(stdout);
	Capture& c = capture();
	std::unique_lock<std::mutex> guard(c.lock);
	if(c.users == 0) return;
	c.users = 0;
	stopLocked(c, guard);
}

bool fail(const char* what, int* fds) {
	printf("Warning: standard output cannot be captured: %s (%s)\n", what, strerror(errno));
	for(int i = 0; i < 2; ++i) {
		if(fds[i] >= 0) close(fds[i]);
	}
	return false;
}

}

bool startOutputCapture() {
	// Text printed so far belongs to the old descriptor; flushed outside the lock, which the drain
	// thread of an earlier pipe still on descriptor 1 may need to make room
	fflush(stdout);
	Capture& c = capture();
	std::unique_lock<std::mutex> guard(c.lock);
	if(c.users > 0) {
		++c.users;
		return true;
	}
	// Without a standard output the pipe itself could land on descriptor 1
	if(fcntl(1, F_GETFD) < 0) {
		int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		if(null >= 0 && null != 1) {
			dup2(null, 1);
			close(null);
		}
	}
	int ends[2] = { -1, -1 };
	if(pipe2(ends, O_CLOEXEC) != 0) return fail("no pipe", ends);
	Pipe* p = new Pipe();
	if(pipe2(p->wake, O_CLOEXEC) != 0) {
		delete p;
		return fail("no pipe", ends);
	}
	p->original = fcntl(1, F_DUPFD_CLOEXEC, 3);	// -1 when there was no standard output: nothing to pass on
	fcntl(ends[0], F_SETFL, O_NONBLOCK);
	fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);	// fewer wake-ups; the system may refuse, which is fine
	struct stat s;
	fstat(ends[0], &s);
	p->device = s.st_dev;
	p->inode = s.st_ino;
	dup2(ends[1], 1);
	close(ends[1]);
	p->readEnd = ends[0];
	p->drainer = std::thread(drainLoop, &c, p);
	c.pipe = p;
	if(p->original >= 0) passedOnTo = p->original;
	c.users = 1;
	static bool registered = false;
	if(!registered) {
		registered = true;
		atexit(stopAtExit);
	}
	return true;
}

void stopOutputCapture() {
	fflush(stdout);
	Capture& c = capture();
	std::unique_lock<std::mutex> guard(c.lock);
	if(c.users == 0 || --c.users > 0) return;
	stopLocked(c, guard);
}

void endOutputCapture() { stopAtExit(); }

int uncapturedOutput() { return passedOnTo; }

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
	if(!c.pipe) return;
	drainLocked(*c.pipe);
	text += c.pipe->pending;
	c.pipe->pending.clear();
}

}
}
