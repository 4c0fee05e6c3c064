#include <base/filereplacer.h>
#include "filewriting.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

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
	m_fd = filewriting::createTemporary(path, exists ? 0600 : 0666, m_temporary);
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
	if(m_error || m_fd < 0 || m_flushed) return false;
	const char* bytes = (const char*)data;
	m_hash = FileStamp::hashMore(m_hash, data, size);
	while(size) {
		ssize_t n = ::write(m_fd, bytes, size);
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) return fail(n == 0 ? EIO : errno);
		bytes += n;
		size -= (size_t)n;
	}
	return true;
}

bool FileReplacer::flush() {
	if(m_error) return false;
	if(m_flushed) return true;
	if(m_fd < 0) return fail(EINVAL);
	// On the disk before it takes the old file's place: a crash after the rename finds the whole file
	if(fsync(m_fd) != 0) fail(errno);
	// What is written, seen on its own descriptor: once renamed, the path may already hold another
	// program's change
	if(!m_error && FileStamp::ofDescriptor(m_fd, m_stamp)) m_stamp.setHash(m_hash);
	if(close(m_fd) != 0) fail(errno);
	m_fd = -1;
	m_flushed = !m_error;
	return m_flushed;
}

bool FileReplacer::commit() {
	if(!flush()) return false;
	if(rename(m_temporary, m_path) != 0) return fail(errno);
	m_temporary = nullptr;
	m_replaced = true;
	// The rename itself lasts once the folder is on the disk too; until then a crash may bring the
	// old file back, so a folder that cannot be synced is a failure, though the new file is in place
	String folder = filewriting::folderOf(m_path);
	int error = filewriting::syncFolder(folder);
	if(!error) return true;
	m_reason = filewriting::folderReason(folder, error);
	m_doubt = filewriting::sayCrashMayUndo(m_path, folder, error);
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

WriteResult FileReplacer::result() const {
	WriteResult result;
	result.written = m_replaced && !m_error;
	if(m_replaced) {
		result.path = m_path;
		result.stamp = m_stamp;
	}
	result.doubt = m_doubt;
	result.error = m_error;
	return result;
}

WriteResult FileReplacer::replace(const char* path, const void* data, size_t size) {
	FileReplacer file(path);
	file.write(data, size);
	file.commit();
	return file.result();
}

}
