// Standard output captured for the console and passed on. Its end is a step of the end by a signal,
// mapped at the top of endsignals.cpp.
#include "outputcapture.h"
#include "platform.h"
#include <base/print.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace base {
namespace platform {

int outputStallMilliseconds = 1000;

namespace {

// Text nobody took yet is kept up to this size; older lines go first
const size_t PENDING_LIMIT = 4 << 20;
// Text the original output has not taken yet is held up to OUTPUT_HELD_LIMIT (OUTPUT_BEHIND_LIMIT while
// it goes on taking text); what comes after it is dropped until the output has taken all that is held.
// When the capture ends, what is still held is passed on while the output goes on taking it, within
// OUTPUT_END_MS and a second before an alarm; then one last line says how much it did not take, for
// which a reader still taking text gets NOTE_MS more. The thread doing so is waited for JOIN_MS after
// that at most: a write to a descriptor shared with others may wait in spite of all.
const int NOTE_MS = 250;
const int JOIN_MS = 250;
const int ALARM_MARGIN_MS = 1000;
// A wait before trying again an output that said it had room and took nothing
const int RETRY_MS = 20;
// The most the thread reads from the pipe before it passes text on again
const size_t READ_ROUND = 1 << 20;

// How text is written on to the original output without waiting on it
enum Writing {
	PLAIN,	// a file, or a pipe or terminal of our own opened without blocking: write(2) never waits
	SENT,	// a socket: send(2) without waiting
	POLLED	// a pipe or terminal shared with others, whose mode is theirs: written only as far as it has room
};

// One redirection of descriptor 1 and the thread that drains it
struct Pipe {
	int readEnd = -1;
	int original = -1;	// the standard output we replaced, put back at the end
	int out = -1;	// where held text goes: the original, or our own description of it that never blocks
	Writing writing = PLAIN;
	bool terminal = false;	// a character device: one polled takes a character at a time
	int wake[2] = { -1, -1 };
	dev_t device = 0;
	ino_t inode = 0;
	bool keep = true;	// false once nobody takes the text: it is only passed on
	bool detached = false;	// its thread owns it and frees it when the last writer is gone
	bool stopping = false;	// the capture ends: the thread passes on the last of it and ends
	bool finished = false;	// its thread has ended
	bool passOn = true;	// false once the output has failed for good (a reader gone, a terminal closed)
	bool stalled = false;	// the capture ended with text the output would not take
	std::thread drainer;
	std::string pending;	// for takeCapturedOutput
	std::string held;	// for the original output, not taken yet
	size_t dropped = 0;	// bytes dropped since the held text filled up
	bool droppedBehind = false;	// they were dropped while the output was only behind, not taking nothing
	size_t noteSize = 0;	// held starts with this much of the note on what was dropped
	size_t noteCount = 0;	// the bytes that note counts
	bool lineOpen = false;	// the last byte passed on did not end a line
	int64_t progressAt = 0;	// when the output last took text, or text began to wait for it
	int64_t endBy = 0;	// at the end: held text is passed on until then
};

struct Capture {
	std::mutex lock;
	std::condition_variable ended;	// a thread has finished
	int users = 0;
	Pipe* pipe = nullptr;
};

// What signal handlers write to (uncapturedOutput): descriptor 1 while nothing is captured; while the
// capture runs, a descriptor of their own on its output. That one is never closed, so that a handler
// about to write on another thread never writes to a number the capture closed and a new file took:
// once the capture has ended it is put on /dev/null (dup3 does so in one step), which keeps no reader
// of the output waiting for its end.
volatile sig_atomic_t passedOnTo = 1;
int sayTo = -1;

// Under the capture's lock
void sayToOutput(int fd) {
	if(fd < 0) return;
	if(sayTo < 0) sayTo = fcntl(fd, F_DUPFD_CLOEXEC, 3);
	else if(dup3(fd, sayTo, O_CLOEXEC) < 0) return;
	if(sayTo >= 0) passedOnTo = sayTo;
}

void sayToOne() {
	passedOnTo = 1;
	if(sayTo < 0) return;
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	if(null < 0) return;
	dup3(null, sayTo, O_CLOEXEC);
	close(null);
}

// Never destroyed: the exit handler and late destructors still reach it
Capture& capture() {
	static Capture* c = new Capture();
	return *c;
}

int64_t milliseconds() {
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// A pipe or terminal is opened again for our own description of it, which can be made non-blocking
// without changing the one the shell and the terminal share with us. A file or a disk takes text at
// once, and is not opened again: a description of our own would write at its own offset.
void openOut(Pipe& p) {
	p.out = p.original;
	p.writing = PLAIN;
	struct stat s;
	if(p.original < 0 || fstat(p.original, &s) != 0) return;
	if(S_ISSOCK(s.st_mode)) {
		p.writing = SENT;
		return;
	}
	if(!S_ISFIFO(s.st_mode) && !S_ISCHR(s.st_mode)) return;
	p.terminal = S_ISCHR(s.st_mode);
	char path[64];
	snprintf(path, sizeof(path), "/proc/self/fd/%d", p.original);
	int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if(own >= 0) p.out = own;
	else p.writing = POLLED;
}

// Writes what the output takes now, never waiting for it: the bytes written, 0 when it takes none
// now, -1 when it never will
ssize_t writeNow(const Pipe& p, const char* data, size_t size) {
	if(p.writing == POLLED && p.terminal) {
		// A terminal with room has room for a character, and says no more: a write past its room would
		// wait, so one goes at a time while it has room, a page's worth a call at most
		size_t done = 0;
		if(size > PIPE_BUF) size = PIPE_BUF;
		while(done < size) {
			pollfd f = { p.out, POLLOUT, 0 };
			if(poll(&f, 1, 0) < 0 && errno != EINTR) break;
			if(f.revents & (POLLERR | POLLNVAL)) return done ? (ssize_t)done : -1;
			if(!(f.revents & POLLOUT)) break;
			ssize_t n = write(p.out, data + done, 1);
			if(n == 1) ++done;
			else if(n < 0 && errno != EINTR) return done || errno == EAGAIN ? (ssize_t)done : -1;
		}
		return (ssize_t)done;
	}
	if(p.writing == POLLED) {
		// A pipe takes what fits without waiting when asked to; where the system cannot ask, a page once
		// it has room, which a free page takes whole
		iovec v = { const_cast<char*>(data), size };
		for(;;) {
			ssize_t n = pwritev2(p.out, &v, 1, -1, RWF_NOWAIT);
			if(n >= 0) return n;
			if(errno == EINTR) continue;
			if(errno == EAGAIN) return 0;
			if(errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS) return -1;
			break;
		}
		pollfd f = { p.out, POLLOUT, 0 };
		if(poll(&f, 1, 0) != 1) return 0;
		if(f.revents & (POLLERR | POLLNVAL)) return -1;
		if(!(f.revents & POLLOUT)) return 0;
		if(size > PIPE_BUF) size = PIPE_BUF;
	}
	for(;;) {
		ssize_t n = p.writing == SENT ? send(p.out, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(p.out, data, size);
		if(n >= 0) return n;
		if(errno == EINTR) continue;
		return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
	}
}

// Once the output has taken all that was held, it is told how much was dropped after it, once. The
// console keeps only its last lines: the text is gone.
void noteDropped(Pipe& p) {
	if(!p.held.empty() || !p.dropped) return;
	char note[160];
	snprintf(note, sizeof(note), "%sWarning: %zu bytes printed while the output %s were dropped; the console shows only the last lines printed\n",
	         p.lineOpen ? "\n" : "", p.dropped, p.droppedBehind ? "was behind" : "took nothing");
	try {
		p.held = note;
	} catch(const std::bad_alloc&) {
		return;	// told once there is memory for it
	}
	p.noteSize = p.held.size();
	p.noteCount = p.dropped;
	p.dropped = 0;
}

// The output took n bytes from the front of what is held, chunk being their copy
void taken(Pipe& p, const char* chunk, size_t n) {
	p.progressAt = milliseconds();
	p.lineOpen = chunk[n - 1] != '\n';
	p.held.erase(0, n);
	p.noteSize -= std::min(p.noteSize, n);
	noteDropped(p);
}

// Text has waited a whole stall time for the output and it took none: it takes nothing, rather than
// being only behind the printer. Judged over time, not by whether it has room at one moment: a slow
// reader has none most of the time.
bool isStalled(const Pipe& p) {
	return !p.held.empty() && milliseconds() - p.progressAt >= outputStallMilliseconds;
}

// Text for the original output is held while it takes nothing, up to a bound; the caller holds the
// lock. True when there was none held before, and the thread must be told.
bool hold(Pipe& p, const char* data, size_t size) {
	if(!p.passOn || p.out < 0 || !size) return false;
	// What is held goes first, then the note, then new text
	if(p.dropped) {
		p.dropped += size;
		return false;
	}
	bool first = p.held.empty();
	if(first) p.progressAt = milliseconds();
	// A burst may outrun an output that goes on taking text (a file, a slow link): that is no reason
	// to drop any of it, only to hold more
	size_t limit = OUTPUT_HELD_LIMIT;
	if(p.held.size() + size > limit && !isStalled(p)) limit = OUTPUT_BEHIND_LIMIT;
	size_t keep = size;
	if(p.held.size() + size > limit) {
		// What fits is held up to its last whole line; the rest is dropped, and counted for the note
		keep = limit > p.held.size() ? limit - p.held.size() : 0;
		while(keep && data[keep - 1] != '\n') --keep;
	}
	// Memory running out drops the text as a full hold does: the thread that drains the pipe must
	// never end the program
	try {
		p.held.append(data, keep);
	} catch(const std::bad_alloc&) {
		keep = 0;
	}
	if(keep == size) return first;
	p.dropped = size - keep;
	p.droppedBehind = limit == OUTPUT_BEHIND_LIMIT;
	noteDropped(p);
	return first && !p.held.empty();
}

// Reads whatever the pipe holds, up to the most given; the caller holds the lock. True when text is
// held for the output that was not before.
bool drainLocked(Pipe& p, size_t most = SIZE_MAX) {
	char buffer[65536];
	bool first = false;
	for(size_t got = 0; got < most; got += sizeof(buffer)) {
		ssize_t n = read(p.readEnd, buffer, sizeof(buffer));
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) break;
		if(hold(p, buffer, (size_t)n)) first = true;
		if(!p.keep) continue;
		// The console's copy is cut as it grows, and without memory for it the console misses it
		try {
			p.pending.append(buffer, (size_t)n);
		} catch(const std::bad_alloc&) {
			continue;
		}
		if(p.pending.size() > PENDING_LIMIT) {
			size_t cut = p.pending.find('\n', p.pending.size() - PENDING_LIMIT);
			p.pending.erase(0, cut == std::string::npos ? p.pending.size() - PENDING_LIMIT : cut + 1);
		}
	}
	return first;
}

// Passes held text on as far as the output takes it now. The lock is let go while writing, so that
// the console and the printing threads never wait on the output; only this thread takes from the
// front of what is held. False when the output took nothing.
bool passOn(Pipe& p, std::unique_lock<std::mutex>& guard) {
	char chunk[65536];
	bool took = false;
	while(p.passOn && !p.held.empty()) {
		size_t size = p.held.size() < sizeof(chunk) ? p.held.size() : sizeof(chunk);
		memcpy(chunk, p.held.data(), size);
		guard.unlock();
		ssize_t n = writeNow(p, chunk, size);
		guard.lock();
		if(n < 0) {
			// A reader gone, a terminal closed: the console still has every line
			p.passOn = false;
			p.held.clear();
			p.dropped = 0;
			break;
		}
		if(n == 0) break;
		took = true;
		taken(p, chunk, (size_t)n);
	}
	return took;
}

// Writes all of the text while the output takes it, until the time given (once, without waiting, for
// 0); the lock is not held
void writeUntil(const Pipe& p, const char* text, size_t size, int64_t until) {
	bool room = false;
	for(size_t done = 0; done < size;) {
		ssize_t n = writeNow(p, text + done, size - done);
		if(n < 0) return;
		done += (size_t)n;
		int64_t left = until - milliseconds();
		if(done == size || left <= 0) return;
		if(n > 0) room = false;
		else if(room) {
			// It said it had room and took nothing: a moment before it is tried again
			poll(nullptr, 0, (int)std::min<int64_t>(left, RETRY_MS));
			room = false;
		} else {
			pollfd f = { p.out, POLLOUT, 0 };
			room = poll(&f, 1, (int)std::min<int64_t>(left, 100)) == 1;
		}
	}
}

// At the end, held text goes on while the output goes on taking it, until p.endBy: one that takes
// nothing for a stall time is left at once. What it did not take is counted in one last line.
void passOnAtEnd(Pipe& p, std::unique_lock<std::mutex>& guard) {
	char chunk[65536];
	bool taking = true;
	while(p.passOn && !p.held.empty()) {
		int64_t now = milliseconds();
		if(now >= p.endBy) break;
		if(isStalled(p)) {
			taking = false;
			break;
		}
		size_t size = p.held.size() < sizeof(chunk) ? p.held.size() : sizeof(chunk);
		memcpy(chunk, p.held.data(), size);
		int wait = (int)std::min<int64_t>(std::min(p.endBy, p.progressAt + outputStallMilliseconds) - now, 100);
		guard.unlock();
		ssize_t n = writeNow(p, chunk, size);
		if(n == 0) {
			// Room awaited, never past the bounds; an output that says it has room and takes nothing is
			// tried again a moment later
			pollfd f = { p.out, POLLOUT, 0 };
			if(poll(&f, 1, wait) == 1) {
				n = writeNow(p, chunk, size);
				if(n == 0) poll(nullptr, 0, std::min(wait, RETRY_MS));
			}
		}
		guard.lock();
		if(n < 0) {
			p.passOn = false;
			p.held.clear();
			p.dropped = 0;
			return;
		}
		if(n > 0) taken(p, chunk, (size_t)n);
	}
	if(!p.passOn || p.held.empty()) return;
	size_t left = p.held.size() - p.noteSize + p.dropped + (p.noteSize ? p.noteCount : 0);
	char note[160];
	int length = snprintf(note, sizeof(note), "%sWarning: %zu bytes printed were dropped as the program ended: the output did not take them in time\n",
	                      p.lineOpen ? "\n" : "", left);
	p.held.clear();
	p.dropped = p.noteSize = 0;
	p.stalled = true;
	// A reader still taking text gets a moment more for the line
	int64_t until = taking ? p.endBy + NOTE_MS : 0;
	guard.unlock();
	writeUntil(p, note, (size_t)length, until);
	guard.lock();
}

void closePipe(Pipe* p) {
	for(int fd : { p->readEnd, p->wake[0], p->wake[1], p->original }) {
		if(fd >= 0) close(fd);
	}
	if(p->out != p->original && p->out >= 0) close(p->out);
	delete p;
}

// When the end stops passing text on: OUTPUT_END_MS from now, and a margin before an alarm that is
// set (the end signals' watchdog), which ends the program when it comes
int64_t endDeadline() {
	int64_t now = milliseconds();
	int64_t by = now + OUTPUT_END_MS;
	itimerval timer;
	if(getitimer(ITIMER_REAL, &timer) == 0 && (timer.it_value.tv_sec || timer.it_value.tv_usec)) {
		int64_t due = now + (int64_t)timer.it_value.tv_sec * 1000 + timer.it_value.tv_usec / 1000;
		by = std::min(by, due - ALARM_MARGIN_MS);
	}
	int64_t watchdog = watchdogDueInMs();
	if(watchdog >= 0) by = std::min(by, now + watchdog - ALARM_MARGIN_MS);
	return by;
}

// Wakes the thread to look again: more text held, or the capture ends. The pipe never blocks; a
// full one wakes it anyway.
void wake(Pipe& p) {
	char byte = 1;
	while(write(p.wake[1], &byte, 1) < 0 && errno == EINTR) {}
}

// Empties the pipe as text arrives and passes it on as the output takes it, never waiting on the
// output while it holds the lock
void drainLoop(Capture* c, Pipe* p) {
	bool retry = false;
	for(;;) {
		bool waiting;
		{
			std::lock_guard<std::mutex> guard(c->lock);
			waiting = p->passOn && !p->held.empty();
		}
		// While there is text held, also for the output to take it (but for a moment after it said it
		// had room and took nothing)
		pollfd fds[3] = { { p->readEnd, POLLIN, 0 }, { p->wake[0], POLLIN, 0 }, { waiting && !retry ? p->out : -1, POLLOUT, 0 } };
		int ready = poll(fds, 3, retry ? RETRY_MS : -1);
		if(ready < 0 && errno == EINTR) continue;
		retry = false;
		if(fds[1].revents) {
			char bytes[64];
			while(read(p->wake[0], bytes, sizeof(bytes)) > 0) {}
		}
		std::unique_lock<std::mutex> guard(c->lock);
		drainLocked(*p, READ_ROUND);
		// Every writer gone (or the pipe unusable): nothing more will come
		bool gone = ready < 0 || ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN));
		if(p->stopping || gone) {
			// What was written before descriptor 1 was put back is still in the pipe
			drainLocked(*p);
			if(!p->endBy) p->endBy = endDeadline();
			passOnAtEnd(*p, guard);
			p->finished = true;
			c->ended.notify_all();
			if(p->detached) {
				guard.unlock();
				closePipe(p);
			}
			return;
		}
		if(fds[2].revents && !passOn(*p, guard) && (fds[2].revents & POLLOUT)) retry = true;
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
		sayToOne();
		return;
	}
	if(ours) {
		if(p->original >= 0) dup2(p->original, 1);
		else close(1);
	}
	if(!p->finished) {
		p->stopping = true;
		p->endBy = endDeadline();
		wake(*p);
	}
	// A running thread passes on the last of the text within its bounds, and needs the lock to do so.
	// One held in a write that waits after all (on a descriptor shared with others) is left to it: it
	// frees the pipe once the write returns.
	int64_t limit = p->endBy + NOTE_MS + JOIN_MS - milliseconds();
	if(!c.ended.wait_for(guard, std::chrono::milliseconds(std::max<int64_t>(limit, 0)), [p] { return p->finished; })) {
		p->keep = false;
		p->detached = true;
		p->pending.clear();
		p->drainer.detach();
		p->stalled = true;
	} else {
		// A finished thread has let go of the lock for good
		guard.unlock();
		p->drainer.join();
		guard.lock();
	}
	// An output that took nothing at the end takes nothing printed after it either: what the program
	// prints as it ends is dropped too, rather than waiting for it
	if(ours && p->stalled) {
		int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
		if(null >= 0) {
			dup2(null, 1);
			close(null);
		}
	}
	// The handlers' lines go where the program's go now
	sayToOne();
	if(!p->detached) closePipe(p);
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
	base::print("Warning: standard output cannot be captured: %s (%s)\n", base::Plain(what), base::Plain(strerror(errno)));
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
	// Our own: telling the thread never waits
	if(pipe2(p->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
		delete p;
		return fail("no pipe", ends);
	}
	p->original = fcntl(1, F_DUPFD_CLOEXEC, 3);	// -1 when there was no standard output: nothing to pass on
	openOut(*p);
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
	sayToOutput(p->out);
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
	// Text read here for the output is passed on by the thread, which may be waiting for the pipe alone
	if(drainLocked(*c.pipe)) wake(*c.pipe);
	text += c.pipe->pending;
	c.pipe->pending.clear();
}

}
}
