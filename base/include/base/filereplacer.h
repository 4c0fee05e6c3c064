#pragma once

#include <base/string.h>
#include <base/writeresult.h>
#include <cstddef>

namespace base {

/// Writes a file whole or not at all. The bytes go to a new hidden file beside the target, which takes
/// the target's place on commit once it is on the disk; until then, and whenever anything fails, the
/// old file stays as it was. The hidden name stays within the folder's limit on a name, however long
/// the target's. The target must be missing or a regular file that may be written: a
/// symbolic link is neither written through nor replaced, and a folder, pipe or device is refused
/// without being opened, so a pipe cannot block the writer. A replacement keeps the old file's mode;
/// a new file gets the mode creating a file gives (0666 under the umask, which is left alone).
/// New files that must not replace anything are NewFile's.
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
	/// Puts the bytes written on the disk, nothing replaced yet; what is checked after it, right before
	/// commit, holds for the moment of the replace, however long the disk took. False once anything
	/// has failed; nothing more may be written after it
	bool flush();
	/// Flushes when that was not done, then puts the file in the target's place, and the folder's new
	/// entry on the disk too. True only when all of that was done. False when this or anything before
	/// it failed: before the rename the old file is whole (replaced() is false); after it, when the
	/// folder could not be opened or synced, the new file is in place but a crash may yet bring the
	/// old one back (replaced() is true), which a line "Error: Wrote 'PATH', but a crash may undo it:
	/// cannot sync the folder ..." says for every writer, rather than reporting a save
	bool commit();

	bool failed() const { return m_error != 0; }
	/// True once the new file has taken the target's place, even when syncing its folder then failed
	bool replaced() const { return m_replaced; }
	/// When it did but the folder could not be synced, the line said: "Wrote 'PATH', but a crash may
	/// undo it: cannot sync the folder ..."; else empty
	const char* doubt() const { return m_doubt.str(); }
	/// The errno of the first failure, 0 while there is none: ELOOP for a symbolic link, EISDIR for a
	/// folder, EINVAL for another path that is no regular file (or no path), EACCES for a file that may
	/// not be written (no write bit at all counts as read-only, for every user)
	int error() const { return m_error; }
	/// The first failure in words for a diagnostic line: "a symbolic link", "not a regular file",
	/// "cannot sync the folder 'FOLDER/': " and the system's text after the rename, or the system's
	/// text for the error; empty while there is none
	const char* reason() const;
	/// What the write did so far, as every writer of whole files tells it
	WriteResult result() const;

	/// Replaces the file at the path with the bytes as above
	static WriteResult replace(const char* path, const void* data, size_t size);

private:
	enum Kind { OTHER, LINK, NOT_REGULAR, FOLDER };
	bool fail(int error, Kind kind = OTHER);

	String m_path;
	String m_temporary;	// empty once renamed or removed
	String m_reason;	// the words for a folder that could not be synced, naming it
	String m_doubt;
	FileStamp m_stamp;	// of the temporary once flushed, with its bytes
	uint64_t m_hash = FileStamp::EMPTY_HASH;	// of the bytes written so far
	int m_fd = -1;
	bool m_flushed = false;
	bool m_replaced = false;
	int m_error = 0;
	Kind m_kind = OTHER;
};

}
