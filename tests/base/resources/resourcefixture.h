#pragma once
// A hub with its loaders over a scratch data folder, on a real OpenGL context

#include "glfixture.h"
#include <base/resources.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ftw.h>
#include <sys/stat.h>

class HubTest : public GLTest {
protected:
	std::string dir;
	base::Resources* hub = nullptr;

	void SetUp() override {
		GLTest::SetUp();
		char pattern[] = "/tmp/hubtestXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir = pattern;
		hub = new base::Resources();
		hub->addPath(dir.c_str());
	}
	void TearDown() override {
		delete hub;
		nftw(dir.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 8, FTW_DEPTH | FTW_PHYS);
		GLTest::TearDown();
	}
	std::string path(const std::string& name) const { return dir + "/" + name; }
	/// Writes a file under the scratch folder, making one level of subfolder when named
	void write(const std::string& name, const std::string& text) {
		size_t slash = name.find('/');
		if(slash != std::string::npos) mkdir(path(name.substr(0, slash)).c_str(), 0755);
		FILE* f = fopen(path(name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(text.data(), 1, text.size(), f);
		fclose(f);
	}
};
