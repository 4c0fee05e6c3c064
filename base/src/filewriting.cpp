#include "filewriting.h"
#include <base/folders.h>
#include <base/print.h>
#include <base/utf8.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace base {
namespace filewriting {

String folderOf(const char* path) {
	const char* slash = strrchr(path, '/');
	return slash ? String(path, (int)(slash - path + 1)) : String(".");
}

size_t cutLength(const char* name, size_t room) {
	size_t length = strlen(name);
	return length > room ? cutUtf8(name, length, room) : length;
}

int createTemporary(const char* path, mode_t mode, String& temporary) {
	const char* slash = strrchr(path, '/');
	int folder = slash ? (int)(slash - path + 1) : 0;
	// "." + name + "." + six digits must fit the folder's limit on a name, which the target's own
	// name may fill: a long name is cut
	const char* name = path + folder;
	size_t limit = nameLimit(folderOf(path));
	size_t length = cutLength(name, limit > 8 ? limit - 8 : 0);
	static unsigned counter = 0;
	unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^ (unsigned)clock();
	for(int tries = 0; tries < 100; ++tries) {
		unsigned n = seed + __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED) * 40503u;
		temporary = String::format("%.*s.%.*s.%06x", folder, path, (int)length, name, n & 0xffffff);
		int fd = open(temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
		if(fd >= 0 || errno != EEXIST) return fd;
	}
	return -1;
}

int syncFolder(const char* folder) {
	int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if(dir < 0) return errno ? errno : EIO;
	int error = fsync(dir) != 0 ? (errno ? errno : EIO) : 0;
	close(dir);
	return error;
}

// Reasons are printed as they stand: the names in them are made printable here
String folderReason(const char* folder, int error) {
	return composeLine("cannot sync the folder '%s': %s", Name(folder), Plain(strerror(error)));
}

String sayCrashMayUndo(const char* path, const String& folder, int error) {
	String doubt = composeLine("Wrote '%s', but a crash may undo it: %s", Name(path), Plain(folderReason(folder, error)));
	print("Error: %s\n", Plain(doubt));
	return doubt;
}

}
}
