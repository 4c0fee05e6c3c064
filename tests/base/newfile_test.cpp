#include <base/newfile.h>
#include <base/filestamp.h>
#include "printed.h"
#include "support/filewritingtest.h"
#include "support/syscallhooks.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class NewFileTest : public FileWritingTest {
protected:
	/// How a folder takes a new name: by a hard link, else by a rename that replaces nothing, else by a
	/// rename over the name claimed first, else by filling the name alone
	struct Way {
		const char* name;
		int linkError;	// what link() meets: a folder without hard links
		int renameError;	// what a rename that must not replace meets: a file system without one
		int plainRenameError;	// what any rename meets: a file system that cannot rename
	};
	static constexpr Way WAYS[] = {
		{ "hard links", 0, 0, 0 },
		{ "no hard links", EPERM, 0, 0 },
		{ "no hard links, no rename without replacing", EPERM, EINVAL, 0 },
		{ "no hard links, no rename", EPERM, EINVAL, ENOSYS },
	};
	static void use(const Way& way) {
		int link = way.linkError, rename = way.renameError, plain = way.plainRenameError;
		syscallhooks::linkError = link ? std::function<int(const char*, const char*)>([link](const char*, const char*) { return link; }) : nullptr;
		syscallhooks::renameError = rename ? std::function<int(const char*, const char*, unsigned)>([rename](const char*, const char*, unsigned) { return rename; }) : nullptr;
		syscallhooks::plainRenameError = plain ? std::function<int(const char*, const char*)>([plain](const char*, const char*) { return plain; }) : nullptr;
	}
	void TearDown() override {
		syscallhooks::linkError = nullptr;
		syscallhooks::renameError = nullptr;
		syscallhooks::plainRenameError = nullptr;
		syscallhooks::syncError = nullptr;
		syscallhooks::onSync = nullptr;
		syscallhooks::openError = nullptr;
		FileWritingTest::TearDown();
	}
	/// The entries of the scratch folder but "." and ".."
	std::set<std::string> entries() const {
		std::set<std::string> all = names(dir);
		all.erase(".");
		all.erase("..");
		return all;
	}
};

}

// A new file under a name that must be free: whole, never over anything, a link at the name included,
// however the folder takes a new name
TEST_F(NewFileTest, CreateMakesANewFileWholeAndNeverOverAnything) {
	struct Case {
		const char* name;
		std::function<void(const std::string&)> prepare;
		int error;
		std::string after;	// %s for the name
	};
	const std::vector<Case> cases = {
		{ "new file", [](const std::string&) {}, 0, "file 0640 'new text'" },
		{ "taken name", [&](const std::string& p) { write(p, "old", 0604); }, EEXIST, "file 0604 'old'" },
		{ "dangling link", [&](const std::string& p) { ASSERT_EQ(symlink("aim", p.c_str()), 0); }, EEXIST, "link to aim" },
	};
	int n = 0;
	for(const Way& way : WAYS) {
		for(const Case& c : cases) {
			SCOPED_TRACE(std::string(way.name) + ", " + c.name);
			std::string name = "file" + std::to_string(++n);
			std::string target = path(name.c_str());
			c.prepare(target);
			std::set<std::string> before = entries();
			use(way);
			mode_t umaskBefore = umask(027);
			base::WriteResult result = base::NewFile::create(target.c_str(), "new text", 8);
			umask(umaskBefore);
			use(WAYS[0]);
			EXPECT_EQ(result.error, c.error) << strerror(result.error);
			EXPECT_EQ(result.written, c.error == 0);
			EXPECT_EQ(std::string(result.path.str()), c.error ? "" : target);
			EXPECT_EQ(describe(target), c.after);
			// The stamp is of the file that took the name, however it took it
			base::FileStamp now;
			if(!c.error) {
				EXPECT_TRUE(base::FileStamp::read(target.c_str(), now) && now == result.stamp && result.stamp.hashed);
			}
			// Nothing else is left or made, the aim of a link least of all
			before.insert(name);
			EXPECT_EQ(entries(), before);
		}
	}
}

// However the folder takes a new name, the copy has no name of its own until all of it is on the disk:
// a kill part-way leaves no cut copy that looks whole. Where the file system cannot rename at all, the
// name filled alone stands meanwhile, without permissions until it is whole and on the disk: its last
// sync, after it has its mode, is the only one that finds it readable.
TEST_F(NewFileTest, ACopyHasItsNameOnlyOnceItIsWholeOnTheDisk) {
	std::string file = path("effect.pt");
	write(file, "old");
	for(const Way& way : WAYS) {
		SCOPED_TRACE(way.name);
		std::vector<std::string> seen;	// at each sync of a file, the copy's names standing with permissions
		syscallhooks::onSync = [&](int fd) {
			struct stat st;
			if(fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return;
			std::string readable;
			for(const std::string& e : entries()) {
				struct stat standing;
				if(e.compare(0, 14, "effect.pt.copy") == 0 && lstat(path(e.c_str()).c_str(), &standing) == 0 && (standing.st_mode & 07777))
					readable += e + " ";
			}
			seen.push_back(readable);
		};
		use(way);
		base::WriteResult copy = base::NewFile::writeCopy(file.c_str(), ".copy", "the copy", 8);
		use(WAYS[0]);
		syscallhooks::onSync = nullptr;
		EXPECT_TRUE(copy.written) << strerror(copy.error);
		ASSERT_FALSE(seen.empty());
		if(way.plainRenameError) seen.pop_back();
		EXPECT_EQ(seen, std::vector<std::string>(seen.size())) << "a copy's name stood readable before the copy was on the disk";
		EXPECT_EQ(describe(copy.path.str()), "file 0644 'the copy'");
		remove(copy.path.str());
	}
}

TEST_F(NewFileTest, CopiesGoBesideTheFileAndNeverOverAnything) {
	std::string file = path("effect.pt");
	write(file, "old", 0640);
	auto copy = [](const std::string& from) { return std::string(base::NewFile::writeCopy(from.c_str(), ".copy", "copy", 4).path.str()); };
	// The first copy, then the next free names, in the file's mode; the file stays as it was
	EXPECT_EQ(copy(file), file + ".copy");
	EXPECT_EQ(copy(file), file + ".copy.2");
	EXPECT_EQ(describe(file + ".copy.2"), "file 0640 'copy'");
	EXPECT_EQ(describe(file), "file 0640 'old'");
	// A link at a name is taken as taken: not written through, not replaced
	write(path("victim"), "victim");
	ASSERT_EQ(symlink("victim", (file + ".copy.3").c_str()), 0);
	ASSERT_EQ(symlink("nowhere", (file + ".copy.4").c_str()), 0);
	EXPECT_EQ(copy(file), file + ".copy.5");
	EXPECT_EQ(describe(path("victim")), "file 0644 'victim'");
	EXPECT_EQ(describe(path("nowhere")), "missing");
	// A file gone from disk still gets its copy (0600, there being no mode to keep); a name too long
	// for the folder with the suffix is cut to fit
	std::string longName(252, 'n');
	std::string gone = copy(path((longName + ".pt").c_str()));
	EXPECT_EQ(gone, path((longName.substr(0, 250) + ".copy").c_str()));
	EXPECT_EQ(describe(gone), "file 0600 'copy'");
	// Every name taken: none is written over
	for(int n = 6; n <= 99; ++n) write(file + ".copy." + std::to_string(n), "taken");
	base::WriteResult none = base::NewFile::writeCopy(file.c_str(), ".copy", "copy", 4);
	EXPECT_EQ(none.error, EEXIST);
	EXPECT_EQ(std::string(none.path.str()), "");
	// Whole or nothing: a folder that cannot take the copy, nor the fallback (which cannot be made
	// inside a file), leaves nothing and says why
	none = base::NewFile::writeCopy(path("missing/effect.pt").c_str(), ".copy", "copy", 4, path("victim/data/").c_str());
	EXPECT_EQ(none.error, ENOENT);
	EXPECT_EQ(std::string(none.path.str()), "");
	for(const std::string& e : entries()) EXPECT_NE(e[0], '.') << e << ": a hidden file left";
}

// A folder without hard links refuses the link from the hidden file: it is renamed to the copy's
// name where that is free, or, where the folder cannot rename without replacing either, renamed over
// the copy's name created alone first; where it cannot rename at all, that name is filled. Never over
// anything, and removed when it could not be written whole
TEST_F(NewFileTest, CopiesInAFolderWithoutHardLinks) {
	int n = 0;
	const struct { int noReplace, any; } renames[] = { { 0, 0 }, { EINVAL, 0 }, { ENOSYS, 0 }, { EOPNOTSUPP, 0 }, { EINVAL, ENOSYS }, { EOPNOTSUPP, EPERM } };
	for(int refusal : { EPERM, EOPNOTSUPP, ENOSYS }) {
		for(auto r : renames) {
			const int renameRefusal = r.noReplace, plainRefusal = r.any;
			SCOPED_TRACE(std::string(strerror(refusal)) + ", " + (renameRefusal ? strerror(renameRefusal) : "renamed") + ", " +
				(plainRefusal ? strerror(plainRefusal) : "renamed over"));
			std::string folder = path(std::to_string(++n).c_str()), fallback = folder + "/user/";
			ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
			std::string file = folder + "/effect.pt";
			write(file, "old", 0640);
			write(file + ".copy", "taken");
			ASSERT_EQ(symlink("victim", (file + ".copy.2").c_str()), 0);
			Way way{ "", refusal, renameRefusal, plainRefusal };
			use(way);
			base::WriteResult copy = base::NewFile::writeCopy(file.c_str(), ".copy", "copy", 4, fallback.c_str());
			EXPECT_EQ(std::string(copy.path.str()), file + ".copy.3");
			EXPECT_EQ(describe(file + ".copy.3"), "file 0640 'copy'");
			EXPECT_EQ(describe(file + ".copy"), "file 0644 'taken'");
			EXPECT_EQ(describe(folder + "/victim"), "missing");
			EXPECT_EQ(names(folder).size(), 6u) << "the file and its three copies";

			// Not whole on the disk: nothing stays, here or in the fallback folder. The file that fails
			// is the one that would take the name: the hidden one, or the name filled alone
			syscallhooks::syncError = [&](int fd) {
				char link[64], name[PATH_MAX] = "";
				snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
				ssize_t length = readlink(link, name, sizeof(name) - 1);
				std::string base = std::string(name, length > 0 ? length : 0);
				base = base.substr(base.rfind('/') + 1);
				bool hidden = base[0] == '.';
				return base.find(".copy") != std::string::npos && hidden == (plainRefusal == 0) ? EIO : 0;
			};
			copy = base::NewFile::writeCopy(file.c_str(), ".copy", "copy", 4, fallback.c_str());
			syscallhooks::syncError = nullptr;
			use(WAYS[0]);
			EXPECT_EQ(std::string(copy.path.str()), "");
			EXPECT_EQ(copy.error, EIO);
			EXPECT_EQ(names(folder).size(), 7u) << "the four, and the fallback folder";
			EXPECT_EQ(names(fallback).size(), 2u);
		}
	}
}

// A copy whose mode does not let its owner read it (the file's) is still filled alone where the folder
// can neither link nor rename: the hidden file is read through the descriptor it was
// written by, as its name may no longer be opened
TEST_F(NewFileTest, ACopyItsOwnerMayNotReadIsStillFilledAlone) {
	std::string file = path("effect.pt");
	write(file, "old", 0200);
	// Root reads any file: it acts as the unprivileged user "nobody" here, in a folder it may write to
	bool asNobody = geteuid() == 0;
	chmod(dir.c_str(), 0777);
	if(asNobody && seteuid(65534) != 0) GTEST_SKIP() << "running as root and cannot act as another user";
	use(WAYS[3]);
	base::WriteResult copy = base::NewFile::writeCopy(file.c_str(), ".copy", "copy", 4);
	use(WAYS[0]);
	if(asNobody) {
		EXPECT_EQ(seteuid(0), 0);
	}
	EXPECT_TRUE(copy.written) << strerror(copy.error);
	EXPECT_EQ(describe(file + ".copy"), "file 0200 'copy'");
	for(const std::string& e : entries()) EXPECT_NE(e[0], '.') << e << ": a hidden file left";
}

// A folder that cannot take a new file at all (read-only, full) sends the copy to the fallback
// folder, made when missing for this user alone, never over anything there either
TEST_F(NewFileTest, CopiesGoToTheFallbackFolderWhenTheFilesCannotTakeThem) {
	std::string data = path("data"), file = data + "/effect.pt", fallback = path("user/program/");
	ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
	write(file, "old");
	for(int error : { EROFS, ENOSPC }) {
		SCOPED_TRACE(strerror(error));
		syscallhooks::openError = [&](const char* p, int flags) {
			return (flags & O_CREAT) && std::string(p).compare(0, data.size(), data) == 0 ? error : 0;
		};
		base::WriteResult copy = base::NewFile::writeCopy(file.c_str(), ".copy", "copy", 4, fallback.c_str());
		base::WriteResult again = base::NewFile::writeCopy(file.c_str(), ".copy", "copy", 4, fallback.c_str());
		syscallhooks::openError = nullptr;
		EXPECT_TRUE(copy.written);
		EXPECT_EQ(std::string(copy.path.str()), fallback + "effect.pt.copy");
		EXPECT_EQ(std::string(again.path.str()), fallback + "effect.pt.copy.2");
		EXPECT_EQ(describe(copy.path.str()), "file 0644 'copy'");
		EXPECT_EQ(describe(again.path.str()), "file 0644 'copy'");
		struct stat st;
		ASSERT_EQ(stat(fallback.c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 0777, 0700u) << "the fallback folder is made for the user alone";
		EXPECT_EQ(names(data).size(), 3u) << "the file alone";
		remove(copy.path.str());
		remove(again.path.str());
	}
}

// A new file or copy in place whose folder cannot be synced may be undone by a crash: no success, its
// path, and the doubt said as a replace says it
TEST_F(NewFileTest, AFolderThatCannotBeSyncedLeavesTheFileInDoubt) {
	std::string file = path("new.txt");
	write(path("old.txt"), "old");
	struct Case {
		const char* name;
		std::function<base::WriteResult()> write;
		std::string path;
	};
	const Case cases[] = {
		{ "create", [&] { return base::NewFile::create(file.c_str(), "new", 3); }, file },
		{ "copy", [&] { return base::NewFile::writeCopy(path("old.txt").c_str(), ".copy", "new", 3); }, path("old.txt.copy") },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		for(const Way& way : WAYS) {
			SCOPED_TRACE(way.name);
			use(way);
			syscallhooks::failFolderSyncs(EIO);
			base::WriteResult result;
			std::string out = printed([&] { result = c.write(); });
			syscallhooks::syncError = nullptr;
			use(WAYS[0]);
			std::string doubt = "Wrote '" + c.path + "', but a crash may undo it: cannot sync the folder '" + dir + "/': " + strerror(EIO);
			EXPECT_FALSE(result.written);
			EXPECT_EQ(std::string(result.path.str()), c.path);
			EXPECT_EQ(std::string(result.doubt.str()), doubt);
			EXPECT_EQ(result.error, EIO);
			EXPECT_EQ(out, "Error: " + doubt + "\n");
			// In place and whole all the same
			EXPECT_NE(describe(c.path).find("'new'"), std::string::npos) << describe(c.path);
			remove(c.path.c_str());
		}
	}
}
