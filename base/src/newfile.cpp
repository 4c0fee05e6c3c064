#include <base/newfile.h>
#include <base/folders.h>
#include "filewriting.h"
#include "platform/platform.h"
#include "platform/placement.h"
#include <base/utf8.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

static_assert(NewFile::AS_CREATED == platform::Placement::AS_CREATED, "");

namespace {

/// Makes the folder and those above it that are missing, for this user alone
void makeFolders(const String& folder) {
	std::string path(folder.str(), folder.length());
	for(size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
		mkdir(path.substr(0, slash).c_str(), 0700);
	mkdir(path.c_str(), 0700);
}

/// The copy in one folder ("" for the working one, else ending in a slash)
WriteResult copyInto(const String& folder, const char* name, const char* suffix, const char* data, size_t size, mode_t mode) {
	size_t limit = nameLimit(folder.empty() ? String(".") : folder);
	auto candidate = [&](int n) {
		String tail = n == 1 ? String(suffix) : String::format("%s.%d", suffix, n);
		size_t room = limit > (size_t)tail.length() ? limit - tail.length() : 0;
		return String::format("%s%.*s%s", folder.str(), (int)filewriting::cutLength(name, room), name, tail.str());
	};
	NewFile file(candidate(1), mode);
	file.write(data, size);
	Delegate<String(int)> names;
	names.bind(candidate);
	return file.place(names, 99);
}

}

NewFile::NewFile(const char* path, mode_t mode) : m_path(path), m_mode(mode) {
	if(!path || !path[0]) {
		fail(EINVAL);
		return;
	}
	// A hidden name of its own, never a file of the user's nor through a link
	m_fd = filewriting::createTemporary(path, mode == AS_CREATED ? 0666 : 0600, m_temporary);
	if(m_fd < 0) {
		fail(errno ? errno : EIO);
		m_temporary = String();
	}
}

NewFile::~NewFile() {
	int saved = errno;
	if(m_fd >= 0) close(m_fd);
	if(!m_temporary.empty()) unlink(m_temporary);
	errno = saved;
}

bool NewFile::fail(int error) {
	if(!m_error) m_error = error;
	return false;
}

bool NewFile::write(const void* data, size_t size) {
	if(m_error || m_fd < 0) return false;
	m_hash = FileStamp::hashMore(m_hash, data, size);
	if(!platform::writeWhole(m_fd, (const char*)data, size)) return fail(errno ? errno : EIO);
	return true;
}

int renameWithoutReplacing(const char* from, const char* to) {
	return platform::renameWithoutReplacing(from, to);
}

WriteResult NewFile::create() {
	String path = m_path;
	Delegate<String(int)> name;
	name.bind([&path](int) { return path; });
	return place(name, 1);
}

WriteResult NewFile::place(const Delegate<String(int)>& name, int tries) {
	WriteResult result;
	if(m_placed) fail(EINVAL);
	m_placed = true;
	// On the disk with its mode before it has a name of its own: a crash never finds it cut short
	if(!m_error && !platform::Placement::finish(m_fd, m_mode)) fail(errno ? errno : EIO);
	// What is written, seen on its own descriptor before it has a name another program may write to
	if(!m_error && FileStamp::ofDescriptor(m_fd, m_stamp)) m_stamp.setHash(m_hash);
	// Read through when a name is filled alone: its mode may not let us open it again
	int source = m_error ? -1 : fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
	if(m_fd >= 0 && close(m_fd) != 0) fail(errno);
	m_fd = -1;
	String placed;
	if(!m_error) {
		struct Naming {
			const Delegate<String(int)>& name;
			String current;
			NewFile& file;
		} naming{ name, String(), *this };
		char buffer[65536];
		platform::Placement placement;
		placement.hidden = m_temporary;
		placement.source = source;
		placement.mode = m_mode;
		placement.name = [](int n, void* context) {
			Naming& naming = *(Naming*)context;
			naming.current = naming.name(n);
			return naming.current.str();
		};
		placement.context = &naming;
		placement.tries = tries;
		placement.buffer = buffer;
		placement.bufferSize = sizeof(buffer);
		// The file placed is this one, not the hidden file
		placement.filled = [](int fd, void* context) {
			NewFile& file = ((Naming*)context)->file;
			if(FileStamp::ofDescriptor(fd, file.m_stamp)) file.m_stamp.setHash(file.m_hash);
		};
		if(placement.place()) placed = naming.current;
		else fail(errno ? errno : EEXIST);
	}
	else if(!m_temporary.empty()) unlink(m_temporary);
	if(source >= 0) close(source);
	m_temporary = String();
	result.error = m_error;
	if(m_error) return result;
	result.path = placed;
	result.stamp = m_stamp;
	// The new entry on the disk as well; without it a crash may take the file away
	String folder = filewriting::folderOf(placed);
	if(int error = filewriting::syncFolder(folder)) {
		result.doubt = filewriting::sayCrashMayUndo(placed, folder, error);
		result.error = m_error = error;
	}
	else result.written = true;
	return result;
}

WriteResult NewFile::create(const char* path, const void* data, size_t size) {
	if(!path || !path[0] || (!data && size)) {
		WriteResult result;
		result.error = EINVAL;
		return result;
	}
	NewFile file(path);
	file.write(data, size);
	return file.create();
}

WriteResult NewFile::writeCopy(const char* path, const char* suffix, const void* data, size_t size, const char* fallback) {
	if(!path || !path[0] || !suffix || (!data && size)) {
		WriteResult result;
		result.error = EINVAL;
		return result;
	}
	const char* slash = strrchr(path, '/');
	String folder = slash ? String(path, (int)(slash - path + 1)) : String();
	const char* name = slash ? slash + 1 : path;
	struct stat original;
	mode_t mode = lstat(path, &original) == 0 && S_ISREG(original.st_mode) ? original.st_mode & 07777 : 0600;
	// What programs ended as they wrote the file or its copies left beside it goes first
	filewriting::clearLeftovers(path);
	if(fallback && fallback[0]) filewriting::clearLeftovers(String::format("%s%s", fallback, name));
	WriteResult copy = copyInto(folder, name, suffix, (const char*)data, size, mode);
	if(!copy.path.empty() || !fallback || !fallback[0]) return copy;
	// The file's own folder cannot take it (read-only, full, gone): the user's own folder may
	makeFolders(fallback);
	WriteResult elsewhere = copyInto(String(fallback), name, suffix, (const char*)data, size, mode);
	if(elsewhere.path.empty()) elsewhere.error = copy.error;
	return elsewhere;
}

void NewFile::keepCopyReady(const char* key, const char* path, const char* suffix, const void* data, size_t size,
	const char* fallback, const char* said, const char* failed) {
	if(!key || !path || !path[0] || !suffix || (!data && size)) return;
	const char* slash = strrchr(path, '/');
	const char* name = slash ? slash + 1 : path;
	String folders[2] = { slash ? String(path, (int)(slash - path + 1)) : String(), String(fallback ? fallback : "") };
	// The names as copyInto makes them, for a tail of the suffix alone, of ".2"-".9" and of ".10"-".99"
	String stems[2][3], shown[2][3], temporaries[2];
	platform::ReadyCopy copy;
	memset(&copy, 0, sizeof(copy));
	size_t keptSize = 0;
	const bool keptAlready = platform::readyCopyData(key, keptSize) != nullptr;
	copy.placeCount = fallback && fallback[0] ? 2 : 1;
	for(int i = 0; i < copy.placeCount; ++i) {
		size_t limit = nameLimit(folders[i].empty() ? String(".") : folders[i]);
		copy.places[i].folder = folders[i].str() ? folders[i].str() : "";
		for(int k = 0; k < 3; ++k) {
			size_t tail = strlen(suffix) + (size_t)(k == 0 ? 0 : k + 1);
			size_t room = limit > tail ? limit - tail : 0;
			stems[i][k] = String::format("%s%.*s", folders[i].str() ? folders[i].str() : "", (int)filewriting::cutLength(name, room), name);
			shown[i][k] = printableName(stems[i][k]);
			copy.places[i].stem[k] = stems[i][k].str();
			copy.places[i].shown[k] = shown[i][k].str();
		}
		// "." + name + "." + the writer's id + ".ready" within the folder's limit on a name: the
		// handler adds the id, which keeps two stuck programs' apart
		temporaries[i] = String::format("%s.%.*s.", folders[i].str() ? folders[i].str() : "",
			(int)filewriting::cutLength(name, limit > filewriting::READY_TAIL ? limit - filewriting::READY_TAIL : 0), name);
		copy.places[i].temporary = temporaries[i].str();
		// What programs ended as they wrote left there goes as the edits begin to be kept
		if(!keptAlready) filewriting::clearLeftovers(String::format("%s%s", folders[i].str() ? folders[i].str() : "", name));
	}
	struct stat original;
	copy.mode = lstat(path, &original) == 0 && S_ISREG(original.st_mode) ? original.st_mode & 07777 : 0600;
	copy.suffix = suffix;
	copy.data = data;
	copy.size = size;
	copy.said = said;
	copy.failed = failed;
	platform::setReadyCopy(key, copy);
}

void NewFile::dropReadyCopy(const char* key) {
	platform::dropReadyCopy(key);
}

bool NewFile::isCopyReady(const char* key, String* data) {
	size_t size = 0;
	const void* bytes = platform::readyCopyData(key, size);
	if(bytes && data) *data = String((const char*)bytes, size);
	return bytes != nullptr;
}

}
