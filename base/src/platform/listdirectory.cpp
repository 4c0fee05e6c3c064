/*
 * Reads a directory entry by entry, handing each to the callback in the system's order.
 */
#include "platform/listdirectory.h"
#include <dirent.h>
#include <sys/stat.h>
#include <cstdio>
#include <vector>
#include <cstring>

namespace base {
namespace platform {

bool listDirectory(const char* path, void (*found)(const char* name, bool isDirectory, void* user), void* user) {
	DIR* dir = opendir(path);
	if(!dir) return false;
	std::vector<char> full;
	while(dirent* entry = readdir(dir)) {
		bool isDirectory = entry->d_type == DT_DIR;
		if(entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
			// Links to folders browse as folders
			full.resize(strlen(path) + strlen(entry->d_name) + 2);
			snprintf(full.data(), full.size(), "%s/%s", path, entry->d_name);
			struct stat info;
			// stat follows the link; a broken one fails here and is reported as no directory.
			isDirectory = stat(full.data(), &info) == 0 && S_ISDIR(info.st_mode);
		}
		// The name is readdir's own storage, so a callback must copy what it keeps.
		found(entry->d_name, isDirectory, user);
	}
	closedir(dir);
	return true;
}

}
}
