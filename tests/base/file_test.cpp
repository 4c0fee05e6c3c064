#include "printed.h"
#include <base/file.h>
#include <base/path.h>
#include <base/directory.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ftw.h>

namespace {

// A scratch directory removed with everything in it
class FileTest : public testing::Test {
protected:
	std::string dir;
	void SetUp() override {
		char pattern[] = "/tmp/filetestXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		dir = pattern;
	}
	void TearDown() override {
		base::File::clearSearchPaths();
		nftw(dir.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 8, FTW_DEPTH | FTW_PHYS);
	}
	std::string write(const std::string& name, const char* text) {
		std::string path = dir + "/" + name;
		FILE* f = fopen(path.c_str(), "wb");
		fputs(text, f);
		fclose(f);
		return path;
	}
	std::string mkdir(const std::string& name) {
		std::string path = dir + "/" + name;
		::mkdir(path.c_str(), 0755);
		return path;
	}
};

}

TEST_F(FileTest, ReadAllHoldsTheBytesAndATerminator) {
	std::string path = write("ten", "0123456789");
	base::File file(path.c_str(), base::File::READ_ALL);
	ASSERT_NE(file.data(), nullptr);
	EXPECT_EQ(file.size(), 10);
	EXPECT_STREQ(file.data(), "0123456789");
	EXPECT_EQ(file.data()[10], 0);
	char buffer[4];
	EXPECT_EQ(file.read(buffer, 4), 0u);	// the stream is closed once read
	EXPECT_EQ(file.seek(0, SEEK_SET), 1);
	EXPECT_EQ(file.tell(), 0);
	EXPECT_TRUE(file.eof());

	base::File moved(static_cast<base::File&&>(file));
	EXPECT_STREQ(moved.data(), "0123456789");
	EXPECT_EQ(file.data(), nullptr);
	EXPECT_EQ(file.name(), nullptr);
}

// A bound on a file read whole refuses a longer one on its size, before a byte is read or memory
// asked for, with one line that names the file and the bound; a file of the bound itself is read
TEST_F(FileTest, ReadAllRefusesAFilePastItsBound) {
	std::string ten = write("ten", "0123456789");
	std::string huge = write("huge", "");
	// Sparse: no room on the disk
	ASSERT_EQ(truncate(huge.c_str(), base::File::DATA_BYTES + 1), 0);
	struct Case { const std::string& path; int64_t most; const char* data; std::string line; } cases[] = {
		{ ten, 10, "0123456789", "" },
		{ ten, -1, "0123456789", "" },
		{ ten, 9, nullptr, "Error: " + ten + " is larger than 9 bytes: it was not read\n" },
		{ huge, base::File::DATA_BYTES, nullptr, "Error: " + huge + " is larger than 4 MiB: it was not read\n" },
	};
	for(const Case& c : cases) {
		std::string out = printed([&] {
			base::File file(c.path.c_str(), base::File::READ_ALL, false, c.most);
			EXPECT_STREQ(file.data(), c.data) << c.most;
			EXPECT_EQ(file.tooLarge(), !c.data) << c.most;
			EXPECT_FALSE(file.missing()) << c.most;
		});
		EXPECT_EQ(out, c.line) << c.most;
	}
	// Opened to be read as a stream, the same, before a byte is read; without a bound it opens
	std::string out = printed([&] {
		base::File stream(huge.c_str(), base::File::READ, false, base::File::DATA_BYTES);
		EXPECT_FALSE(stream.isOpen());
		EXPECT_TRUE(stream.tooLarge());
		base::File unbounded(huge.c_str(), base::File::READ, false);
		EXPECT_TRUE(unbounded.isOpen());
	});
	EXPECT_EQ(out, "Error: " + huge + " is larger than 4 MiB: it was not read\n");
}

// The stamp of a text read is that of its bytes: equal to a later look while the file holds them, and
// never to a file changed after the read, even in place with its size and time kept
TEST_F(FileTest, TheStampOfATextReadIsThatOfItsBytes) {
	std::string path = write("stamped", "count = 6");
	base::File file(path.c_str(), base::File::READ_ALL);
	ASSERT_NE(file.data(), nullptr);
	base::FileStamp read = file.stamp(), now;
	ASSERT_TRUE(base::FileStamp::read(path.c_str(), now));
	EXPECT_TRUE(read.hashed);
	EXPECT_TRUE(read == now);
	struct stat before;
	ASSERT_EQ(stat(path.c_str(), &before), 0);
	write("stamped", "count = 4");
	struct timespec times[2] = { before.st_atim, before.st_mtim };
	ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	ASSERT_TRUE(base::FileStamp::read(path.c_str(), now));
	EXPECT_TRUE(read.sameEntry(now));
	EXPECT_FALSE(read == now);
	EXPECT_TRUE(file.stamp() == read);
	// Nothing read, nothing stamped
	base::File missing((dir + "/missing").c_str(), base::File::READ_ALL);
	EXPECT_FALSE(missing.stamp().regular);
	EXPECT_FALSE(missing.stamp().hashed);
}

TEST_F(FileTest, ModesReportWhetherTheyOpened) {
	std::string missing = dir + "/nowhere/x.bin";
	for(int mode : { 1, 2, 3, 8 }) {
		base::File file(missing.c_str(), mode);
		EXPECT_FALSE(file.isOpen()) << mode;
		EXPECT_FALSE(file.open()) << mode;
		EXPECT_EQ(file.size(), 0) << mode;
	}
	// A directory opens as a stream on Linux and reports a bogus size: refused
	for(int mode : { 1, 8 }) {
		captureOutput();
		base::File folder(dir.c_str(), mode);
		std::string out = capturedOutput();
		EXPECT_FALSE(folder.isOpen());
		EXPECT_EQ(out, "Error: Cannot read '" + dir + "': not a regular file\n");
	}
}

// NO_LINK opens no file through a link, in either mode, and leaves it to the caller to say, as a
// missing file; the file itself still opens, and without the flag the link is followed
TEST_F(FileTest, NoLinkRefusesALinkAndSaysNothing) {
	std::string aim = write("aim.txt", "aimed at");
	std::string link = dir + "/link.txt";
	ASSERT_EQ(symlink(aim.c_str(), link.c_str()), 0);
	for(int mode : { (int)base::File::READ, (int)base::File::READ_ALL }) {
		captureOutput();
		base::File linked(link.c_str(), mode | base::File::NO_LINK);
		EXPECT_EQ(capturedOutput(), "");
		EXPECT_FALSE(linked.isOpen()) << mode;
		EXPECT_TRUE(linked.linked()) << mode;
		base::File file(aim.c_str(), mode | base::File::NO_LINK);
		EXPECT_TRUE(file.isOpen()) << mode;
		EXPECT_FALSE(file.linked()) << mode;
		base::File followed(link.c_str(), mode);
		EXPECT_TRUE(followed.isOpen()) << mode;
		EXPECT_FALSE(followed.linked()) << mode;
	}
}

TEST_F(FileTest, ReadSeeksAndTells) {
	std::string path = write("out.bin", "hello there");
	base::File file(path.c_str(), base::File::READ);
	ASSERT_TRUE(file.isOpen());
	EXPECT_EQ(file.size(), 11);
	EXPECT_EQ(file.seek(6, SEEK_SET), 0);
	EXPECT_EQ(file.tell(), 6);
	EXPECT_FALSE(file.eof());
	EXPECT_EQ(file.seek(0, SEEK_SET), 0);
	char buffer[16] = {};
	EXPECT_EQ(file.read(buffer, sizeof(buffer)), 11u);
	EXPECT_STREQ(buffer, "hello there");
	EXPECT_EQ(file.tell(), 11);
	EXPECT_TRUE(file.eof());
}

// Writing goes through the file replacer only: the old write modes (2 and 3) open nothing, so a
// file, the file behind a link, or a missing name is left as it was
TEST_F(FileTest, NothingIsWrittenInPlace) {
	std::string kept = write("kept.txt", "old text");
	std::string aim = write("aim.txt", "aimed at");
	std::string link = dir + "/link.txt";
	ASSERT_EQ(symlink(aim.c_str(), link.c_str()), 0);
	std::string missing = dir + "/new.bin";
	for(int mode : { 2, 3 }) {
		for(const std::string& path : { kept, link, missing }) {
			base::File file(path.c_str(), mode);
			EXPECT_FALSE(file.isOpen()) << mode << " " << path;
			EXPECT_FALSE(file.open()) << mode << " " << path;
		}
	}
	EXPECT_STREQ(base::File(kept.c_str()).data(), "old text");
	EXPECT_STREQ(base::File(aim.c_str()).data(), "aimed at");
	EXPECT_EQ(access(missing.c_str(), F_OK), -1);
}

TEST_F(FileTest, SearchDirectoriesInOrder) {
	std::string a = mkdir("a"), b = mkdir("b");
	write("b/only.txt", "b");
	write("a/both.txt", "a");
	write("b/both.txt", "b");
	base::File::addSearchPath(a.c_str());
	base::File::addSearchPath(b.c_str());
	EXPECT_EQ(std::string(base::File("only.txt").path()), b + "/only.txt");
	base::File both("both.txt");
	EXPECT_EQ(std::string(both.path()), a + "/both.txt");
	EXPECT_STREQ(both.data(), "a");
	// No match: the name itself is the path
	base::File none("none.txt");
	EXPECT_STREQ(none.path(), "none.txt");
	EXPECT_FALSE(none.isOpen());
}

TEST_F(FileTest, SearchSkipsPathsThatDoNotFit) {
	std::string b = mkdir("b");
	write("b/x.txt", "x");
	std::string longDirectory(600, 'd');
	base::File::addSearchPath(longDirectory.c_str());
	base::File::addSearchPath(b.c_str());
	char out[512];
	ASSERT_TRUE(base::File::findInSearchPaths("x.txt", out, sizeof(out)));
	EXPECT_EQ(std::string(out), b + "/x.txt");
	char small[8];
	EXPECT_FALSE(base::File::findInSearchPaths("x.txt", small, sizeof(small)));
	base::File::clearSearchPaths();
	EXPECT_FALSE(base::File::findInSearchPaths("x.txt", out, sizeof(out)));
}

// A named pipe where a file is expected would hold an open until a writer came. Every way in is
// tried on a thread; should one wait, the pipe's other end is opened to let it go and the test fails.
TEST_F(FileTest, NamedPipesAreRefusedWithoutWaiting) {
	std::string pipe = dir + "/pipe.def";
	ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
	struct Seen { bool open[2], stream, found; std::string path, reason; } seen = {};
	std::string out;
	std::promise<void> done;
	std::future<void> finished = done.get_future();
	std::thread worker([&] {
		captureOutput();
		const int modes[] = { base::File::READ, base::File::READ_ALL };
		for(int i = 0; i < 2; ++i) seen.open[i] = base::File(pipe.c_str(), modes[i]).isOpen();
		FILE* stream = base::File::openStream(pipe.c_str());
		seen.stream = stream != nullptr;
		if(stream) fclose(stream);
		// Found in a search directory, then refused by name when opened
		base::File::addSearchPath(dir.c_str());
		char found[512];
		seen.found = base::File::findInSearchPaths("pipe.def", found, sizeof(found));
		base::File searched("pipe.def");
		seen.path = searched.path();
		seen.reason = searched.reason();
		out = capturedOutput();
		done.set_value();
	});
	bool waited = false;
	while(finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
		waited = true;
		int end = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
		if(end >= 0) close(end);
	}
	worker.join();
	EXPECT_FALSE(waited) << "an open waited on the named pipe for a minute";
	for(int i = 0; i < 2; ++i) EXPECT_FALSE(seen.open[i]) << "mode index " << i;
	EXPECT_FALSE(seen.stream);
	EXPECT_TRUE(seen.found);
	EXPECT_EQ(seen.path, pipe);
	EXPECT_EQ(seen.reason, "not a regular file");
	// Reading names the file each time
	const std::string refused = "Error: Cannot read '" + pipe + "': not a regular file\n";
	EXPECT_EQ(out, refused + refused + refused + refused);
}

TEST(Path, Normalise) {
	struct Case { const char* in; const char* out; } cases[] = {
		{ "a\\b\\..\\c", "a/c" },
		{ "./x//y/./z", "x/y/z" },
		{ "a/b/c/../../d", "a/d" },
		{ "../../a", "../../a" },
		{ "a/../../b", "../b" },
		{ "x/..", "." },
		{ "", "." },
		{ ".", "." },
		{ "a/b/", "a/b/" },
		{ "a/.", "a" },
		{ "/", "/" },
		{ "//usr///lib/", "/usr/lib/" },
		{ "/a/../..", "/.." },
		{ "/a/./b/../c", "/a/c" },
	};
	for(const Case& c : cases) {
		char out[64];
		int length = base::normalisePath(c.in, out, sizeof(out));
		EXPECT_STREQ(out, c.out) << c.in;
		EXPECT_EQ(length, (int)strlen(c.out)) << c.in;
	}
	char small[4];
	EXPECT_EQ(base::normalisePath("abcdef", small, sizeof(small)), 3);
	EXPECT_STREQ(small, "abc");
}

TEST(Path, AbsoluteAndRelative) {
	const char* cwd = base::currentDirectory();
	ASSERT_NE(cwd, nullptr);
	EXPECT_TRUE(base::isRelativePath("data/a.png"));
	EXPECT_FALSE(base::isRelativePath("/w/data"));
	char out[2048];
	base::absolutePath("data/./x/../a.png", out);
	EXPECT_EQ(std::string(out), std::string(cwd) + "/data/a.png");
	base::absolutePath("/w//a", out);
	EXPECT_STREQ(out, "/w/a");

	struct Case { const char* path; const char* base; const char* out; } cases[] = {
		{ "/w/data/a.png", "/w", "data/a.png" },
		{ "/w/data/a.png", "/w/x", "../data/a.png" },
		{ "/w/data/a.png", "/w/", "data/a.png" },
		{ "/w", "/w", "." },
		{ "/w/data/", "/w", "data/" },
		{ "/other/a", "/w/x", "../../other/a" },
		{ "data\\..\\b", "/w", "b" },
	};
	for(const Case& c : cases) {
		base::relativePath(c.path, c.base, out, sizeof(out));
		EXPECT_STREQ(out, c.out) << c.path << " from " << c.base;
	}
	std::string inside = std::string(cwd) + "/data/a.png";
	base::relativePath(inside.c_str(), out);
	EXPECT_STREQ(out, "data/a.png");
}

TEST_F(FileTest, DirectoryListingOrder) {
	write("b.txt", "");
	write("A", "");
	write("_x", "");
	write("1.txt", "");
	mkdir("c");
	mkdir("B");
	// Names are kept whole up to the system's limit: a sibling sharing the first 63 characters stays apart
	std::string longName(70, 'n');
	std::string sibling = std::string(63, 'n') + "x.pt";
	std::string longest(255, 'o');
	write(longName, "");
	write(sibling, "");
	write(longest, "");
	base::Directory directory((dir + "/./").c_str());
	EXPECT_EQ(std::string(directory.path()), dir + "/");
	std::vector<std::string> names;
	for(const base::Directory::Entry& entry : directory) names.push_back(entry.name);
	std::vector<std::string> expected = { ".", "..", "B", "c", "1.txt", "A", "b.txt", longName, sibling, longest, "_x" };
	EXPECT_EQ(names, expected);
	EXPECT_TRUE(directory.contains("b.txt"));
	EXPECT_FALSE(directory.contains("B.txt"));
	EXPECT_TRUE(directory.contains(longest.c_str()));
	EXPECT_FALSE(directory.contains(longName.substr(0, 63).c_str()));

	std::vector<int> flags;
	for(const base::Directory::Entry& entry : directory) flags.push_back(entry.directory);
	EXPECT_EQ(flags, std::vector<int>({ 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 }));

	write("readme", "");
	write("a.png", "");
	write(".git", "");
	for(const base::Directory::Entry& entry : directory) {
		if(!strcmp(entry.name, "readme")) { EXPECT_EQ(entry.extension, 6); }
		if(!strcmp(entry.name, "a.png")) { EXPECT_EQ(entry.extension, 2); }
		if(!strcmp(entry.name, ".git")) { EXPECT_EQ(entry.extension, 1); }
	}
	EXPECT_EQ(directory.size(), 14u);	// listed afresh by the loop

	base::Directory missing((dir + "/missing").c_str());
	EXPECT_EQ(missing.begin(), missing.end());
	EXPECT_FALSE(missing.contains("."));
}
