/*
 * Tidies path text and makes paths absolute or relative without looking at the files they name.
 * splitPath cuts a path into components, normalisePath resolves them and joins them again with
 * forward slashes, and absolutePath and relativePath build a longer text that goes through
 * normalisePath last. Results land in the caller's buffer, cut to fit, and the return value is the
 * length written, or 0 on failure.
 */
#include <base/path.h>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace base {

namespace {
// Points into the split text and has no terminator of its own, so that text must outlive it.
struct Component {
	const char* start;
	int length;
	bool is(const char* text) const { return (int)strlen(text) == length && strncmp(start, text, length) == 0; }
};
}

static bool isSeparator(char c) { return c == '/' || c == '\\'; }

static std::vector<Component> splitPath(const char* path) {
	std::vector<Component> parts;
	while(*path) {
		while(isSeparator(*path)) ++path;
		const char* start = path;
		while(*path && !isSeparator(*path)) ++path;
		if(path > start) parts.push_back(Component{ start, (int)(path - start) });
	}
	return parts;
}

// Appends text to out, cutting at the buffer's end
static void append(char* out, int size, int& length, const char* text, int count) {
	// One byte stays free for the terminator.
	if(count > size - 1 - length) count = size - 1 - length;
	if(count <= 0) return;
	memcpy(out + length, text, count);
	length += count;
	out[length] = 0;
}

// out must not be path's own buffer, as it is cleared before path is read. A size of 0 or less
// counts as 2048, so out must then hold that many bytes.
int normalisePath(const char* path, char* out, int size) {
	if(size <= 0) size = 2048;
	if(!out) return 0;
	out[0] = 0;
	if(!path) path = "";
	size_t pathLength = strlen(path);
	bool rooted = isSeparator(path[0]);
	bool trailing = pathLength > 1 && isSeparator(path[pathLength - 1]);

	std::vector<Component> kept;
	for(const Component& part : splitPath(path)) {
		if(part.is(".")) continue;
		// A ".." removes the name before it but is kept after another "..": a/b/../c gives a/c,
		// while ../../a stays as it is.
		if(part.is("..") && !kept.empty() && !kept.back().is("..")) kept.pop_back();
		else kept.push_back(part);
	}

	int length = 0;
	if(rooted) append(out, size, length, "/", 1);
	for(size_t i = 0; i < kept.size(); ++i) {
		if(i) append(out, size, length, "/", 1);
		append(out, size, length, kept[i].start, kept[i].length);
	}
	if(kept.empty() && !rooted) append(out, size, length, ".", 1);
	else if(trailing && !kept.empty()) append(out, size, length, "/", 1);
	return length;
}

bool isRelativePath(const char* path) {
	return !path || !isSeparator(path[0]);
}

const char* currentDirectory() {
	// Shared by all callers: the next call writes over the earlier result.
	static char buffer[2048];
	return getcwd(buffer, sizeof(buffer)) ? buffer : nullptr;
}

int absolutePath(const char* path, char* out, int size) {
	if(!path) path = "";
	if(!isRelativePath(path)) return normalisePath(path, out, size);
	const char* directory = currentDirectory();
	if(!directory) return 0;
	// The two extra bytes are the joining slash and the terminator.
	std::vector<char> joined(strlen(directory) + strlen(path) + 2);
	strcpy(joined.data(), directory);
	strcat(joined.data(), "/");
	strcat(joined.data(), path);
	return normalisePath(joined.data(), out, size);
}

int relativePath(const char* path, const char* base, char* out, int size) {
	if(!path) path = "";
	if(isRelativePath(path)) return normalisePath(path, out, size);
	if(size <= 0) size = 2048;
	// Both sides resolved first so that shared components compare as written
	std::vector<char> from(strlen(path) + 2), to(2048 + (base ? strlen(base) : 0) + 2);
	normalisePath(path, from.data(), from.size());
	if(!absolutePath(base ? base : "", to.data(), to.size())) return 0;
	std::vector<Component> pathParts = splitPath(from.data());
	std::vector<Component> baseParts = splitPath(to.data());

	size_t shared = 0;
	while(shared < pathParts.size() && shared < baseParts.size()) {
		const Component& a = pathParts[shared];
		const Component& b = baseParts[shared];
		if(a.length != b.length || strncmp(a.start, b.start, a.length) != 0) break;
		++shared;
	}
	std::vector<char> result;
	auto add = [&result](const char* text, int count) { result.insert(result.end(), text, text + count); };
	if(shared == baseParts.size()) add("./", 2);
	// One step up for each base component that is not shared: /a/b/c seen from /a/d shares a, goes
	// up once and gives ../b/c.
	for(size_t i = shared; i < baseParts.size(); ++i) add("../", 3);
	for(size_t i = shared; i < pathParts.size(); ++i) {
		if(i > shared) add("/", 1);
		add(pathParts[i].start, pathParts[i].length);
	}
	if(from.data()[strlen(from.data()) - 1] == '/' && shared < pathParts.size()) add("/", 1);
	result.push_back(0);
	// Drops the leading "./", or leaves "." when path and base are the same.
	return normalisePath(result.data(), out, size);
}

int relativePath(const char* path, char* out, int size) {
	const char* directory = currentDirectory();
	if(!directory) return 0;
	return relativePath(path, directory, out, size);
}

}
