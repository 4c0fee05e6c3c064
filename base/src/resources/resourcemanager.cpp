#include <base/resourcemanager.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace base {

ResourceManagerBase::~ResourceManagerBase() {
	for(char* path : m_paths) free(path);
}

void ResourceManagerBase::appendPath(const char* directory) {
	if(directory) m_paths.push_back(strdup(directory));
}

void ResourceManagerBase::addPath(const char* directory) {
	if(directory && directory[0]) appendPath(directory);
}

// Whether something is at the path: a file that exists but cannot be read is found, so that its
// loader says why it cannot be read instead of calling it missing
static bool exists(const char* path) {
	struct stat info;
	return stat(path, &info) == 0;
}

bool ResourceManagerBase::findFile(const char* name, char* buffer, size_t capacity) const {
	if(!name || !buffer || !capacity) return false;
	if(m_paths.empty()) {
		if(strlen(name) >= capacity || !exists(name)) return false;
		strcpy(buffer, name);
		return true;
	}
	for(const char* directory : m_paths) {
		// A cut path could open some other file
		int length = snprintf(buffer, capacity, "%s/%s", directory, name);
		if(length >= 0 && (size_t)length < capacity && exists(buffer)) return true;
	}
	buffer[0] = 0;
	return false;
}

}
