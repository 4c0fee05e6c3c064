#pragma once

#include <base/filestamp.h>
#include <base/string.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace base {

/// A file opened for reading by mode, looked up through the process-wide search directories.
/// Nothing is written through it: every writer goes through FileReplacer, so a file is replaced
/// whole or left as it was, and never written in place, through a link or before it is checked.
class File {
public:
	/// NO_LINK goes with either: a symbolic link at the path is not followed, and fails the open as
	/// linked(), left to the caller as a missing file is
	enum Mode { READ = 1, READ_ALL = 8, NO_LINK = 16 };

	/// Bounds on the files of data/ that are read whole: one past its bound is refused on its size,
	/// before a byte of it is read or memory asked for it, and its reader goes on as for a damaged file.
	/// Text written by hand and read whole, then parsed and run (definitions, particle files, town
	/// names, settings, shader sources). Those shipped are a few KB
	static constexpr int64_t DATA_BYTES = 4 << 20;
	/// XML documents (the GUI, materials, resource lists, compositors, models, editor layouts). Models
	/// are the largest: those shipped are at most 215 KB, 75 times less. A model's parse takes about
	/// twice its text; a document of nothing but empty elements, 70 times: about a GB at the bound
	static constexpr int64_t XML_BYTES = 16 << 20;
	/// Fonts, handed whole to the font library: a family covering many scripts runs to tens of MB,
	/// a collection of them to about a hundred
	static constexpr int64_t FONT_BYTES = 256 << 20;

	File();
	/// Copies the name, resolves it through the search directories (not without search) and opens
	/// it. Whether it opened shows in isOpen() or data().
	File(const char* name, int mode = READ_ALL, bool search = true);
	/// As above; a regular file of more than most bytes is not read (nor opened as a stream with READ):
	/// the open fails as tooLarge(), saying "Error: PATH is larger than N MiB: it was not read".
	/// A negative most is no bound.
	File(const char* name, int mode, bool search, int64_t most);
	File(File&& other);
	File& operator=(File&& other);
	File(const File&) = delete;
	File& operator=(const File&) = delete;
	~File();

	/// Opens the resolved path by mode; false when nothing could be opened or read, and for any other
	/// mode, which opens nothing. Every reason but a missing file is printed as an "Error: Cannot
	/// read" line naming the file.
	bool open();
	/// Why the last open failed ("No such file or directory", "Permission denied", "not a regular
	/// file", ...); empty when it did not fail.
	const char* reason() const;
	/// A regular file opened for binary reading at its start, for readers that need a stream;
	/// null, with the same "Error: Cannot read" line as open() for all but a missing file.
	static FILE* openStream(const char* path);
	/// True when the last open failed because nothing exists at the path
	bool missing() const { return m_error == ENOENT; }
	/// True when the last open refused a file past its bound, unread
	bool tooLarge() const { return m_error == EFBIG; }
	/// "4 MiB" for a whole number of MiB, else "N bytes": how a bound on files is said
	static String sizeText(int64_t bytes);
	/// True when the last open, with NO_LINK, found a symbolic link at the path
	bool linked() const { return m_error == ELOOP && (m_mode & NO_LINK); }
	void close();

	size_t read(void* buffer, size_t count);
	/// Origin as for fseek; 0 on success.
	int seek(int64_t offset, int origin);
	int64_t tell() const;
	bool eof() const;

	bool isOpen() const { return m_stream || m_data; }
	const char* data() const { return m_data; }
	int64_t size() const { return m_size; }
	/// For text read whole: the line of its first 0 byte, counted from 1 as an editor counts them, or
	/// -1 when it holds none. Readers of text stop at one, so what follows it would go unread unseen.
	int zeroByteLine() const { return zeroByteLine(m_data, m_size > 0 ? (size_t)m_size : 0); }
	static int zeroByteLine(const char* text, size_t length);
	/// As zeroByteLine, and when there is a 0 byte says so as every reader of text does, naming the
	/// path: "Error: 'PATH': a 0 byte on line N: the file is not text, and is read only up to it"
	int sayZeroByte() const { return sayZeroByte(m_path, m_data, m_size > 0 ? (size_t)m_size : 0); }
	static int sayZeroByte(const char* path, const char* text, size_t length);
	/// For text read whole: the stamp of the bytes in data(), looked at on the descriptor they were read
	/// from once they were read, so a change to the file after the read never passes for them. Empty
	/// when nothing was read.
	FileStamp stamp() const;
	const char* name() const { return m_name; }
	const char* path() const { return m_path; }
	int mode() const { return m_mode; }

	/// Keeps the pointer, not a copy: the caller keeps the text alive.
	static void addSearchPath(const char* directory);
	static void clearSearchPaths();
	/// The first "directory/name" that opens for reading, written to out (size bytes).
	/// Directories whose joined path does not fit are skipped.
	static bool findInSearchPaths(const char* name, char* out, size_t size = 512);
	bool resolvePath();

private:
	static constexpr int NOT_REGULAR = -1;
	void freePath();
	bool fail(int error);

	char* m_name;
	char* m_path;
	char* m_data;
	FILE* m_stream;
	int64_t m_size;
	int m_mode;
	int64_t m_most;	// bytes of a file opened at most; -1 for no bound
	int m_error;	// errno of the last failed open, or NOT_REGULAR
	FileStamp m_read;	// the file read whole, once read, without its bytes
};

}
