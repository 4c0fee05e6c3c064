#include "platform/outputcapture.h"
#include "platform/platform.h"
#include "inchild.h"
#include "support/syscallhooks.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <termios.h>
#include <thread>

namespace {
int64_t nowMs() {
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Standard output made the write end of a new pipe, of pipeSize bytes unless 0; its read end. In a
// test's child, which ends when that cannot be made
int outputToPipe(int pipeSize = 0) {
	int ends[2];
	if(pipe(ends) != 0) _exit(3);
	if(pipeSize) fcntl(ends[1], F_SETPIPE_SZ, pipeSize);
	dup2(ends[1], STDOUT_FILENO);
	close(ends[1]);
	return ends[0];
}

// A reader that is slow but alive, as a terminal over a slow link is: takes at most a piece at a
// time from its end, with a pause after each, until the writers are gone. It tells how much it has,
// and whether a warning came.
struct SlowReader {
	std::string got;
	std::atomic<size_t> size { 0 };
	std::atomic<bool> warned { false };
	std::thread thread;
	SlowReader(int fd, size_t piece, int pauseMs) {
		thread = std::thread([this, fd, piece, pauseMs] {
			std::string buffer(piece, 0);
			for(;;) {
				ssize_t n = read(fd, &buffer[0], piece);
				if(n < 0 && errno == EINTR) continue;
				if(n <= 0) return;
				size_t before = got.size();
				got.append(buffer.data(), (size_t)n);
				if(got.find("Warning: ", before < 8 ? 0 : before - 8) != std::string::npos) warned = true;
				size = got.size();
				poll(nullptr, 0, pauseMs);
			}
		});
	}
	// Once the writers are gone
	std::string all() {
		thread.join();
		return got;
	}
};

// Lines of numbered text, this many bytes or a line more
std::string burst(size_t bytes, const char* what) {
	std::string text;
	char line[96];
	for(int i = 0; text.size() < bytes; ++i) text.append(line, (size_t)snprintf(line, sizeof(line), "line %d of %s, which a slow reader takes\n", i, what));
	return text;
}

void tellParent(int fd, const std::string& text) {
	ssize_t unused = write(fd, text.data(), text.size());
	(void)unused;
}

// What passed on is the printed text whole, or as far as it went and then the end's line saying how
// much was not (on a line of its own): "" when so, else what is wrong
std::string wholeOrCounted(const std::string& printed, const std::string& passed) {
	if(passed == printed) return "";
	const std::string tail = " bytes printed were dropped as the program ended: the output did not take them in time\n";
	size_t at = passed.rfind("Warning: ");
	if(at == std::string::npos || passed.size() < tail.size() || passed.compare(passed.size() - tail.size(), std::string::npos, tail) != 0)
		return "passed on " + std::to_string(passed.size()) + " of " + std::to_string(printed.size()) + " bytes, and no line saying what was not\n";
	// The text as far as it went: ending a line, or inside one, which the warning ends first
	size_t text = at;
	bool whole = printed.compare(0, text, passed, 0, text) == 0 && (!text || printed[text - 1] == '\n');
	if(!whole) {
		--text;
		if(!at || passed[text] != '\n' || printed.compare(0, text, passed, 0, text) != 0 || printed[text - 1] == '\n') return "what was passed on is not what was printed\n";
	}
	size_t counted = strtoul(passed.c_str() + at + 9, nullptr, 10);
	if(counted != printed.size() - text)
		return "the line counts " + std::to_string(counted) + " bytes not passed on, not " + std::to_string(printed.size() - text) + "\n";
	return "";
}
}

// The output is a reader that is slow but goes on reading (a terminal over a slow link, "| ssh host
// 'cat > log'"); the program prints a burst and ends. The end passes held text on while the reader
// takes any, judged over time and not by whether it has room at one moment, for OUTPUT_END_MS at
// most: the reader gets the whole text, or what it took and one last line saying how many bytes it
// did not, those dropped earlier in the run included. An alarm set (the end signals' watchdog) ends the
// wait a second before it is due. The stall time is lengthened so that a busy machine cannot make the
// reader look stalled; the reader is slow by its pauses.
TEST(SlowOutput, AtTheEndAReaderThatGoesOnTakingGetsAllOrALineOfWhatItDidNot) {
	struct Case {
		const char* name;
		int pauseMs;
		unsigned alarmSeconds;	// 0: none
		size_t bytes;
	};
	const Case cases[] = {
		{ "4 KiB every 30 ms", 30, 0, 450000 },
		{ "4 KiB every 150 ms", 150, 0, 450000 },
		{ "4 KiB every 150 ms, an alarm due in 3 s", 150, 3, 450000 },
		// Past what is held for a reader behind: the rest dropped as it came, and counted at the end
		{ "4 KiB every 150 ms, a burst past the bound", 150, 0, base::platform::OUTPUT_BEHIND_LIMIT + (1 << 20) },
	};
	for(const Case& c: cases) {
		SCOPED_TRACE(c.name);
		std::string out;
		int status = inChild([&c] {
			int report = dup(STDOUT_FILENO);
			// The alarm is only the end's bound here; it does not end the child
			signal(SIGALRM, [](int) {});
			base::platform::outputStallMilliseconds = 60000;
			const int readEnd = outputToPipe(4096);
			SlowReader reader(readEnd, 4096, c.pauseMs);
			if(!base::platform::startOutputCapture()) _exit(4);
			std::string printed = burst(c.bytes, "a burst");
			fputs(printed.c_str(), stdout);
			if(c.alarmSeconds) alarm(c.alarmSeconds);
			int64_t start = nowMs();
			if(c.alarmSeconds) base::platform::endOutputCapture();
			else base::platform::stopOutputCapture();
			int64_t took = nowMs() - start;
			alarm(0);
			close(STDOUT_FILENO);
			std::string passed = reader.all();
			std::string wrong = wholeOrCounted(printed, passed);
			tellParent(report, wrong);
			// Not all of it: the reader went on taking text, so the end waited as long as it may
			int64_t bound = c.alarmSeconds ? c.alarmSeconds * 1000 - 1500 : base::platform::OUTPUT_END_MS - 50;
			if(wrong.empty() && passed != printed && took < bound)
				tellParent(report, "the end left a reader that went on taking text after " + std::to_string(took) + " ms\n");
			// The end stops a second before the alarm is due, where the reader alone would keep it for
			// OUTPUT_END_MS: judged half way between, so a busy machine's delays cannot decide it
			int64_t latest = ((int64_t)c.alarmSeconds * 1000 - 1000 + base::platform::OUTPUT_END_MS) / 2;
			if(c.alarmSeconds && took >= latest)
				tellParent(report, "the end did not stop before the alarm due in " + std::to_string(c.alarmSeconds) + " s: it took " + std::to_string(took) + " ms\n");
			// Nor does it wait past OUTPUT_END_MS for a reader that would take the whole of it far later:
			// judged half way between, or at twice the bound
			int64_t all = (int64_t)(printed.size() / 4096) * c.pauseMs;
			int64_t bounded = std::min<int64_t>((base::platform::OUTPUT_END_MS + all) / 2, 2 * base::platform::OUTPUT_END_MS);
			if(!c.alarmSeconds && all >= 2 * base::platform::OUTPUT_END_MS && took >= bounded)
				tellParent(report, "the end waited " + std::to_string(took) + " ms for a reader that would take it all in " + std::to_string(all) + " ms\n");
			_exit(0);
		}, out);
		EXPECT_EQ(out, "");
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
	}
}

// A reader that takes text steadily but slower than a burst comes (a file on a slow disk, a pipe to a
// busy program) is behind, not stalled: up to OUTPUT_BEHIND_LIMIT is held for it, not the bound of one
// that takes nothing, and it gets every byte. Its pipe is full most of the time: at the moment the
// held text passes the smaller bound it may well have no room.
TEST(SlowOutput, AReaderThatIsOnlyBehindGetsABurstPastTheBoundOfOneThatTakesNothing) {
	std::string out;
	int status = inChild([] {
		int report = dup(STDOUT_FILENO);
		base::platform::outputStallMilliseconds = 60000;
		const int readEnd = outputToPipe();
		SlowReader reader(readEnd, 16384, 5);
		if(!base::platform::startOutputCapture()) _exit(4);
		std::string printed = burst(4 * base::platform::OUTPUT_HELD_LIMIT, "four megabytes");
		fputs(printed.c_str(), stdout);
		fflush(stdout);
		// Awaited with a deadline of minutes: every byte, or a line saying some were dropped
		for(int64_t until = nowMs() + 240000; nowMs() < until && reader.size < printed.size() && !reader.warned;) poll(nullptr, 0, 50);
		base::platform::stopOutputCapture();
		close(STDOUT_FILENO);
		std::string passed = reader.all();
		if(passed != printed) {
			size_t at = passed.find("Warning: ");
			tellParent(report, "passed on " + std::to_string(passed.size()) + " of " + std::to_string(printed.size()) + " bytes" +
			                       (at == std::string::npos ? "" : ", then: " + passed.substr(at, passed.find('\n', at) - at)) + "\n");
		}
		_exit(0);
	}, out);
	EXPECT_EQ(out, "");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
}

namespace {
// The kinds of standard output a shell hands the program, shared with it and with the terminal
enum OutputKind { A_PIPE, A_SOCKET, A_TERMINAL, A_TERMINAL_NOT_OPENED_AGAIN };

// Its writing end (put on descriptor 1 by the caller) and reading end; a terminal's is raw, so that
// what is read is what was written
bool makeOutput(OutputKind kind, int& writer, int& reader) {
	int ends[2];
	if(kind == A_PIPE) {
		if(pipe(ends) != 0) return false;
		reader = ends[0];
		writer = ends[1];
		return true;
	}
	if(kind == A_SOCKET) {
		if(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
		reader = ends[0];
		writer = ends[1];
		return true;
	}
	termios raw;
	cfmakeraw(&raw);
	return openpty(&reader, &writer, nullptr, &raw, nullptr) == 0;
}

// A terminal the program may not open again (another user's, as after su): its reopening through
// /proc fails, and it is written through the shared description, only as far as it has room
void refuseReopening() {
	syscallhooks::openError = [](const char* path, int) { return strncmp(path, "/proc/self/fd/", 14) == 0 ? EACCES : 0; };
}

// Reads what the reader end holds into text until it holds the piece given, for minutes at most
bool readFor(int reader, std::string& text, const std::string& piece) {
	for(int64_t until = nowMs() + 240000; nowMs() < until && text.find(piece) == std::string::npos;) {
		pollfd f = { reader, POLLIN, 0 };
		if(poll(&f, 1, 100) != 1) continue;
		char buffer[4096];
		ssize_t n = read(reader, buffer, sizeof(buffer));
		if(n > 0) text.append(buffer, (size_t)n);
	}
	return text.find(piece) != std::string::npos;
}
}

// The description of standard output is shared with the shell and the terminal: made non-blocking,
// it would make their writes fail with EAGAIN. The capture writes through one of its own, or with
// MSG_DONTWAIT, or only as far as the output has room, and never changes its mode: not while text
// passes, nor after the end.
TEST(SlowOutput, TheSharedDescriptionKeepsItsBlockingMode) {
	const struct {
		OutputKind kind;
		const char* name;
	} cases[] = { { A_PIPE, "a pipe" }, { A_SOCKET, "a socket" }, { A_TERMINAL, "a terminal" }, { A_TERMINAL_NOT_OPENED_AGAIN, "a terminal not opened again" } };
	for(const auto& c: cases) {
		SCOPED_TRACE(c.name);
		std::string out;
		int status = inChild([&c] {
			int report = dup(STDOUT_FILENO);
			int writer = -1, reader = -1;
			if(!makeOutput(c.kind, writer, reader)) _exit(3);
			if(c.kind == A_TERMINAL_NOT_OPENED_AGAIN) refuseReopening();
			dup2(writer, STDOUT_FILENO);
			if(!base::platform::startOutputCapture()) _exit(4);
			auto blocking = [&](const char* when) {
				if(fcntl(writer, F_GETFL) & O_NONBLOCK) tellParent(report, std::string("non-blocking ") + when + "\n");
			};
			printf("a line passed on\n");
			fflush(stdout);
			std::string passed;
			if(!readFor(reader, passed, "a line passed on\n")) tellParent(report, "nothing passed on\n");
			blocking("while the capture passes text on");
			base::platform::stopOutputCapture();
			syscallhooks::openError = nullptr;
			blocking("after the end");
			_exit(0);
		}, out);
		EXPECT_EQ(out, "");
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
	}
}

namespace {
// The system call each other thread of the process waits in (-1 for one running), as the system shows
// it; false when it does not
bool waitingCalls(std::vector<long>& calls) {
	calls.clear();
	DIR* tasks = opendir("/proc/self/task");
	if(!tasks) return false;
	bool seen = true;
	long self = syscall(SYS_gettid);
	while(dirent* e = readdir(tasks)) {
		if(e->d_name[0] == '.' || atol(e->d_name) == self) continue;
		std::string path = std::string("/proc/self/task/") + e->d_name + "/syscall";
		FILE* f = fopen(path.c_str(), "r");
		char line[256] = "";
		if(!f || !fgets(line, sizeof(line), f)) seen = false;
		if(f) fclose(f);
		calls.push_back(line[0] >= '0' && line[0] <= '9' ? atol(line) : -1);
	}
	closedir(tasks);
	return seen;
}
}

// A terminal that cannot be opened again is written through the description shared with the shell,
// which blocks: a write past its room would hold the capture's thread until someone reads, and the
// end would wait for it. Here the terminal's reader has made room for less than a page and stops
// reading: the thread writes what fits and then waits in poll, never in write, and the end is over
// in its own time.
TEST(SlowOutput, ATerminalNotOpenedAgainIsWrittenOnlyAsFarAsItHasRoom) {
	std::string out;
	int status = inChild([] {
		// Ended rather than held for minutes by a write that waits
		alarm(120);
		int report = dup(STDOUT_FILENO);
		int writer = -1, reader = -1;
		if(!makeOutput(A_TERMINAL, writer, reader)) _exit(3);
		// Filled through a description of the test's own, then read a little: room for some bytes,
		// fewer than a page
		int filler = open(ttyname(writer), O_WRONLY | O_NONBLOCK | O_NOCTTY);
		if(filler < 0) _exit(5);
		std::string dots(1000, '.');
		size_t filled = 0;
		for(ssize_t n; (n = write(filler, dots.data(), dots.size())) > 0;) filled += (size_t)n;
		size_t took = 0;
		pollfd room = { writer, POLLOUT, 0 };
		for(int64_t until = nowMs() + 240000; poll(&room, 1, 20) != 1;) {
			char some[500];
			ssize_t n = read(reader, some, sizeof(some));
			if(n <= 0 || nowMs() > until) {
				tellParent(report, "the terminal had no room after it was read\n");
				_exit(0);
			}
			took += (size_t)n;
		}
		refuseReopening();
		dup2(writer, STDOUT_FILENO);
		if(!base::platform::startOutputCapture()) _exit(4);
		std::string printed = burst(100000, "a burst for a terminal");
		fputs(printed.c_str(), stdout);
		fflush(stdout);
		// Awaited: the terminal has no room left, and every other thread waits in a call
		std::vector<long> calls;
		bool seen = true, settled = false;
		for(int64_t until = nowMs() + 240000; seen && !settled && nowMs() < until;) {
			poll(nullptr, 0, 20);
			pollfd f = { writer, POLLOUT, 0 };
			seen = waitingCalls(calls);
			settled = poll(&f, 1, 0) == 0 && std::find(calls.begin(), calls.end(), -1) == calls.end();
		}
		if(!seen) {
			tellParent(report, "skip: the system does not show its threads' calls\n");
			_exit(0);
		}
		if(!settled) tellParent(report, "the terminal kept room, or a thread kept running\n");
		if(std::find(calls.begin(), calls.end(), (long)SYS_write) != calls.end()) tellParent(report, "a thread waits in write\n");
		base::platform::stopOutputCapture();
		syscallhooks::openError = nullptr;
		close(STDOUT_FILENO);
		close(writer);
		close(filler);
		// What it holds: the dots, then as much of the text as had room
		std::string passed;
		for(int64_t until = nowMs() + 240000; nowMs() < until;) {
			pollfd f = { reader, POLLIN, 0 };
			if(poll(&f, 1, 100) != 1) continue;
			char buffer[4096];
			ssize_t n = read(reader, buffer, sizeof(buffer));
			if(n <= 0) break;
			passed.append(buffer, (size_t)n);
		}
		size_t text = passed.size() - (filled - took);
		if(passed.size() < filled - took || passed.compare(0, filled - took, std::string(filled - took, '.')) != 0)
			tellParent(report, "the terminal lost what was in it\n");
		else if(text == 0 || text >= printed.size() || printed.compare(0, text, passed, filled - took, text) != 0)
			tellParent(report, "the terminal got " + std::to_string(text) + " bytes of text, not a part of what was printed\n");
		_exit(0);
	}, out);
	if(out.rfind("skip: ", 0) == 0) GTEST_SKIP() << out;
	EXPECT_EQ(out, "");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
}

// Text dropped while the output was only behind (it took text within its stall time, only slower than
// the burst came) is said so in the note, not as taken by nothing. Here the reader starts once the
// whole burst, past what is held for it, has been printed.
TEST(SlowOutput, TheNoteOnDroppedTextSaysTheOutputWasOnlyBehind) {
	std::string out;
	int status = inChild([] {
		int report = dup(STDOUT_FILENO);
		base::platform::outputStallMilliseconds = 60000;
		const int readEnd = outputToPipe();
		if(!base::platform::startOutputCapture()) _exit(4);
		std::string printed = burst(base::platform::OUTPUT_BEHIND_LIMIT + (2 << 20), "a burst past the bound");
		fputs(printed.c_str(), stdout);
		// All of it read from the capture's pipe, held or dropped
		std::string back;
		base::platform::takeCapturedOutput(back);
		SlowReader reader(readEnd, 65536, 0);
		for(int64_t until = nowMs() + 240000; nowMs() < until && !reader.warned;) poll(nullptr, 0, 50);
		base::platform::stopOutputCapture();
		close(STDOUT_FILENO);
		std::string passed = reader.all();
		size_t at = passed.find("Warning: ");
		if(at == std::string::npos) {
			tellParent(report, "no note: passed on " + std::to_string(passed.size()) + " of " + std::to_string(printed.size()) + " bytes\n");
			_exit(0);
		}
		// The text as far as it went: ending a line, or inside one, which the note ends first
		size_t text = at && printed[at - 1] != '\n' ? at - 1 : at;
		std::string expected = printed.substr(0, text) + (text < at ? "\n" : "") + "Warning: " + std::to_string(printed.size() - text) +
			" bytes printed while the output was behind were dropped; the console shows only the last lines printed\n";
		if(passed != expected)
			tellParent(report, "passed on " + std::to_string(text) + " of " + std::to_string(printed.size()) + " bytes" +
			                       (passed.compare(0, text, printed, 0, text) ? ", not as printed" : "") + ", then: " + passed.substr(at) + "\n");
		_exit(0);
	}, out);
	EXPECT_EQ(out, "");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << described(status);
}

// The end's limit counts from the signal, whatever the main loop took to come round: a loop late by
// most of it leaves the end of the capture only what is left, not OUTPUT_END_MS more, nor the limit
// counted from the loop's end. Here the limit is 6 s, the loop comes round after 4 s, and the reader
// would take the burst far later: the end comes by 6 s, where either of those would end it after 9.
TEST(SlowOutput, AnEndSignalsLimitHoldsWhenTheLoopComesRoundLate) {
	std::string out;
	int status = inChild([] {
		int report = dup(STDOUT_FILENO);
		base::platform::outputStallMilliseconds = 60000;
		const int readEnd = outputToPipe(4096);
		SlowReader reader(readEnd, 4096, 150);
		if(!base::platform::startOutputCapture()) _exit(4);
		fputs(burst(450000, "a late end").c_str(), stdout);
		fflush(stdout);
		signal(SIGTERM, SIG_DFL);
		base::platform::setEndingSecondsForTest(6);
		base::platform::catchEndSignals();
		tellParent(report, std::to_string(nowMs()) + "\n");
		raise(SIGTERM);
		// The loop comes round late
		poll(nullptr, 0, 4000);
		base::platform::endingBySignal();
		base::platform::releaseEndSignals();
		base::platform::endBySignal(base::platform::endSignal());
		_exit(3);
	}, out);
	int64_t ended = nowMs();
	ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status);
	int64_t took = ended - atoll(out.c_str());
	// Within its 6 s, where OUTPUT_END_MS after the loop would be 9 s: judged half way between
	EXPECT_LT(took, (6000 + 4000 + base::platform::OUTPUT_END_MS) / 2) << "ended " << took << " ms after the signal";
}
