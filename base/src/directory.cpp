/*
 * Reads a folder into a cached list, sorted with folders first and then by name regardless of
 * letter case. The platform listing fills the list through a callback. Starting an iteration reads
 * the folder anew, while a name lookup uses the list already held.
 */
#include <base/directory.h>
#include <base/path.h>
#include <base/print.h>
#include <base/utf8.h>
#include "platform/listdirectory.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace base {

Directory::Directory(const char* path) {
	normalisePath(path, m_path, sizeof(m_path));
}

static void addEntry(const char* name, bool isDirectory, void* user) {
	Directory::Entry entry;
	size_t length = strlen(name);
	// Not listed rather than listed under a name that is not its own
	if(length >= sizeof(entry.name)) {
		print("Warning: Name too long to list: %s...\n", Name(String(name, cutUtf8(name, length, 64))));
		return;
	}
	memcpy(entry.name, name, length + 1);
	const char* dot = strchr(entry.name, '.');
	// Index just past the first dot: "a.tar.gz" gives 2. Without a dot it is the name's length, so
	// it points at the terminating 0.
	entry.extension = dot ? (int)(dot - entry.name) + 1 : (int)strlen(entry.name);
	entry.directory = isDirectory ? 1 : 0;
	static_cast<std::vector<Directory::Entry>*>(user)->push_back(entry);
}

// Letters compare as capitals, so '_' and the others between 'Z' and 'a' sort after every letter
static int upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

static bool entryBefore(const Directory::Entry& a, const Directory::Entry& b) {
	if(a.directory != b.directory) return a.directory > b.directory;
	const char* x = a.name;
	const char* y = b.name;
	while(*x && upper(*x) == upper(*y)) ++x, ++y;
	// A name that ends first sorts first, as its 0 is lowest: "ab" before "ABC".
	return upper(*x) < upper(*y);
}

void Directory::refresh() {
	m_entries.clear();
	platform::listDirectory(m_path, addEntry, &m_entries);
	std::sort(m_entries.begin(), m_entries.end(), entryBefore);
}

Directory::iterator Directory::begin() {
	// Invalidates iterators from an earlier call.
	refresh();
	return m_entries.begin();
}

bool Directory::contains(const char* name) {
	if(!name) return false;
	// A filled list may be stale; an empty one is read again each time.
	if(m_entries.empty()) refresh();
	for(const Entry& entry : m_entries) {
		if(strcmp(entry.name, name) == 0) return true;
	}
	return false;
}

}
