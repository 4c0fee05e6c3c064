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


// A file system (or kernel) that cannot rename at all refuses with one of these
bool refusesRename(int error) {
	return error == EPERM || error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The name created alone, empty and unreadable, so that no other program takes it meanwhile; then the
// hidden file renamed over it, which replaces only that: 1 placed, 0 with errno, -1 with the name
// created (to fill) where the file system cannot rename at all
int claimAndRename(const Placement& p, const char* name, int& claimed) {
	claimed = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
	if(claimed < 0) return 0;
	if(rename(p.hidden, name) == 0) {
		close(claimed);
		claimed = -1;
		return 1;
	}
	int error = errno;
	if(refusesRename(error)) return -1;
	close(claimed);
	claimed = -1;
	unlink(name);
	errno = error;
	return 0;
}

// Fills the name created alone (to) from the hidden file. It has no permissions until it is whole and
// on the disk: a program ended meanwhile leaves nothing anyone but root may read. One not filled whole
// is removed.
bool fillAlone(const Placement& p, const char* name, int to) {
	if(!p.buffer || !p.bufferSize) {
		close(to);
		unlink(name);
		errno = EINVAL;
		return false;
	}
	int from = p.source >= 0 ? p.source : open(p.hidden, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if(from < 0) {
		int error = errno;
		close(to);
		unlink(name);
		errno = error;
		return false;
	}
	// The mode the hidden file has been given, or had from its creation
	struct stat hidden;
	unsigned mode = p.mode;
	if(mode == Placement::AS_CREATED) mode = fstat(from, &hidden) == 0 ? (unsigned)(hidden.st_mode & 07777) : 0600;
	bool copied = true;
	off_t at = 0;
	for(ssize_t n; copied && (n = pread(from, p.buffer, p.bufferSize, at)) != 0;) {
		if(n < 0) copied = errno == EINTR;
		else {
			copied = writeWhole(to, p.buffer, (size_t)n);
			at += n;
		}
	}
	copied = copied && fsync(to) == 0 && Placement::finish(to, mode);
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
	// link(), the rename and the name claimed never replace what is there, a dangling link included: a
	// taken name tries the next
	enum { LINK, RENAME, CLAIM, FILL } way = LINK;
	int placed = 0, error = EEXIST;
	for(int n = 1; n <= tries;) {
		const char* next = name(n, context);
		if(!next) {
			error = errno ? errno : ENAMETOOLONG;
			break;
		}
		bool done = false;
		if(way == LINK) done = link(hidden, next) == 0;
		else if(way == RENAME) done = renameWithoutReplacing(hidden, next) == 0;
		else {
			int claimed = -1;
			int claim = claimAndRename(*this, next, claimed);
			if(claim < 0) {
				way = FILL;
				done = fillAlone(*this, next, claimed);
			}
			else done = claim > 0;
		}
		if(done) {
			placed = n;
			break;
		}
		error = errno;
		if(way == LINK && refusesLinks(error)) way = RENAME;
		else if(way == RENAME && refusesNoReplace(error)) way = CLAIM;
		else if(error == EEXIST) ++n;
		else break;
	}
	// Renamed, it is gone already; linked or filled, its name goes
	if(!placed || (way != RENAME && way != CLAIM)) unlink(hidden);
	if(!placed) errno = error;
	return placed;
}

}
}
