#include <base/file.h>
#include <base/print.h>
#include <base/utf8.h>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <new>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

static std::vector<const char*>& searchPaths() {
	static std::vector<const char*> paths;
	return paths;
}

static char* duplicate(const char* text) {
	return text ? strdup(text) : nullptr;
}

File::File() : m_name(nullptr), m_path(nullptr), m_data(nullptr), m_stream(nullptr), m_size(0), m_mode(READ_ALL), m_most(-1), m_error(0) {}

File::File(const char* name, int mode, bool search) : File(name, mode, search, -1) {}

File::File(const char* name, int mode, bool search, int64_t most) : File() {
	m_name = duplicate(name);
	m_path = m_name;
	m_mode = mode;
	m_most = most;
	if(!m_name) return;
	if(search) resolvePath();
	open();
}

File::File(File&& other) : File() {
	*this = static_cast<File&&>(other);
}

File& File::operator=(File&& other) {
	if(this == &other) return *this;
	close();
	freePath();
	free(m_name);
	m_name = other.m_name;
	m_path = other.m_path;
	m_data = other.m_data;
	m_stream = other.m_stream;
	m_size = other.m_size;
	m_mode = other.m_mode;
	m_most = other.m_most;
	m_error = other.m_error;
	m_read = other.m_read;
	other.m_name = other.m_path = other.m_data = nullptr;
	other.m_stream = nullptr;
	other.m_size = 0;
	return *this;
}

File::~File() {
	close();
	freePath();
	free(m_name);
}

void File::freePath() {
	if(m_path != m_name) free(m_path);
	m_path = m_name;
}

void File::close() {
	if(m_stream) fclose(m_stream);
	m_stream = nullptr;
	delete [] m_data;
	m_data = nullptr;
	m_size = 0;
	m_read = FileStamp();
}

// The length of a regular file, or -1 for anything whose size cannot be trusted (directories, pipes)
static int64_t regularFileSize(FILE* stream) {
	struct stat info;
	if(fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
	if(fseeko(stream, 0, SEEK_END) != 0) return -1;
	off_t size = ftello(stream);
	if(size < 0 || fseeko(stream, 0, SEEK_SET) != 0) return -1;
	return size;
}

// Opens a path as a stream only when it is a regular file, without waiting on anything else: a
// named pipe would hold the open until a writer came, and a device until it was ready. The open
// does not block; what was opened is checked, then reads and writes block again as usual. Null
// with error set to errno, or to notRegular.
static FILE* openRegular(const char* path, int flags, const char* mode, int notRegular, int& error) {
	int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if(fd < 0) {
		error = errno ? errno : ENOENT;
		return nullptr;
	}
	struct stat info;
	int flagsNow = -1;
	if(fstat(fd, &info) != 0) error = errno;
	else if(!S_ISREG(info.st_mode)) error = notRegular;
	else if((flagsNow = fcntl(fd, F_GETFL)) < 0 || fcntl(fd, F_SETFL, flagsNow & ~O_NONBLOCK) != 0) error = errno;
	if(error) {
		::close(fd);
		return nullptr;
	}
	FILE* stream = fdopen(fd, mode);
	if(!stream) {
		error = errno ? errno : ENOMEM;
		::close(fd);
	}
	return stream;
}

// Why a path could not be opened for reading. A missing file is left to the caller, which knows
// whether it was optional; every other reason is said here, naming the file.
bool File::fail(int error) {
	m_error = error;
	if(error != ENOENT && !linked() && !tooLarge()) print("Error: Cannot read '%s': %s\n", Name(m_path), Plain(reason()));
	close();
	return false;
}

FILE* File::openStream(const char* path) {
	if(!path) return nullptr;
	int error = 0;
	FILE* stream = openRegular(path, O_RDONLY, "rb", NOT_REGULAR, error);
	if(stream && regularFileSize(stream) < 0) {
		fclose(stream);
		stream = nullptr;
		error = NOT_REGULAR;
	}
	if(!stream && error != ENOENT) print("Error: Cannot read '%s': %s\n", Name(path), Plain(error == NOT_REGULAR ? "not a regular file" : strerror(error)));
	return stream;
}

int File::zeroByteLine(const char* text, size_t length) {
	const char* zero = text && length ? (const char*)memchr(text, 0, length) : nullptr;
	if(!zero) return -1;
	int line = 1;
	for(const char* c = text; c < zero; ++c) line += *c == '\n';
	return line;
}

int File::sayZeroByte(const char* path, const char* text, size_t length) {
	int line = zeroByteLine(text, length);
	if(line >= 0) print("Error: '%s': a 0 byte on line %d: the file is not text, and is read only up to it\n", Name(path), line);
	return line;
}

FileStamp File::stamp() const {
	if(!m_data) return FileStamp();
	FileStamp stamp = m_read;
	stamp.hashText(m_data, (size_t)m_size);
	return stamp;
}

String File::sizeText(int64_t bytes) {
	if(bytes > 0 && bytes % (1 << 20) == 0) return String::format("%lld MiB", (long long)(bytes >> 20));
	return String::format("%lld bytes", (long long)bytes);
}

const char* File::reason() const {
	switch(m_error) {
	case 0: return "";
	case NOT_REGULAR: return "not a regular file";
	case EFBIG: return "the file is too large to read";
	case ENOMEM: return "out of memory";
	default: return strerror(m_error);
	}
}

bool File::open() {
	close();
	m_error = 0;
	if(!m_path) return false;
	switch(m_mode & ~NO_LINK) {
	case READ:
	case READ_ALL: {
		int error = 0;
		m_stream = openRegular(m_path, O_RDONLY | (m_mode & NO_LINK ? O_NOFOLLOW : 0), "rb", NOT_REGULAR, error);
		if(!m_stream) return fail(error);
		int64_t size = regularFileSize(m_stream);
		if(size < 0) return fail(NOT_REGULAR);
		m_size = size;
		// Refused on its size alone: not a byte of it is read, nor memory asked for it
		if(m_most >= 0 && size > m_most) {
			print("Error: %s is larger than %s: it was not read\n", Name(m_path), Plain(sizeText(m_most)));
			return fail(EFBIG);
		}
		if((m_mode & ~NO_LINK) == READ) return true;
		m_data = (uint64_t)size < SIZE_MAX ? new(std::nothrow) char[size + 1] : nullptr;
		if(!m_data) return fail(ENOMEM);
		m_size = fread(m_data, 1, size, m_stream);
		m_data[m_size] = 0;
		if(ferror(m_stream)) {
			// A read error (EIO, EISDIR on odd file systems) is no shorter file
			int error = errno ? errno : EIO;
			return fail(error);
		}
		// Looked at after the read, on the same descriptor: what changes later shows in the bytes
		FileStamp::ofDescriptor(fileno(m_stream), m_read);
		fclose(m_stream);
		m_stream = nullptr;
		return true;
	}
	default:
		// Writing in place is not offered: it would truncate before any check and follow links
		return false;
	}
}

size_t File::read(void* buffer, size_t count) {
	if(!(m_mode & READ) || !m_stream) return 0;
	return fread(buffer, 1, count, m_stream);
}

int File::seek(int64_t offset, int origin) {
	if(!(m_mode & READ) || !m_stream) return 1;
	return fseeko(m_stream, offset, origin) == 0 ? 0 : 1;
}

int64_t File::tell() const {
	if(!(m_mode & READ) || !m_stream) return 0;
	return ftello(m_stream);
}

bool File::eof() const {
	if(!(m_mode & READ) || !m_stream) return true;
	return feof(m_stream);
}

void File::addSearchPath(const char* directory) {
	if(directory) searchPaths().push_back(directory);
}

void File::clearSearchPaths() {
	searchPaths().clear();
}

bool File::findInSearchPaths(const char* name, char* out, size_t size) {
	if(!name || !out || size == 0) return false;
	for(const char* directory : searchPaths()) {
		int length = snprintf(out, size, "%s/%s", directory, name);
		if(length < 0 || (size_t)length >= size) continue;
		// Opened without waiting: a named pipe is found here and refused, by name, when opened
		int fd = ::open(out, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if(fd >= 0) {
			::close(fd);
			return true;
		}
	}
	return false;
}

bool File::resolvePath() {
	freePath();
	if(!m_name) return false;
	char* buffer = (char*)malloc(512);
	if(findInSearchPaths(m_name, buffer, 512)) {
		m_path = buffer;
		return true;
	}
	free(buffer);
	return false;
}

}
