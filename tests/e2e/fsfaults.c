/* Preloaded into the game after the sanitizer runtime: the file systems that root cannot make with
   chmod, nor a test mount reliably.
     FSFAULT_NO_LINKS=1          link() and linkat() fail with EPERM, as in a folder on FAT or exFAT
     FSFAULT_READ_ONLY=FOLDER    creating a file in FOLDER or below it fails with EROFS, as on a
                                 read-only or full file system
     FSFAULT_NO_SYNC=FOLDER      fsync() of FOLDER or a folder below it fails with EIO, as on a
                                 network mount that cannot put its entries on the disk
   Each refusal is said on standard error ("fsfault: ..."), so a test sees that it was in force. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static char readOnly[PATH_MAX], noSync[PATH_MAX];

__attribute__((constructor)) static void readSettings(void) {
	const char* folder = getenv("FSFAULT_READ_ONLY");
	if(folder && folder[0] && !realpath(folder, readOnly)) readOnly[0] = 0;
	folder = getenv("FSFAULT_NO_SYNC");
	if(folder && folder[0] && !realpath(folder, noSync)) noSync[0] = 0;
}

/* Whether the path is the folder or lies below it */
static int within(const char* path, const char* folder) {
	size_t length = strlen(folder);
	return folder[0] && strncmp(path, folder, length) == 0 && (path[length] == 0 || path[length] == '/');
}

static int refused(const char* call, const char* path, int error) {
	fprintf(stderr, "fsfault: %s %s refused: %s\n", call, path, strerror(error));
	errno = error;
	return -1;
}

static int noLinks(void) {
	const char* value = getenv("FSFAULT_NO_LINKS");
	return value && strcmp(value, "1") == 0;
}

/* Whether a file created at the path (relative to the folder dir) lies in the read-only folder: the
   folder it names, resolved, is that folder or below it */
static int inReadOnly(int dir, const char* path) {
	if(!readOnly[0] || !path) return 0;
	char folder[PATH_MAX], resolved[PATH_MAX];
	const char* slash = strrchr(path, '/');
	if(path[0] != '/' && dir != AT_FDCWD) {
		char self[64];
		snprintf(self, sizeof self, "/proc/self/fd/%d", dir);
		ssize_t n = readlink(self, folder, sizeof folder - 1);
		if(n < 0) return 0;
		folder[n] = 0;
		snprintf(folder + n, sizeof folder - (size_t)n, "/%.*s", slash ? (int)(slash - path) : 0, path);
	}
	else if(slash) snprintf(folder, sizeof folder, "%.*s", slash == path ? 1 : (int)(slash - path), path);
	else strcpy(folder, ".");
	return realpath(folder, resolved) && within(resolved, readOnly);
}

typedef int (*OpenAt)(int, const char*, int, ...);

static int openFile(const char* call, const char* next, int dir, const char* path, int flags, mode_t mode) {
	if((flags & O_CREAT) && inReadOnly(dir, path)) return refused(call, path, EROFS);
	static OpenAt real;
	if(!real) real = (OpenAt)dlsym(RTLD_NEXT, next);
	return real(dir, path, flags, mode);
}

#define MODE(flags) mode_t mode = 0; \
	if((flags) & (O_CREAT | O_TMPFILE)) { va_list list; va_start(list, flags); mode = va_arg(list, mode_t); va_end(list); }

int open(const char* path, int flags, ...) { MODE(flags) return openFile("open", "openat", AT_FDCWD, path, flags, mode); }
int open64(const char* path, int flags, ...) { MODE(flags) return openFile("open", "openat64", AT_FDCWD, path, flags, mode); }
int openat(int dir, const char* path, int flags, ...) { MODE(flags) return openFile("openat", "openat", dir, path, flags, mode); }
int openat64(int dir, const char* path, int flags, ...) { MODE(flags) return openFile("openat", "openat64", dir, path, flags, mode); }
int creat(const char* path, mode_t mode) { return openFile("creat", "openat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return openFile("creat", "openat64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int link(const char* from, const char* to) {
	if(noLinks() || inReadOnly(AT_FDCWD, to)) return refused("link", to, noLinks() ? EPERM : EROFS);
	static int (*real)(const char*, const char*);
	if(!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
	return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
	if(noLinks() || inReadOnly(toDir, to)) return refused("linkat", to, noLinks() ? EPERM : EROFS);
	static int (*real)(int, const char*, int, const char*, int);
	if(!real) real = (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
	return real(fromDir, from, toDir, to, flags);
}

/* A folder's descriptor in the folder that cannot be synced */
static int unsyncable(int fd, char* path) {
	struct stat st;
	if(!noSync[0] || fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
	char self[64];
	snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
	ssize_t n = readlink(self, path, PATH_MAX - 1);
	if(n < 0) return 0;
	path[n] = 0;
	return within(path, noSync);
}

int fsync(int fd) {
	char path[PATH_MAX];
	if(unsyncable(fd, path)) return refused("fsync", path, EIO);
	static int (*real)(int);
	if(!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
	return real(fd);
}
