/*
 * Replaces several C library functions throughout the test program, so that tests can observe
 * calls or make them fail. Where a hook returns an error, it becomes errno and a result of -1, and
 * no system call is made. Otherwise the work goes straight to the kernel, or for pathconf and
 * fclose to the next definition dlsym finds.
 */
#include "syscallhooks.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace syscallhooks {
std::function<void(int fd)> onSync;
std::function<int(int fd)> syncError;

void failFolderSyncs(int error) {
	// Replaces any syncError already set. A descriptor that is no folder, or that fstat fails on,
	// gets 0 and syncs as usual.
	syncError = [error](int fd) {
		struct stat st;
		return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? error : 0;
	};
}
std::function<int(const char* path, int flags)> openError;
std::function<int(const char* from, const char* to)> linkError;
std::function<int(const char* from, const char* to, unsigned flags)> renameError;
std::function<int(const char* from, const char* to)> plainRenameError;
std::function<void(const char* from, const char* to)> afterRename;
long nameMax = 0;
int umaskCalls = 0;
int errnoAfterClose = 0;
}

// The test program's own definitions come before the C library's
extern "C" int fsync(int fd) {
	if(syscallhooks::onSync) syscallhooks::onSync(fd);
	if(syscallhooks::syncError) {
		if(int error = syscallhooks::syncError(fd)) {
			errno = error;
			return -1;
		}
	}
	return (int)syscall(SYS_fsync, fd);
}

extern "C" int open(const char* path, int flags, ...) {
	mode_t mode = 0;
	// The caller passes a mode only with these flags. O_TMPFILE contains the O_DIRECTORY bit, so
	// the whole mask is compared: a plain O_DIRECTORY open must not read an absent argument.
	if((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
		va_list arguments;
		va_start(arguments, flags);
		mode = va_arg(arguments, mode_t);
		va_end(arguments);
	}
	if(syscallhooks::openError) {
		if(int error = syscallhooks::openError(path, flags)) {
			errno = error;
			return -1;
		}
	}
	return (int)syscall(SYS_openat, AT_FDCWD, path, flags, mode);
}

extern "C" int link(const char* from, const char* to) {
	if(syscallhooks::linkError) {
		if(int error = syscallhooks::linkError(from, to)) {
			errno = error;
			return -1;
		}
	}
	return (int)syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
	if(syscallhooks::renameError) {
		if(int error = syscallhooks::renameError(from, to, flags)) {
			errno = error;
			return -1;
		}
	}
	return (int)syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char* from, const char* to) {
	if(syscallhooks::plainRenameError) {
		if(int error = syscallhooks::plainRenameError(from, to)) {
			errno = error;
			return -1;
		}
	}
	// Entering the kernel directly bypasses renameat2() above, so renameError is not asked about
	// plain renames.
	int result = (int)syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0u);
	if(result == 0 && syscallhooks::afterRename) {
		// The hook's own calls may change errno, which the caller should find as the rename left
		// it.
		int saved = errno;
		syscallhooks::afterRename(from, to);
		errno = saved;
	}
	return result;
}

extern "C" long pathconf(const char* path, int name) {
	// RTLD_NEXT skips this definition; calling pathconf by name would recurse.
	static long (*next)(const char*, int) = (long (*)(const char*, int))dlsym(RTLD_NEXT, "pathconf");
	if(name == _PC_NAME_MAX && syscallhooks::nameMax) return syscallhooks::nameMax;
	return next(path, name);
}

extern "C" mode_t umask(mode_t mask) {
	++syscallhooks::umaskCalls;
	return (mode_t)syscall(SYS_umask, mask);
}

extern "C" int fclose(FILE* file) {
	static int (*next)(FILE*) = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
	int result = next(file);
	// A failed close keeps its own errno.
	if(result == 0 && syscallhooks::errnoAfterClose) errno = syscallhooks::errnoAfterClose;
	return result;
}
