#include "filewriting.h"
#include <base/folders.h>
#include <base/print.h>
#include <base/utf8.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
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

namespace {
// The process that wrote a hidden name has ended: it was not this one, and no process has its id
bool endedProcess(const char* digits, size_t length) {
	if(!length || length > 10) return false;
	long long id = 0;
	for(size_t i = 0; i < length; ++i) {
		if(digits[i] < '0' || digits[i] > '9') return false;
		id = id * 10 + (digits[i] - '0');
	}
	if(id <= 0 || id > 0x7fffffff || id == getpid()) return false;
	return kill((pid_t)id, 0) != 0 && errno == ESRCH;
}

// A hidden name beside the file of this name, as cut for the tail given: "." + cut name + "."
bool startsAsHidden(const char* entry, const char* name, size_t limit, size_t tail, size_t& at) {
	size_t length = cutLength(name, limit > tail ? limit - tail : 0);
	if(entry[0] != '.' || strncmp(entry + 1, name, length) != 0 || entry[1 + length] != '.') return false;
	at = 2 + length;
	return true;
}

bool isHexTail(const char* text) {
	for(int i = 0; i < 6; ++i) {
		if(!isxdigit((unsigned char)text[i])) return false;
	}
	return text[6] == 0;
}
}

void clearLeftovers(const char* path) {
	if(!path || !path[0]) return;
	const char* slash = strrchr(path, '/');
	const char* name = slash ? slash + 1 : path;
	if(!name[0]) return;
	String folder = folderOf(path);
	size_t limit = nameLimit(folder);
	DIR* entries = opendir(folder);
	if(!entries) return;
	while(dirent* e = readdir(entries)) {
		const char* entry = e->d_name;
		size_t at = 0, length = strlen(entry);
		bool left = false;
		// ".<name>.ready", as earlier versions named the copy kept ready
		if(startsAsHidden(entry, name, limit, 7, at) && strcmp(entry + at, "ready") == 0) left = true;
		// ".<name>.<id>.ready"
		else if(startsAsHidden(entry, name, limit, READY_TAIL, at) && length > at + 6 && strcmp(entry + length - 6, ".ready") == 0)
			left = endedProcess(entry + at, length - 6 - at);
		// ".<name>.<id>.<six digits>"
		else if(startsAsHidden(entry, name, limit, TEMPORARY_TAIL, at) && length > at + 7 && entry[length - 7] == '.' && isHexTail(entry + length - 6))
			left = endedProcess(entry + at, length - 7 - at);
		if(left) unlink(String::format("%.*s%s", slash ? (int)(slash - path + 1) : 0, path, entry));
	}
	closedir(entries);
}

int createTemporary(const char* path, mode_t mode, String& temporary) {
	clearLeftovers(path);
	const char* slash = strrchr(path, '/');
	int folder = slash ? (int)(slash - path + 1) : 0;
	// "." + name + "." + id + "." + six digits must fit the folder's limit on a name, which the
	// target's own name may fill: a long name is cut. The id keeps two programs' apart, and tells a
	// later one whether the program that wrote it has ended
	const char* name = path + folder;
	size_t limit = nameLimit(folderOf(path));
	size_t length = cutLength(name, limit > TEMPORARY_TAIL ? limit - TEMPORARY_TAIL : 0);
	static unsigned counter = 0;
	unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^ (unsigned)clock();
	for(int tries = 0; tries < 100; ++tries) {
		unsigned n = seed + __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED) * 40503u;
		temporary = String::format("%.*s.%.*s.%d.%06x", folder, path, (int)length, name, (int)getpid(), n & 0xffffff);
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
