#pragma once
// A folder of the test's own under /tmp, removed with what it holds, and a file's bytes read back.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

struct ScratchFolder {
	std::string path;
	ScratchFolder() {
		char name[] = "/tmp/scratchXXXXXX";
		path = mkdtemp(name) ? name : "";
	}
	~ScratchFolder() {
		if(!path.empty()) system(("rm -rf '" + path + "'").c_str());
	}
	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// The file's bytes, or "(no file)"
inline std::string fileContents(const std::string& path) {
	std::ifstream in(path, std::ios::binary);
	if(!in) return "(no file)";
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}
