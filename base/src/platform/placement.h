#pragma once
// How a file written whole under a hidden name takes a name of its own, never over anything: the
// loop's new files and copies (NewFile) and the watchdog's copies (readycopies.cpp) both place theirs
// here, so the rules are written once. System calls alone, no allocation and no locks: the watchdog's
// handler runs it.

#include <cstddef>

namespace base {
namespace platform {

/// Renames unless the target exists, in one step: 0, or -1 with errno (EEXIST where it does; EINVAL,
/// ENOSYS or EOPNOTSUPP where the file system or kernel cannot rename without replacing)
int renameWithoutReplacing(const char* from, const char* to);

/// Writes all of data, going on after a short write or an interrupted one: false with errno
bool writeWhole(int fd, const char* data, size_t size);

/// The hidden file is given the first free name of name(1) ... name(tries): linked to it; in a folder
/// without hard links, renamed to it without replacing; where the file system refuses that too, the
/// name is created alone, empty and without permissions, and the hidden file renamed over it; where it
/// cannot rename at all, that name is filled from the hidden file and given its mode once whole and on
/// the disk (removed again when it could not be written whole). So a name seen is whole, but for these
/// two: ended between the name's creation and the rename, or while a name is filled alone, a program
/// leaves it without permissions. A name taken, a link there included (dangling or not), is passed
/// over, never written through.
struct Placement {
	/// The mode a file gets from creating it (0666 under the umask)
	static constexpr unsigned AS_CREATED = ~0u;

	const char* hidden;	// written whole and on the disk (finish)
	/// A descriptor the hidden file is read through when a name is filled alone, opened before it had
	/// its mode (which may not let its owner read it); -1 to open it by name then
	int source;
	unsigned mode;	// of a name filled alone, as the hidden file has it
	/// The n-th name, which stays valid until the next call; null with errno where none can be made
	const char* (*name)(int n, void* context);
	void* context;
	int tries;
	/// Room a name filled alone is copied through: the caller's, as a handler has no stack to spare
	char* buffer;
	size_t bufferSize;
	/// Called, when not null, with a name filled alone once it is whole on the disk, before it is closed
	/// (a name renamed is the hidden file itself)
	void (*filled)(int fd, void* context);

	/// The mode given (unless AS_CREATED) and the bytes on the disk, before the file has a name another
	/// program may see: false with errno
	static bool finish(int fd, unsigned mode);
	/// The index of the name placed, or 0 with errno (EEXIST where all are taken). The hidden name is
	/// gone either way; the folder is not synced
	int place() const;
};

}
}
