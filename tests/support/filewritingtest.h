#pragma once
// A scratch folder for the tests of the writers of whole files, and what they need to see in it

#include "base/resources/scratchdirectory.h"
#include <cstdio>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class FileWritingTest : public ScratchDirectoryTest {
protected:
	void write(const std::string& file, const char* text, mode_t mode = 0644) {
		FILE* f = fopen(file.c_str(), "w");
		ASSERT_NE(f, nullptr) << file;
		fputs(text, f);
		fclose(f);
		chmod(file.c_str(), mode);
	}

	/// What stands at the path: its kind, and a file's mode and text or a link's target
	static std::string describe(const std::string& file) {
		struct stat st;
		if(lstat(file.c_str(), &st) != 0) return "missing";
		if(S_ISFIFO(st.st_mode)) return "pipe";
		if(S_ISDIR(st.st_mode)) return "folder";
		char text[256] = "";
		if(S_ISLNK(st.st_mode)) {
			ssize_t n = readlink(file.c_str(), text, sizeof(text) - 1);
			return "link to " + std::string(text, n > 0 ? n : 0);
		}
		FILE* f = fopen(file.c_str(), "rb");
		size_t n = f ? fread(text, 1, sizeof(text), f) : 0;
		if(f) fclose(f);
		char mode[8];
		snprintf(mode, sizeof(mode), "%04o", st.st_mode & 07777);
		return "file " + std::string(mode) + " '" + std::string(text, n) + "'";
	}

	/// The folder's entries, "." and ".." among them
	static std::set<std::string> names(const std::string& folder) {
		std::set<std::string> out;
		if(DIR* d = opendir(folder.c_str())) {
			while(dirent* e = readdir(d)) out.insert(e->d_name);
			closedir(d);
		}
		return out;
	}
};
