#pragma once

#include <base/string.h>
#include <cstddef>

namespace base {

/// Writes a file whole or not at all. The bytes go to a new hidden file beside the target, which takes
/// the target's place on commit once it is on the disk; until then, and whenever anything fails, the
/// old file stays as it was. The target must be missing or a regular file that may be written: a
/// symbolic link is neither written through nor replaced, and a folder, pipe or device is refused
/// without being opened, so a pipe cannot block the writer. A replacement keeps the old file's mode;
/// a new file gets the mode creating a file gives (0666 under the umask, which is left alone).
class FileReplacer {
public:
	/// Checks the target and creates the temporary file; a failure shows in failed()
	explicit FileReplacer(const char* path);
	/// Removes the temporary file unless it took the target's place; errno is kept
	~FileReplacer();
	FileReplacer(const FileReplacer&) = delete;
	FileReplacer& operator=(const FileReplacer&) = delete;

	/// Appends the bytes; false, writing nothing more, once anything has failed
	bool write(const void* data, size_t size);
	/// Puts the file on the disk, in the target's place, and the folder's new entry on the disk too.
	/// False, the old file whole, when this or anything before it failed
	bool commit();

	bool failed() const { return m_error != 0; }
	/// The errno of the first failure, 0 while there is none: ELOOP for a symbolic link, EISDIR for a
	/// folder, EINVAL for another path that is no regular file (or no path), EACCES for a file that may
	/// not be written (no write bit at all counts as read-only, for every user)
	int error() const { return m_error; }
	/// The first failure in words for a diagnostic line: "a symbolic link", "not a regular file" or
	/// the system's text for the error; empty while there is none
	const char* reason() const;

	/// Replaces the file at the path with the bytes as above; false with errno set when it failed
	static bool replace(const char* path, const void* data, size_t size);

private:
	enum Kind { OTHER, LINK, NOT_REGULAR };
	bool fail(int error, Kind kind = OTHER);

	String m_path;
	String m_temporary;	// empty once renamed or removed
	int m_fd = -1;
	int m_error = 0;
	Kind m_kind = OTHER;
};

}
