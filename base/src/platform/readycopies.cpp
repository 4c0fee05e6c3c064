// Copies of unsaved work kept ready for the watchdog (endsignals.cpp), which ends a main loop stuck
// elsewhere (a driver call that hangs, a long load) and would lose the edits the loop was to save.
//
// The watchdog's handler runs on its own thread beside the main thread, which may be changing the
// list; where that thread could not be made, on any thread that does not block SIGALRM. So the handler
// only reads immutable entries published through an atomic pointer. The main thread, the only one
// that changes them, publishes a new list and frees the one it replaced unless the handler has begun
// to read: a handler never returns (the program ends after it), so what it may hold is simply never
// freed. Both sides use sequentially consistent atomics:
// either the handler sees the new list, or the main thread sees that the handler has begun.
// Two handlers may come at once (the watchdog's and a crash's, on two threads): the first writes them,
// the other waits for the end the first's bound brings.
#include "platform.h"
#include "outputcapture.h"
#include "placement.h"
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace base {
namespace platform {

namespace {
struct Entry {
	std::string key;
	struct Place {
		std::string folder, stem[3], shown[3], temporary;
	} places[2];
	int placeCount;
	std::string suffix, data, said, failed;
	unsigned mode;
};
typedef std::vector<const Entry*> Entries;

std::atomic<const Entries*> ready(nullptr);
// The thread writing them, 0 before
std::atomic<pid_t> writer(0);

// Lock-free, or the handler could wait on a lock the thread it interrupted holds
static_assert(std::atomic<const Entries*>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free, "");

// The new list in place of the old one, and what it no longer holds freed while no handler can read it
void publish(Entries* next, const Entry* retired) {
	const Entries* old = ready.exchange(next->empty() ? nullptr : next);
	if(next->empty()) delete next;
	if(writer.load()) return;
	delete old;
	delete retired;
}

// As the watchdog's own lines: past the capture, and dropped when the output has no room now
void sayPast(const char* text, size_t length) {
	pollfd out = { uncapturedOutput(), POLLOUT, 0 };
	if(poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) return;
	ssize_t unused = write(out.fd, text, length);
	(void)unused;
}

// Async-signal-safe: no allocation, no locks, no stdio
char line[65536];
char path[8192];

size_t append(size_t at, const char* text, size_t length) {
	if(at + length >= sizeof(line)) length = at < sizeof(line) - 1 ? sizeof(line) - 1 - at : 0;
	memcpy(line + at, text, length);
	return at + length;
}

// ".2" ... ".99"
size_t tailOf(int n, char* tail) {
	if(n == 1) return 0;
	size_t k = 0;
	tail[k++] = '.';
	if(n >= 10) tail[k++] = (char)('0' + n / 10);
	tail[k++] = (char)('0' + n % 10);
	return k;
}

// The folders of a place that is not the file's own, made as the loop makes them
void makeFolders(const std::string& folder) {
	if(folder.size() >= sizeof(path)) return;
	memcpy(path, folder.c_str(), folder.size() + 1);
	for(size_t i = 1; i < folder.size(); ++i) {
		if(path[i] != '/') continue;
		path[i] = 0;
		mkdir(path, 0700);
		path[i] = '/';
	}
}

// The n-th name of a place, made in path
struct Naming {
	const Entry* entry;
	const Entry::Place* place;
};

const char* nameOf(int n, void* context) {
	const Naming& naming = *(const Naming*)context;
	char tail[4];
	size_t tailLength = tailOf(n, tail);
	const std::string& stem = naming.place->stem[n == 1 ? 0 : n < 10 ? 1 : 2];
	const std::string& suffix = naming.entry->suffix;
	if(stem.size() + suffix.size() + tailLength >= sizeof(path)) {
		errno = ENAMETOOLONG;
		return nullptr;
	}
	memcpy(path, stem.data(), stem.size());
	memcpy(path + stem.size(), suffix.data(), suffix.size());
	memcpy(path + stem.size() + suffix.size(), tail, tailLength);
	path[stem.size() + suffix.size() + tailLength] = 0;
	return path;
}

// What a name filled alone is copied through
char copying[65536];
char hidden[8192];

// The place's hidden name with this process's id: two programs stuck writing the same copy never
// remove each other's
const char* hiddenName(const Entry::Place& p) {
	char digits[12];
	size_t n = 0;
	for(unsigned id = (unsigned)getpid(); id || !n; id /= 10) digits[n++] = (char)('0' + id % 10);
	const std::string& start = p.temporary;
	if(start.size() + n + 7 > sizeof(hidden)) return nullptr;
	memcpy(hidden, start.data(), start.size());
	size_t at = start.size();
	while(n) hidden[at++] = digits[--n];
	memcpy(hidden + at, ".ready", 7);
	return hidden;
}

// The copy in the first free name of the place; the name's index, or 0. Written whole under a hidden
// name first and then given its own as the loop's copies are (placement.h): a copy seen is always whole
int writeInPlace(const Entry& e, const Entry::Place& p) {
	const char* temporary = hiddenName(p);
	if(!temporary) return 0;
	// One left by an earlier program of this id is ours to replace; a link there is removed, not followed
	unlink(temporary);
	int fd = open(temporary, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
	if(fd < 0) return 0;
	// Read through when a name is filled alone: its mode may not let us open it again
	int source = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	bool done = writeWhole(fd, e.data.data(), e.data.size()) && Placement::finish(fd, e.mode);
	if(close(fd) != 0) done = false;
	if(!done) {
		if(source >= 0) close(source);
		unlink(temporary);
		return 0;
	}
	Naming naming = { &e, &p };
	Placement placement;
	placement.hidden = temporary;
	placement.source = source;
	placement.mode = e.mode;
	placement.name = nameOf;
	placement.context = &naming;
	placement.tries = 99;
	placement.buffer = copying;
	placement.bufferSize = sizeof(copying);
	placement.filled = nullptr;
	int placed = placement.place();
	if(source >= 0) close(source);
	if(!placed) return 0;
	// The new name on the disk as well
	int folder = open(p.folder.empty() ? "." : p.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if(folder >= 0) {
		fsync(folder);
		close(folder);
	}
	return placed;
}
}

void setReadyCopy(const char* key, const ReadyCopy& copy) {
	if(!key) return;
	Entry* e = new Entry;
	e->key = key;
	e->placeCount = copy.placeCount < 0 ? 0 : copy.placeCount > 2 ? 2 : copy.placeCount;
	for(int i = 0; i < e->placeCount; ++i) {
		const ReadyCopy::Place& from = copy.places[i];
		Entry::Place& to = e->places[i];
		to.folder = from.folder ? from.folder : "";
		for(int k = 0; k < 3; ++k) {
			to.stem[k] = from.stem[k] ? from.stem[k] : "";
			to.shown[k] = from.shown[k] ? from.shown[k] : "";
		}
		to.temporary = from.temporary ? from.temporary : "";
	}
	e->suffix = copy.suffix ? copy.suffix : "";
	e->data.assign((const char*)copy.data, copy.data ? copy.size : 0);
	e->said = copy.said ? copy.said : "";
	e->failed = copy.failed ? copy.failed : "";
	e->mode = copy.mode & 07777;
	const Entries* now = ready.load();
	Entries* next = now ? new Entries(*now) : new Entries;
	const Entry* retired = nullptr;
	for(const Entry*& x: *next) {
		if(x->key != e->key) continue;
		retired = x;
		x = e;
	}
	if(!retired) next->push_back(e);
	publish(next, retired);
}

void dropReadyCopy(const char* key) {
	const Entries* now = key ? ready.load() : nullptr;
	if(!now) return;
	Entries* next = new Entries;
	const Entry* retired = nullptr;
	for(const Entry* x: *now) {
		if(x->key == key) retired = x;
		else next->push_back(x);
	}
	if(!retired) {
		delete next;
		return;
	}
	publish(next, retired);
}

const void* readyCopyData(const char* key, size_t& size) {
	const Entries* now = key ? ready.load() : nullptr;
	if(now) for(const Entry* x: *now) {
		if(x->key != key) continue;
		size = x->data.size();
		return x->data.data();
	}
	return nullptr;
}

const char* readyCopyKey(size_t i) {
	const Entries* now = ready.load();
	return now && i < now->size() ? (*now)[i]->key.c_str() : nullptr;
}

bool anyReadyCopy() { return ready.load() != nullptr; }

void writeReadyCopies() {
	pid_t self = (pid_t)syscall(SYS_gettid), first = 0;
	if(!writer.compare_exchange_strong(first, self)) {
		// A fault in this thread's own writing ends at once; another thread's writing ends the program
		if(first == self) return;
		for(;;) pause();
	}
	const Entries* entries = ready.load();
	if(!entries) return;
	for(const Entry* e: *entries) {
		int n = 0;
		const Entry::Place* p = nullptr;
		for(int i = 0; i < e->placeCount && !n; ++i) {
			p = &e->places[i];
			if(i > 0) makeFolders(p->folder);
			n = writeInPlace(*e, *p);
		}
		if(!n) {
			sayPast(e->failed.data(), e->failed.size());
			continue;
		}
		char tail[4];
		size_t tailLength = tailOf(n, tail);
		const std::string& shown = p->shown[n == 1 ? 0 : n < 10 ? 1 : 2];
		size_t at = append(0, e->said.data(), e->said.size());
		at = append(at, shown.data(), shown.size());
		at = append(at, e->suffix.data(), e->suffix.size());
		at = append(at, tail, tailLength);
		at = append(at, "\n", 1);
		sayPast(line, at);
	}
}

}
}
