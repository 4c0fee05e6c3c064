#include <base/filereplacer.h>
#include <base/utf8.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

/// Creates a file of a new hidden name beside the path, for writing, with the mode given as creating
/// a file gives it (the process's umask applies); the name is left in temporary
int createTemporary(const char* path, mode_t mode, String& temporary) {
	const char* slash = strrchr(path, '/');
	int folder = slash ? (int)(slash - path + 1) : 0;
	// "." + name + "." + six digits must fit the system's limit on a name, which the target's own
	// name may fill: a long name is cut, at the start of a character so the hidden name stays text
	const char* name = path + folder;
	size_t length = strlen(name);
	const size_t room = NAME_MAX - 8;
	if(length > room) length = cutUtf8(name, length, room);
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
	const char* slash = strrchr(m_path, '/');
	String folder = slash ? String(m_path, (int)(slash - m_path.str() + 1)) : String(".");
	int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	int error = dir < 0 ? errno : 0;
	if(dir >= 0) {
		if(fsync(dir) != 0) error = errno ? errno : EIO;
		close(dir);
	}
	if(!error) return true;
	m_reason = String::format("cannot sync the folder '%s': %s", folder.str(), strerror(error));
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

}
