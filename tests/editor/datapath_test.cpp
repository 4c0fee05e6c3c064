/*
 * Pins down the path rules of the editor's data folder against a real directory tree. One test
 * feeds plain strings to checkRelative; the other two build a DataFolder, whose links lead inside,
 * outside and nowhere, and ask checkWritable, resolvesInside and relativePath about it. The two
 * check functions return null for an acceptable path and otherwise the reason as text, so expected
 * null means success. Each test that needs the tree makes its own, and the destructor removes it.
 */
#include "editor/datapath.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace datapath = editor::datapath;

namespace {
// A scratch folder holding data/ with a file, a folder, links inside and out, and a file outside
struct DataFolder {
	std::string top, data;
	DataFolder() {
		// mkdtemp overwrites the X's in place, so this has to be a writable array, not a pointer
		// to a literal.
		char name[] = "/tmp/datapathXXXXXX";
		EXPECT_TRUE(mkdtemp(name));
		top = name;
		// The trailing "/" lets names be appended directly, here and in the test tables.
		data = top + "/data/";
		mkdir(data.c_str(), 0755);
		mkdir((data + "sub").c_str(), 0755);
		mkdir((top + "/elsewhere").c_str(), 0755);
		// The temporary stream closes at the end of the statement, so the content is on disk
		// before a test looks.
		std::ofstream(data + "fire.pt") << "f";
		std::ofstream(data + "sub/smoke.pt") << "s";
		std::ofstream(top + "/outside.pt") << "o";
		EXPECT_EQ(symlink("fire.pt", (data + "link.pt").c_str()), 0);
		// A link's target is read from the folder holding the link, so "../outside.pt" means the
		// file beside data/.
		EXPECT_EQ(symlink("../outside.pt", (data + "out.pt").c_str()), 0);
		EXPECT_EQ(symlink("sub", (data + "inner").c_str()), 0);
		EXPECT_EQ(symlink("../elsewhere", (data + "away").c_str()), 0);
		EXPECT_EQ(symlink("missing.pt", (data + "dangling.pt").c_str()), 0);
	}
	// rm removes the links themselves without following them.
	~DataFolder() { EXPECT_EQ(system(("rm -rf '" + top + "'").c_str()), 0); }
};
}

// Parts are judged whole: "..hidden" passes, while "sub/.." is refused although it would land back
// in the folder. A single trailing "/" is allowed, an empty part as in "a//b" is not.
TEST(DataPath, RelativePathsHaveOnlyNamedParts) {
	struct { const char* path; bool good; } cases[] = {
		{ "", true }, { "fire.pt", true }, { "sub/", true }, { "a/b/c.pt", true }, { "..hidden", true },
		{ "a..b/", true }, { ".pt", true }, { "sp ace/x", true },
		{ "/etc/passwd", false }, { "/", false }, { ".", false }, { "..", false }, { "./", false },
		{ "../x.pt", false }, { "sub/../../x", false }, { "sub/./x", false }, { "sub/..", false },
		{ "a//b", false }, { "a//", false }, { "//", false },
	};
	for(const auto& c : cases) EXPECT_EQ(datapath::checkRelative(c.path) == nullptr, c.good) << "'" << c.path << "'";
	EXPECT_TRUE(datapath::checkRelative(nullptr));
	EXPECT_STREQ(datapath::checkRelative("../x"), "the path leaves the data folder");
}

TEST(DataPath, WritableFilesAreRegularFilesWhoseFolderStaysInside) {
	DataFolder f;
	// One rule for the folder itself, a subfolder and a linked folder that leads back inside
	struct { const char* relative; const char* why; } cases[] = {
		{ "fire.pt", nullptr },
		{ "new.pt", nullptr },						// a new file in the folder itself
		{ "sub/smoke.pt", nullptr },
		{ "inner/smoke.pt", nullptr },				// a folder link leading back inside
		{ "sub/new.pt", nullptr },
		{ "missing/new.pt", nullptr },				// the write itself fails there
		{ "link.pt", "the file is a symbolic link" },	// even to a file inside
		{ "out.pt", "the file is a symbolic link" },
		{ "dangling.pt", "the file is a symbolic link" },
		{ "away/new.pt", "the path leaves the data folder" },
		{ "../outside.pt", "the path leaves the data folder" },
		{ "/etc/hostname", "the path leaves the data folder" },
		{ "sub", "not a regular file" },
		{ "", "the name is empty" },
		{ "sub/", "the name is empty" },
	};
	for(const auto& c : cases) {
		const char* why = datapath::checkWritable(f.data.c_str(), c.relative);
		// Null becomes "(none)" on both sides, so a mismatch prints readably.
		EXPECT_STREQ(why ? why : "(none)", c.why ? c.why : "(none)") << c.relative;
	}
	// The folder given without its "/" is the same folder
	std::string bare = f.data.substr(0, f.data.size() - 1);
	EXPECT_FALSE(datapath::checkWritable(bare.c_str(), "fire.pt"));
	EXPECT_STREQ(datapath::checkWritable(bare.c_str(), "away/x.pt"), "the path leaves the data folder");
}

TEST(DataPath, InsideTheFolderLinksResolved) {
	DataFolder f;
	struct { std::string path; bool inside; } cases[] = {
		{ f.data, true }, { f.data + ".", true }, { f.data + "sub", true }, { f.data + "inner", true },
		{ f.data + "sub/smoke.pt", true }, { f.data + "away", false }, { f.data + "..", false }, { f.top, false },
		{ f.top + "/dataextra", false }, { f.data + "nothing", false },
	};
	// Shares the leading text "data" with the real folder, so a bare prefix comparison would
	// accept it. It has to exist before the loop, or it would be refused merely for being missing,
	// as "nothing" is.
	mkdir((f.top + "/dataextra").c_str(), 0755);
	for(const auto& c : cases) EXPECT_EQ(datapath::resolvesInside(f.data.c_str(), c.path.c_str()), c.inside) << c.path;

	// Relative names: the folders resolved, the entry itself kept
	struct { std::string path; const char* relative; } names[] = {
		{ f.data + "fire.pt", "fire.pt" }, { f.data + "inner/smoke.pt", "sub/smoke.pt" }, { f.data + "link.pt", "link.pt" },
		{ f.data + "sub/../fire.pt", "fire.pt" }, { f.data + "away/x.pt", "" }, { f.top + "/outside.pt", "" },
		{ f.data + "sub/..", "" }, { f.data, "" }, { "", "" },
	};
	// An empty result means no usable name. "inner/smoke.pt" becomes "sub/smoke.pt" because the
	// folder link is followed, while "link.pt" does not turn into "fire.pt".
	for(const auto& n : names) EXPECT_STREQ(datapath::relativePath(f.data.c_str(), n.path.c_str()).str(), n.relative) << n.path;
}
