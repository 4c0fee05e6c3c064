#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace base {

/// What a file on disk is now: which entry it is, its size, its modification time and a hash of its
/// bytes, so that a change to any part, even a write within one tick of the clock that keeps the
/// size, is a change of the file.
struct FileStamp {
	dev_t device = 0;
	ino_t inode = 0;
	off_t size = 0;
	long long seconds = 0;	// the modification time
	long nanoseconds = 0;
	uint64_t hash = 0;	// of the bytes, when they could be read
	bool hashed = false;
	bool regular = false;

	/// The entry at the path, a symbolic link not followed unless asked to; false, with errno, when
	/// there is none. The bytes of a regular file are hashed up to 64 MiB; a file replaced between the
	/// looks gets a stamp that matches neither.
	static bool read(const char* path, FileStamp& stamp, bool followLink = false);
	/// The file open as the descriptor, without its bytes (see hashText); false, with errno, when it
	/// cannot be looked at
	static bool ofDescriptor(int fd, FileStamp& stamp);
	/// Completes a stamp of the descriptor, taken once its bytes were read, with the bytes read: the
	/// stamp of that very text, which a change after the read cannot take the place of. Hashed as read
	/// hashes the file, so it equals a later read while the file holds those bytes.
	void hashText(const void* bytes, size_t count);
	/// The hash read and hashText give bytes, taken in pieces as a writer puts them down: start from
	/// EMPTY_HASH and go on with each piece in order
	static const uint64_t EMPTY_HASH;
	static uint64_t hashMore(uint64_t hash, const void* bytes, size_t count);
	/// Completes a stamp of the descriptor with the hash of all its bytes, taken with hashMore: the
	/// stamp of what was written, equal to a later read while the file holds those bytes
	void setHash(uint64_t hash);
	/// Whether both are the same entry, whatever its bytes
	bool sameEntry(const FileStamp& other) const { return device == other.device && inode == other.inode; }
	/// Whether both describe the same file with the same bytes
	bool operator==(const FileStamp& other) const;
	bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

}
