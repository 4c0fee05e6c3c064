/*
 * Puts the test program's fsync, umask and fclose in front of the C library's, so each call
 * updates or consults its watch and still takes real effect.
 */
#include "syscallhooks.h"
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace syscallhooks {
std::function<void(int fd)> onSync;
int umaskCalls = 0;
int errnoAfterClose = 0;
}

// The test program's own definitions come before the C library's
extern "C" int fsync(int fd) {
	if(syscallhooks::onSync) syscallhooks::onSync(fd);
	return (int)syscall(SYS_fsync, fd);
}

extern "C" mode_t umask(mode_t mask) {
	++syscallhooks::umaskCalls;
	return (mode_t)syscall(SYS_umask, mask);
}

extern "C" int fclose(FILE* file) {
	// Calling fclose by name here would recurse, so the next definition is looked up, once.
	static int (*next)(FILE*) = (int (*)(FILE*))dlsym(RTLD_NEXT, "fclose");
	int result = next(file);
	if(result == 0 && syscallhooks::errnoAfterClose) errno = syscallhooks::errnoAfterClose;
	return result;
}
