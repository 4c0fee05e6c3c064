// Reads what a file on disk is now, for a writer that must not land on another program's change
#include <base/filestamp.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {
// Bigger files are known by their entry, size and time alone
const off_t HASHED_UP_TO = 64 << 20;
const uint64_t FNV_START = 14695981039346656037ull;

// FNV-1a, 64 bits
uint64_t hashBytes(uint64_t hash, const unsigned char* bytes, size_t count) {
	for(size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
	return hash;
}

void describe(const struct stat& s, FileStamp& stamp) {
	stamp.device = s.st_dev;
	stamp.inode = s.st_ino;
	stamp.size = s.st_size;
	stamp.seconds = (long long)s.st_mtim.tv_sec;
	stamp.nanoseconds = s.st_mtim.tv_nsec;
	stamp.regular = S_ISREG(s.st_mode);
}
}

bool FileStamp::ofDescriptor(int fd, FileStamp& stamp) {
	stamp = FileStamp();
	struct stat s;
	if(fstat(fd, &s) != 0) return false;
	describe(s, stamp);
	return true;
}

const uint64_t FileStamp::EMPTY_HASH = FNV_START;

uint64_t FileStamp::hashMore(uint64_t hash, const void* bytes, size_t count) {
	return bytes ? hashBytes(hash, (const unsigned char*)bytes, count) : hash;
}

void FileStamp::setHash(uint64_t bytesHash) {
	if(!regular || size > HASHED_UP_TO) return;
	hash = bytesHash;
	hashed = true;
}

void FileStamp::hashText(const void* bytes, size_t count) {
	if(!bytes && count) return;
	setHash(hashBytes(FNV_START, (const unsigned char*)bytes, count));
}

bool FileStamp::read(const char* path, FileStamp& stamp, bool followLink) {
	stamp = FileStamp();
	struct stat s;
	if(!path) {
		errno = EINVAL;
		return false;
	}
	if((followLink ? stat(path, &s) : lstat(path, &s)) != 0) return false;
	describe(s, stamp);
	// The bytes too: a write in place within one tick of the clock keeps the time, and may keep the size.
	// A file too big to be read whole is known by the rest.
	if(!stamp.regular || s.st_size > HASHED_UP_TO) return true;
	int fd = open(path, O_RDONLY | (followLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
	if(fd < 0) return true;
	struct stat opened;
	if(fstat(fd, &opened) != 0 || opened.st_dev != s.st_dev || opened.st_ino != s.st_ino) {
		// Replaced between the two looks: whatever is there now differs from both
		close(fd);
		stamp.hashed = true;
		stamp.hash = 0;
		stamp.size = -1;
		return true;
	}
	uint64_t hash = FNV_START;
	unsigned char buffer[8192];
	ssize_t n;
	while((n = ::read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR)) {
		if(n > 0) hash = hashBytes(hash, buffer, (size_t)n);
	}
	close(fd);
	if(n < 0) return true;
	stamp.hash = hash;
	stamp.hashed = true;
	return true;
}

bool FileStamp::operator==(const FileStamp& b) const {
	return device == b.device && inode == b.inode && size == b.size && seconds == b.seconds && nanoseconds == b.nanoseconds &&
		hashed == b.hashed && hash == b.hash;
}

}
