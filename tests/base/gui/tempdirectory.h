#pragma once
// A directory under /tmp removed with everything in it when the holder goes away

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>

struct TempDirectory {
	std::string path;
	TempDirectory() {
		char pattern[] = "/tmp/guitestXXXXXX";
		if(mkdtemp(pattern)) path = pattern;
	}
	~TempDirectory() {
		if(!path.empty()) nftw(path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 8, FTW_DEPTH | FTW_PHYS);
	}
	std::string file(const char* name) const { return path + "/" + name; }
};
