#include "placement.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace base {
namespace platform {

namespace {
// A folder whose file system has no hard links refuses a link with one of these
bool refusesLinks(int error) {
	return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// A file system (or kernel) that cannot rename without replacing refuses with one of these
bool refusesNoReplace(int error) {
	return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}


// Creates the name alone and fills it from the hidden file; one not filled whole is removed
bool fillAlone(const Placement& p, const char* name) {
	if(!p.buffer || !p.bufferSize) {
		errno = EINVAL;
		return false;
	}
	int from = p.source >= 0 ? p.source : open(p.hidden, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if(from < 0) return false;
	int to = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, p.mode == Placement::AS_CREATED ? 0666 : 0600);
	if(to < 0) {
		int error = errno;
		if(from != p.source) close(from);
		errno = error;
		return false;
	}
	bool copied = true;
	off_t at = 0;
	for(ssize_t n; copied && (n = pread(from, p.buffer, p.bufferSize, at)) != 0;) {
		if(n < 0) copied = errno == EINTR;
		else {
			copied = writeWhole(to, p.buffer, (size_t)n);
			at += n;
		}
	}
	copied = copied && Placement::finish(to, p.mode);
	if(copied && p.filled) p.filled(to, p.context);
	int error = errno;
	if(close(to) != 0 && copied) {
		copied = false;
		error = errno;
	}
	if(from != p.source) close(from);
	if(!copied) unlink(name);
	errno = error;
	return copied;
}
}

bool writeWhole(int fd, const char* data, size_t size) {
	while(size) {
		ssize_t n = write(fd, data, size);
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) {
			if(n == 0) errno = EIO;
			return false;
		}
		data += n;
		size -= (size_t)n;
	}
	return true;
}

int renameWithoutReplacing(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
	return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#elif defined(SYS_renameat2)
	return (int)syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1u);
#else
	errno = ENOSYS;
	return -1;
#endif
}

bool Placement::finish(int fd, unsigned mode) {
	if(mode != AS_CREATED && fchmod(fd, (mode_t)(mode & 07777)) != 0) return false;
	return fsync(fd) == 0;
}

int Placement::place() const {
	// link() and the rename never replace what is there, a dangling link included: a taken name tries
	// the next
	enum { LINK, RENAME, FILL } way = LINK;
	int placed = 0, error = EEXIST;
	for(int n = 1; n <= tries;) {
		const char* next = name(n, context);
		if(!next) {
			error = errno ? errno : ENAMETOOLONG;
			break;
		}
		bool done = way == LINK ? link(hidden, next) == 0 : way == RENAME ? renameWithoutReplacing(hidden, next) == 0 : fillAlone(*this, next);
		if(done) {
			placed = n;
			break;
		}
		error = errno;
		if(way == LINK && refusesLinks(error)) way = RENAME;
		else if(way == RENAME && refusesNoReplace(error)) way = FILL;
		else if(error == EEXIST) ++n;
		else break;
	}
	// Renamed, it is gone already; linked or filled, its name goes
	if(!placed || way != RENAME) unlink(hidden);
	if(!placed) errno = error;
	return placed;
}

}
}
