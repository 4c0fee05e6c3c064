#include <base/filereplacer.h>
#include <base/utf8.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <climits>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace base {

namespace {

/// The folder of a path with its closing slash, "." for a bare name
String folderOf(const char* path) {
	const char* slash = strrchr(path, '/');
	return slash ? String(path, (int)(slash - path + 1)) : String(".");
}

/// The name's first bytes that fit in the room, cut at the start of a character so it stays text
size_t cutLength(const char* name, size_t room) {
	size_t length = strlen(name);
	return length > room ? cutUtf8(name, length, room) : length;
}

/// Creates a file of a new hidden name beside the path, for writing, with the mode given as creating
/// a file gives it (the process's umask applies); the name is left in temporary
int createTemporary(const char* path, mode_t mode, String& temporary) {
	const char* slash = strrchr(path, '/');
	int folder = slash ? (int)(slash - path + 1) : 0;
	// "." + name + "." + six digits must fit the folder's limit on a name, which the target's own
	// name may fill: a long name is cut
	const char* name = path + folder;
	size_t limit = FileReplacer::nameLimit(folderOf(path));
	size_t length = cutLength(name, limit > 8 ? limit - 8 : 0);
	static unsigned counter = 0;
	unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^ (unsigned)clock();
	for(int tries = 0; tries < 100; ++tries) {
		unsigned n = seed + __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED) * 40503u;
		temporary = String::format("%.*s.%.*s.%06x", folder, path, (int)length, name, n & 0xffffff);
		int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
		if(fd >= 0 || errno != EEXIST) return fd;
	}
	return -1;
}

/// Puts the folder's entries on the disk: 0, or the errno of the failure
int syncFolder(const char* folder) {
	int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if(dir < 0) return errno ? errno : EIO;
	int error = fsync(dir) != 0 ? (errno ? errno : EIO) : 0;
	close(dir);
	return error;
}

/// What every writer says when its file is in place but its folder could not be put on the disk
String crashMayUndo(const char* path, const char* reason) {
	return String::format("Wrote '%s', but a crash may undo it: %s", path, reason);
}

String folderReason(const char* folder, int error) {
	return String::format("cannot sync the folder '%s': %s", folder, strerror(error));
}

// Writes all of the bytes, or false with errno
bool writeAll(int fd, const char* data, size_t size) {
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

}

size_t FileReplacer::nameLimit(const char* folder) {
	long longest = folder ? pathconf(folder, _PC_NAME_MAX) : -1;
	return longest > 0 ? (size_t)longest : NAME_MAX;
}

FileReplacer::FileReplacer(const char* path) : m_path(path) {
	if(!path || !*path) {
		fail(EINVAL);
		return;
	}
	// The entry itself: a link is not written through, nor replaced by a plain file, and nothing
	// else is opened, as opening a pipe waits for a reader
	struct stat target;
	bool exists = lstat(path, &target) == 0;
	if(exists && S_ISLNK(target.st_mode)) {
		fail(ELOOP, LINK);
		return;
	}
	if(exists && S_ISDIR(target.st_mode)) {
		fail(EISDIR);
		return;
	}
	if(exists && !S_ISREG(target.st_mode)) {
		fail(EINVAL, NOT_REGULAR);
		return;
	}
	// A file that may not be written is not replaced behind its back; without any write bit it is
	// read-only for everyone, even for a user the system would let through
	if(exists && (access(path, W_OK) != 0 || (target.st_mode & 0222) == 0)) {
		fail(EACCES);
		return;
	}
	// A hidden name of its own beside the file, so no file of the user's is taken over. A new file
	// gets the mode creating it gives; a replacement gets the old file's exactly, umask or not
	m_fd = createTemporary(path, exists ? 0600 : 0666, m_temporary);
	if(m_fd < 0) {
		fail(errno ? errno : EIO);
		m_temporary = nullptr;
	}
	else if(exists && fchmod(m_fd, target.st_mode & 07777) != 0) fail(errno);
}

FileReplacer::~FileReplacer() {
	int saved = errno;
	if(m_fd >= 0) close(m_fd);
	if(!m_temporary.empty()) remove(m_temporary);
	errno = saved;
}

bool FileReplacer::fail(int error, Kind kind) {
	if(!m_error) {
		m_error = error;
		m_kind = kind;
	}
	return false;
}

bool FileReplacer::write(const void* data, size_t size) {
	if(m_error || m_fd < 0) return false;
	const char* bytes = (const char*)data;
	while(size) {
		ssize_t n = ::write(m_fd, bytes, size);
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) return fail(n == 0 ? EIO : errno);
		bytes += n;
		size -= (size_t)n;
	}
	return true;
}

bool FileReplacer::commit() {
	if(m_error) return false;
	if(m_fd < 0) return fail(EINVAL);
	// On the disk before it takes the old file's place: a crash after the rename finds the whole file
	if(fsync(m_fd) != 0) fail(errno);
	if(close(m_fd) != 0) fail(errno);
	m_fd = -1;
	if(m_error) return false;
	if(rename(m_temporary, m_path) != 0) return fail(errno);
	m_temporary = nullptr;
	m_replaced = true;
	// The rename itself lasts once the folder is on the disk too; until then a crash may bring the
	// old file back, so a folder that cannot be synced is a failure, though the new file is in place
	String folder = folderOf(m_path);
	int error = syncFolder(folder);
	if(!error) return true;
	m_reason = folderReason(folder, error);
	m_doubt = crashMayUndo(m_path, m_reason);
	printf("Error: %s\n", m_doubt.str());
	return fail(error, FOLDER);
}

const char* FileReplacer::reason() const {
	if(!m_error) return "";
	switch(m_kind) {
	case LINK: return "a symbolic link";
	case NOT_REGULAR: return "not a regular file";
	case FOLDER: return m_reason;
	default: return strerror(m_error);
	}
}

bool FileReplacer::replace(const char* path, const void* data, size_t size) {
	FileReplacer file(path);
	file.write(data, size);
	if(file.commit()) return true;
	errno = file.error();
	return false;
}

namespace {

// A folder whose file system has no hard links refuses a link with one of these
bool noHardLinks(int error) {
	return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// The mode a new file gets from creating it (0666 under the umask), where no mode is given
constexpr mode_t AS_CREATED = (mode_t)-1;

/// Writes the bytes to a file just opened and gives it the mode, then closes it; false with errno
bool fill(int fd, const char* data, size_t size, mode_t mode) {
	bool written = writeAll(fd, data, size) && (mode == AS_CREATED || fchmod(fd, mode) == 0) && fsync(fd) == 0;
	int error = errno;
	if(close(fd) != 0 && written) {
		written = false;
		error = errno;
	}
	errno = error;
	return written;
}

/// Creates the name alone, never over anything, and writes the bytes to it; a file that could not be
/// written whole is removed again. Where the folder has no hard links there is no other way
bool createWhole(const char* path, const char* data, size_t size, mode_t mode) {
	int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode == AS_CREATED ? 0666 : 0600);
	if(fd < 0) return false;
	if(fill(fd, data, size, mode)) return true;
	int error = errno;
	unlink(path);
	errno = error;
	return false;
}

/// A new file in a folder ("" for the working one, else ending in a slash), under the first of the
/// names that is free (name(1) ... name(tries)), whole or not at all and never over anything: its
/// path, or empty with errno
String placeNew(const String& folder, const std::function<String(int)>& name, int tries, const char* data, size_t size, mode_t mode) {
	String dir = folder.empty() ? String(".") : folder;
	// A hidden name of its own beside it, as a replace uses: no link at its name is followed
	String temporary;
	int fd = createTemporary(name(1), mode == AS_CREATED ? 0666 : 0600, temporary);
	if(fd < 0) return String();
	bool written = fill(fd, data, size, mode);
	int error = errno;
	String placed;
	bool linked = true;
	if(written) {
		// link() never replaces what is there, a dangling link included: a taken name tries the next
		for(int n = 1; n <= tries; ++n) {
			String next = name(n);
			if(link(temporary, next) == 0) {
				placed = next;
				break;
			}
			error = errno;
			linked = !noHardLinks(error);
			if(error != EEXIST) break;
		}
	}
	unlink(temporary);
	if(!linked) {
		for(int n = 1; n <= tries; ++n) {
			String next = name(n);
			if(createWhole(next, data, size, mode)) {
				placed = next;
				break;
			}
			error = errno;
			if(error != EEXIST) break;
		}
	}
	if(placed.empty()) {
		errno = error;
		return String();
	}
	// The new entry on the disk as well; without it a crash may take the file away
	if(int failed = syncFolder(dir)) printf("Error: %s\n", crashMayUndo(placed, folderReason(dir, failed)).str());
	return placed;
}

/// The copy in one folder ("" for the working one, else ending in a slash): its path, or empty with errno
String copyInto(const String& folder, const char* name, const char* suffix, const char* data, size_t size, mode_t mode) {
	size_t limit = FileReplacer::nameLimit(folder.empty() ? String(".") : folder);
	auto candidate = [&](int n) {
		String tail = n == 1 ? String(suffix) : String::format("%s.%d", suffix, n);
		size_t room = limit > (size_t)tail.length() ? limit - tail.length() : 0;
		return String::format("%s%.*s%s", folder.str(), (int)cutLength(name, room), name, tail.str());
	};
	return placeNew(folder, candidate, 99, data, size, mode);
}

/// Makes the folder and those above it that are missing, for this user alone
void makeFolders(const String& folder) {
	std::string path(folder.str(), folder.length());
	for(size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
		mkdir(path.substr(0, slash).c_str(), 0700);
	mkdir(path.c_str(), 0700);
}

}

String FileReplacer::writeCopy(const char* path, const char* suffix, const void* data, size_t size, const char* fallback) {
	if(!path || !path[0] || !suffix || (!data && size)) {
		errno = EINVAL;
		return String();
	}
	const char* slash = strrchr(path, '/');
	String folder = slash ? String(path, (int)(slash - path + 1)) : String();
	const char* name = slash ? slash + 1 : path;
	struct stat original;
	mode_t mode = lstat(path, &original) == 0 && S_ISREG(original.st_mode) ? original.st_mode & 07777 : 0600;
	String copy = copyInto(folder, name, suffix, (const char*)data, size, mode);
	if(!copy.empty() || !fallback || !fallback[0]) return copy;
	// The file's own folder cannot take it (read-only, full, gone): the user's own folder may
	int error = errno;
	makeFolders(fallback);
	copy = copyInto(String(fallback), name, suffix, (const char*)data, size, mode);
	if(copy.empty()) errno = error;
	return copy;
}

bool FileReplacer::create(const char* path, const void* data, size_t size) {
	if(!path || !path[0] || (!data && size)) {
		errno = EINVAL;
		return false;
	}
	const char* slash = strrchr(path, '/');
	String folder = slash ? String(path, (int)(slash - path + 1)) : String();
	String name(path);
	return !placeNew(folder, [&name](int) { return name; }, 1, (const char*)data, size, AS_CREATED).empty();
}

String FileReplacer::userDataFolder(const char* program) {
	// Relative paths in the variable are to be ignored
	const char* data = getenv("XDG_DATA_HOME");
	String folder;
	if(data && data[0] == '/') folder = data;
	else if(const char* home = getenv("HOME")) {
		if(home[0] != '/') return String();
		folder = String(home) + (home[strlen(home) - 1] == '/' ? "" : "/") + ".local/share";
	}
	else return String();
	if(folder.str()[folder.length() - 1] != '/') folder += "/";
	return folder + program + "/";
}

}
