/*
 * Finds how long a name a folder accepts and where a program keeps its user's data, the second
 * taken from the environment and empty when that gives no absolute path.
 */
#include <base/folders.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace base {

size_t nameLimit(const char* folder) {
	long longest = folder ? pathconf(folder, _PC_NAME_MAX) : -1;
	return longest > 0 ? (size_t)longest : NAME_MAX;
}

String userDataFolder(const char* program) {
	// Relative paths in the variable are to be ignored
	const char* data = getenv("XDG_DATA_HOME");
	String folder;
	if(data && data[0] == '/') folder = data;
	else if(const char* home = getenv("HOME")) {
		if(home[0] != '/') return String();
		// "/home/a" and "/home/a/" both give "/home/a/.local/share".
		folder = String(home) + (home[strlen(home) - 1] == '/' ? "" : "/") + ".local/share";
	}
	else return String();
	if(folder.str()[folder.length() - 1] != '/') folder += "/";
	return folder + program + "/";
}

}
