#pragma once

#include <climits>
#include <cstddef>
#include <vector>

namespace base {

/// A sorted listing of one directory: directories first, then names ignoring case.
class Directory {
public:
	struct Entry {
		// Whole names up to the platform's limit: a cut name would lead to another file
		char name[NAME_MAX + 1];
		int extension;	// index after the first '.', or the name's length
		int directory;	// 1 for a directory
	};
	typedef std::vector<Entry>::const_iterator iterator;

	explicit Directory(const char* path);

	/// Lists the directory again; a missing directory lists nothing.
	void refresh();
	/// Refreshes, so every loop sees the directory as it is now.
	iterator begin();
	iterator end() const { return m_entries.end(); }
	/// Exact, case-sensitive name; lists first when nothing has been listed yet.
	bool contains(const char* name);

	const char* path() const { return m_path; }
	size_t size() const { return m_entries.size(); }

private:
	char m_path[1024];
	std::vector<Entry> m_entries;
};

}
