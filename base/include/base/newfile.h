#pragma once

#include <base/string.h>
#include <base/filestamp.h>
#include <base/writeresult.h>
#include <base/delegate.h>
#include <cstddef>
#include <sys/types.h>

namespace base {

/// A new file that never goes over anything, a symbolic link at its name included, and appears whole
/// or not at all. Its bytes go to a hidden file beside the path, which is put on the disk and then
/// given the first free name asked for: linked to it, or, in a folder without hard links, renamed to
/// it where the name is free. Only where the folder refuses both is the name created alone and
/// filled from the hidden file, and removed again when that fails. A file in place whose folder
/// cannot be synced is doubted, as a replace is (FileReplacer).
/// Renames unless the target exists, in one step: 0, or -1 with errno (EEXIST where it does; EINVAL,
/// ENOSYS or EOPNOTSUPP where the file system or kernel cannot rename without replacing)
int renameWithoutReplacing(const char* from, const char* to);

class NewFile {
public:
	/// The mode a new file gets from creating it (0666 under the umask, which is left alone)
	static constexpr mode_t AS_CREATED = (mode_t)-1;

	/// Creates the hidden file beside the path; the file placed gets the mode. A failure shows in failed()
	explicit NewFile(const char* path, mode_t mode = AS_CREATED);
	/// Removes the hidden file; errno is kept
	~NewFile();
	NewFile(const NewFile&) = delete;
	NewFile& operator=(const NewFile&) = delete;

	/// Appends the bytes; false, writing nothing more, once anything has failed
	bool write(const void* data, size_t size);
	bool failed() const { return m_error != 0; }
	/// The errno of the first failure; 0 while there is none
	int error() const { return m_error; }

	/// Places the file under the path it was made for, which must be free (EEXIST where it is not)
	WriteResult create();
	/// Places the file under the first of name(1) ... name(tries) that is free, each beside the path
	/// it was made for (EEXIST where all are taken). Once only
	WriteResult place(const Delegate<String(int)>& name, int tries);

	/// Writes the bytes to a new file at the path, whose name must be free
	static WriteResult create(const char* path, const void* data, size_t size);
	/// Writes the bytes to a new file beside the path, named after it with the suffix: "<name><suffix>",
	/// or "<name><suffix>.2" up to ".99" when that is taken, the name cut where the whole would be too
	/// long for the folder; its mode is that of the file at the path (0600 without one). Where the
	/// path's folder cannot take a new file at all (read-only, full, gone), the copy goes to the
	/// fallback folder, when one is given, which is made when missing, for this user alone.
	static WriteResult writeCopy(const char* path, const char* suffix, const void* data, size_t size, const char* fallback = nullptr);
	/// Keeps what writeCopy would write ready under the key, for a program ended by the watchdog after
	/// an end signal while its main loop does not come round: the watchdog writes it under the first
	/// free name as writeCopy would, and prints said followed by the copy's name, or the failed line.
	/// Both lines are printed as given (made printable by the caller). From the main thread only.
	static void keepCopyReady(const char* key, const char* path, const char* suffix, const void* data, size_t size,
		const char* fallback, const char* said, const char* failed);
	/// What is kept under the key is not written (saved, or its copy written by the loop)
	static void dropReadyCopy(const char* key);
	/// Whether a copy is kept ready under the key, and its bytes then
	static bool isCopyReady(const char* key, String* data = nullptr);

private:
	bool fail(int error);

	String m_path;
	String m_temporary;	// empty once renamed or removed
	FileStamp m_stamp;	// of the file placed, once on the disk, with its bytes
	uint64_t m_hash = FileStamp::EMPTY_HASH;	// of the bytes written so far
	mode_t m_mode;
	int m_fd = -1;
	bool m_placed = false;
	int m_error = 0;
};

}
