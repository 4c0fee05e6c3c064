/*
 * Tests a path in stages before a file is touched: first its text alone, then where its folders
 * really lead, then what the entry itself is. checkWritable runs all three in that order and stops
 * at the first objection. The checks returning text give null for success and a fixed message
 * otherwise, so a caller compares with null and never frees the result.
 */
#include "editor/datapath.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace editor {
namespace datapath {

const char ROOT[] = "data/";

const char* checkRelative(const char* path) {
	if(!path) return "the name is empty";
	if(path[0] == '/') return "the path leaves the data folder";
	// "a//b" fails at its second, empty part, while "a/" and "" end the loop and pass.
	for(const char* s = path; *s;) {
		size_t length = strcspn(s, "/");
		if(length == 0) return "the path has an empty part";
		if((length == 1 && s[0] == '.') || (length == 2 && s[0] == '.' && s[1] == '.')) return "the path leaves the data folder";
		s += length;
		if(*s == '/') ++s;
	}
	return nullptr;
}

bool resolvesInside(const char* folder, const char* path) {
	char root[PATH_MAX], real[PATH_MAX];
	if(!folder || !path || !realpath(folder, root) || !realpath(path, real)) return false;
	size_t n = strlen(root);
	// The system's root folder holds everything
	if(n == 1) return true;
	// The character after the prefix must end a part: with root "/x/data", "/x/database" matches
	// seven characters but is refused at the "b".
	return strncmp(root, real, n) == 0 && (real[n] == 0 || real[n] == '/');
}

base::String relativePath(const char* folder, const char* path) {
	char root[PATH_MAX], real[PATH_MAX];
	if(!folder || !path || !path[0] || !realpath(folder, root)) return base::String();
	// The folders are resolved, the entry itself is not: a link is named where it is
	const char* slash = strrchr(path, '/');
	// The slash stays in the parent, so "/a" gives "/" and not an empty string.
	base::String parent = slash ? base::String(path, (int)(slash - path + 1)) : base::String(".");
	const char* entry = slash ? slash + 1 : path;
	if(!entry[0] || strcmp(entry, ".") == 0 || strcmp(entry, "..") == 0 || !realpath(parent, real)) return base::String();
	size_t n = strlen(root);
	// With root "/", a zero length lets the test below find the leading slash of the resolved
	// parent.
	if(n == 1) n = 0;
	if(strncmp(root, real, n) != 0 || (real[n] && real[n] != '/')) return base::String();
	const char* inside = real + n;
	if(*inside == '/') ++inside;
	return *inside ? base::String::format("%s/%s", inside, entry) : base::String(entry);
}

const char* checkFile(const char* path, bool mayBeMissing) {
	struct stat s;
	// lstat looks at a link itself, so even a dangling one is refused rather than taken for a
	// missing file.
	if(!path || lstat(path, &s) != 0) {
		if(mayBeMissing && path && errno == ENOENT) return nullptr;
		return "there is no such file";
	}
	if(S_ISLNK(s.st_mode)) return "the file is a symbolic link";
	if(!S_ISREG(s.st_mode)) return "not a regular file";
	return nullptr;
}

const char* checkWritable(const char* folder, const char* relative) {
	if(const char* why = checkRelative(relative)) return why;
	size_t length = strlen(relative);
	if(length == 0 || relative[length - 1] == '/') return "the name is empty";
	base::String root = folder && folder[0] ? folder : ".";
	// This slash guarantees that strrchr below finds one.
	if(root.str()[root.length() - 1] != '/') root = root + "/";
	base::String path = root + relative;
	// The folder holding the file; a missing one fails the write itself
	const char* slash = strrchr(path.str(), '/');
	base::String parent(path.str(), (int)(slash - path.str() + 1));
	struct stat s;
	if(stat(parent, &s) == 0 && !resolvesInside(root, parent)) return "the path leaves the data folder";
	return checkFile(path, true);
}

}
}
