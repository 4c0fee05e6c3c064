#pragma once
// A fixture with a scratch directory that is removed with everything in it

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ftw.h>

class ScratchDirectoryTest : public testing::Test {
protected:
	std::string dir;
	void SetUp() override {
		char pattern[] = "/tmp/resourcetestXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir = pattern;
	}
	void TearDown() override {
		nftw(dir.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 8, FTW_DEPTH | FTW_PHYS);
	}
	std::string path(const char* name) const { return dir + "/" + name; }
	/// Makes the file NAME in the directory holding TEXT, byte for byte; its path
	std::string write(const char* name, const std::string& text) const {
		std::string file = path(name);
		FILE* f = fopen(file.c_str(), "wb");
		EXPECT_NE(f, nullptr) << "could not make " << file;
		if(f) {
			fwrite(text.data(), 1, text.size(), f);
			fclose(f);
		}
		return file;
	}
};
