#include "platform/platform.h"
#include "inchild.h"
#include "scratchfolder.h"
#include "support/syscallhooks.h"
#include <base/newfile.h>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace base::platform;

namespace {
bool exists(const std::string& path) {
	struct stat s;
	return lstat(path.c_str(), &s) == 0;
}

// The hidden entries of a folder, in order
std::string hiddenIn(const std::string& folder) {
	std::set<std::string> names;
	if(DIR* d = opendir(folder.c_str())) {
		while(dirent* e = readdir(d)) {
			std::string name = e->d_name;
			if(name[0] == '.' && name != "." && name != "..") names.insert(name);
		}
		closedir(d);
	}
	std::string all;
	for(const std::string& name: names) all += (all.empty() ? "" : " ") + name;
	return all;
}

// The program as the watchdog finds it: end signals caught, the copy kept ready, the signal come and
// a main loop that never comes round. The copy's lines are those the loop would print.
int endStuck(const std::function<void()>& prepare, std::string& out, double& seconds) {
	return inChild([&] {
		signal(SIGTERM, SIG_DFL);
		setEndingSecondsForTest(1);
		catchEndSignals();
		prepare();
		raise(SIGTERM);
		for(;;) pause();
	}, out, seconds);
}

const char* const WATCHDOG = "Error: The program did not end within its time after the signal; it ends now\n";
}

// The copy goes under the first free name as the loop's would: one in the way, also a link that
// leads elsewhere, is passed over and never written through; it gets the file's mode
TEST(ReadyCopies, TheWatchdogWritesThemUnderTheFirstFreeNameAndEndsBySignal) {
	const struct { const char* taken; const char* link; const char* written; } cases[] = {
		{ nullptr, nullptr, "fire.pt.recovered" },
		{ "fire.pt.recovered", nullptr, "fire.pt.recovered.2" },
		{ nullptr, "fire.pt.recovered", "fire.pt.recovered.2" },
		// The hidden name it is written under first, left by an earlier end or a link: replaced, not followed
		{ ".fire.pt.ready", nullptr, "fire.pt.recovered" },
		{ nullptr, ".fire.pt.ready", "fire.pt.recovered" },
	};
	for(auto c: cases) {
		SCOPED_TRACE(c.written);
		ScratchFolder folder;
		ASSERT_FALSE(folder.path.empty());
		std::string file = folder.path + "/fire.pt", elsewhere = folder.path + "/elsewhere";
		{ std::ofstream(file) << "old\n"; }
		chmod(file.c_str(), 0640);
		if(c.taken) std::ofstream(folder.path + "/" + c.taken) << "earlier copy\n";
		if(c.link) { ASSERT_EQ(symlink(elsewhere.c_str(), (folder.path + "/" + c.link).c_str()), 0); }
		std::string said = "Unsaved changes to " + file + " saved as ";
		std::string out;
		double seconds = 0;
		int status = endStuck([&] {
			base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "edited\n", 7, nullptr, said.c_str(), "lost\n");
		}, out, seconds);
		EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status) << " after " << seconds << " s";
		EXPECT_LT(seconds, ENDING_SECONDS - 1.0) << "the test's watchdog time was not taken";
		std::string copy = folder.path + "/" + c.written;
		EXPECT_EQ(fileContents(copy), "edited\n");
		struct stat s;
		EXPECT_TRUE(stat(copy.c_str(), &s) == 0 && (s.st_mode & 07777) == 0640) << std::oct << s.st_mode;
		EXPECT_EQ(out, std::string(WATCHDOG) + said + copy + "\n");
		EXPECT_EQ(fileContents(file), "old\n");
		if(c.taken && c.taken[0] != '.') { EXPECT_EQ(fileContents(folder.path + "/" + c.taken), "earlier copy\n"); }
		EXPECT_FALSE(exists(elsewhere)) << "written through a link";
		// Written whole under the hidden name, which is gone once the copy has its own; one an earlier
		// program left went as the edits began to be kept
		EXPECT_EQ(hiddenIn(folder.path), "");
	}
}

// A write cut half way (here by the file size limit, which ends the program as a kill would) cuts the
// hidden file, which is the program's own (its id in the name): the copy's own name never holds half a
// copy that looks whole. The next program to keep a copy of the file removes what it left.
TEST(ReadyCopies, AWriteCutHalfWayLeavesNoHalfCopyUnderTheCopysName) {
	ScratchFolder folder;
	ASSERT_FALSE(folder.path.empty());
	std::string file = folder.path + "/fire.pt";
	std::string edited(256 * 1024, 'e');
	const size_t half = edited.size() / 2;
	std::string out;
	double seconds = 0;
	int status = endStuck([&] {
		printf("%d\n", (int)getpid());
		fflush(stdout);
		base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", edited.data(), edited.size(), nullptr, "Kept ", "lost\n");
		struct rlimit limit;
		getrlimit(RLIMIT_FSIZE, &limit);
		limit.rlim_cur = half;
		setrlimit(RLIMIT_FSIZE, &limit);
		struct rlimit noCore = { 0, 0 };
		setrlimit(RLIMIT_CORE, &noCore);
	}, out, seconds);
	// Ended by the limit, or by the signal once a writer of its own was
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && (WTERMSIG(status) == SIGXFSZ || WTERMSIG(status) == SIGTERM))
		<< described(status) << "; awaited the end by the size limit";
	const std::string id = out.substr(0, out.find('\n')), hidden = ".fire.pt." + id + ".ready";
	EXPECT_EQ(hiddenIn(folder.path), hidden);
	EXPECT_TRUE(fileContents(folder.path + "/" + hidden) == edited.substr(0, half)) << "the write was not cut where awaited";
	EXPECT_FALSE(exists(file + ".recovered")) << "the copy's own name holds " << fileContents(file + ".recovered").size() << " of " << edited.size() << " bytes";
	EXPECT_EQ(out.compare(id.size() + 1, strlen(WATCHDOG), WATCHDOG), 0) << out;
	EXPECT_EQ(out.find("Kept "), std::string::npos) << "a copy said written: " << out;
	base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "again", 5, nullptr, "Kept ", "lost\n");
	base::NewFile::dropReadyCopy(file.c_str());
	EXPECT_EQ(hiddenIn(folder.path), "") << "what the ended program left stayed";
}

// What programs that ended as they wrote left beside a file goes when the next keeps a copy of it or
// writes it: their copies kept ready, also as earlier versions named them, and their temporaries. What
// a running program writes stays (here its id is the first process's), as do other files' and names
// of other forms.
TEST(ReadyCopies, HiddenFilesOfEndedProgramsGoAtTheNextCopy) {
	pid_t ended = fork();
	if(ended == 0) _exit(0);
	ASSERT_GT(ended, 0);
	waitpid(ended, nullptr, 0);
	const std::string gone = std::to_string(ended);
	const struct { const char* name; std::function<void(const std::string&)> next; } ways[] = {
		{ "a copy kept", [](const std::string& file) {
			base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "edited", 6, nullptr, "Kept ", "lost\n");
			base::NewFile::dropReadyCopy(file.c_str());
		} },
		{ "a copy written", [](const std::string& file) { base::NewFile::writeCopy(file.c_str(), ".recovered", "edited", 6); } },
	};
	for(auto& way: ways) {
		SCOPED_TRACE(way.name);
		ScratchFolder folder;
		ASSERT_FALSE(folder.path.empty());
		std::string file = folder.path + "/fire.pt";
		for(std::string left: { std::string(".fire.pt.ready"), ".fire.pt." + gone + ".ready", ".fire.pt." + gone + ".a1b2c3", std::string(".fire.pt.1.ready"),
			std::string(".fire.pt.1.a1b2c3"), ".other.pt." + gone + ".ready", ".fire.pt." + gone + ".notes", std::string(".fire.pt.a1b2c3") })
			std::ofstream(folder.path + "/" + left) << "left";
		way.next(file);
		EXPECT_EQ(hiddenIn(folder.path), ".fire.pt.1.a1b2c3 .fire.pt.1.ready .fire.pt." + gone + ".notes .fire.pt.a1b2c3 .other.pt." + gone + ".ready");
	}
}

// A folder without hard links takes the copy renamed without replacing; one that cannot rename so either
// has it renamed over its name created alone first; one that cannot rename at all has it written
// straight under its name, also where the file's mode does not let its owner read it (the hidden file
// is read through the descriptor it was written by). Each way under the first free name, in the file's
// mode, and nothing hidden left
TEST(ReadyCopies, AFolderWithoutHardLinksStillTakesTheCopy) {
	enum { RENAMED, CLAIMED, FILLED };
	const struct { const char* name; int way; mode_t mode; } cases[] = {
		{ "renamed", RENAMED, 0640 },
		{ "renamed over its name created alone", CLAIMED, 0640 },
		{ "written straight", FILLED, 0640 },
		{ "written straight, its owner may not read it", FILLED, 0200 },
	};
	for(auto c: cases) {
		SCOPED_TRACE(c.name);
		ScratchFolder folder;
		ASSERT_FALSE(folder.path.empty());
		std::string file = folder.path + "/fire.pt";
		{ std::ofstream(file) << "old\n"; }
		chmod(file.c_str(), c.mode);
		{ std::ofstream(folder.path + "/fire.pt.recovered") << "earlier copy\n"; }
		// Root reads any file: the child acts as the unprivileged user "nobody", in a folder it may write to
		bool asNobody = !(c.mode & 0400) && geteuid() == 0;
		if(asNobody) chmod(folder.path.c_str(), 0777);
		syscallhooks::linkError = [](const char*, const char*) { return EPERM; };
		if(c.way != RENAMED) syscallhooks::renameError = [](const char*, const char*, unsigned) { return EINVAL; };
		if(c.way == FILLED) syscallhooks::plainRenameError = [](const char*, const char*) { return ENOSYS; };
		std::string out;
		double seconds = 0;
		int status = endStuck([&] {
			base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", "edited\n", 7, nullptr, "Kept ", "lost\n");
			if(asNobody && seteuid(65534) != 0) _exit(3);
		}, out, seconds);
		syscallhooks::linkError = nullptr;
		syscallhooks::renameError = nullptr;
		syscallhooks::plainRenameError = nullptr;
		EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status);
		EXPECT_EQ(fileContents(file + ".recovered.2"), "edited\n");
		struct stat s;
		EXPECT_TRUE(stat((file + ".recovered.2").c_str(), &s) == 0 && (s.st_mode & 07777) == c.mode) << std::oct << s.st_mode;
		EXPECT_EQ(fileContents(file + ".recovered"), "earlier copy\n");
		EXPECT_EQ(hiddenIn(folder.path), "");
		EXPECT_EQ(out, std::string(WATCHDOG) + "Kept " + file + ".recovered.2\n");
	}
}

// Where the file's folder cannot take it (gone), it goes to the fallback, whose folders are made; a
// name that cannot be printed as it stands is said written out
TEST(ReadyCopies, AFolderThatCannotTakeItLeadsToTheFallback) {
	ScratchFolder folder;
	ASSERT_FALSE(folder.path.empty());
	std::string file = folder.path + "/gone/a\tb.pt", fallback = folder.path + "/user/sail/";
	std::string out;
	double seconds = 0;
	int status = endStuck([&] {
		base::NewFile::keepCopyReady("key", file.c_str(), ".recovered", "text", 4, fallback.c_str(), "Said ", "lost\n");
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status);
	EXPECT_EQ(fileContents(fallback + "a\tb.pt.recovered"), "text");
	EXPECT_EQ(out, std::string(WATCHDOG) + "Said " + fallback + "a\\u{9}b.pt.recovered\n");
}

// The loop came round and wrote the copy, or the edits were saved: nothing is written twice; a
// copy kept anew replaces the one kept before under its key
TEST(ReadyCopies, ADroppedOrReplacedCopyIsNotWritten) {
	ScratchFolder folder;
	ASSERT_FALSE(folder.path.empty());
	std::string one = folder.path + "/one.pt", two = folder.path + "/two.pt";
	std::string out;
	double seconds = 0;
	int status = endStuck([&] {
		base::NewFile::keepCopyReady(one.c_str(), one.c_str(), ".recovered", "first", 5, nullptr, "One ", "lost\n");
		base::NewFile::keepCopyReady(two.c_str(), two.c_str(), ".recovered", "old", 3, nullptr, "Two ", "lost\n");
		base::NewFile::keepCopyReady(two.c_str(), two.c_str(), ".recovered", "newer", 5, nullptr, "Two ", "lost\n");
		base::NewFile::dropReadyCopy(one.c_str());
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status);
	EXPECT_FALSE(exists(one + ".recovered"));
	EXPECT_EQ(fileContents(two + ".recovered"), "newer");
	EXPECT_FALSE(exists(two + ".recovered.2"));
	EXPECT_EQ(out, std::string(WATCHDOG) + "Two " + two + ".recovered\n");
}

// The watchdog may run on another thread while the main thread is still keeping copies ready: it
// writes one of them whole, never one freed under it
TEST(ReadyCopies, TheWatchdogOnAnotherThreadWritesAWholeCopyWhileTheMainThreadKeepsNewOnes) {
	ScratchFolder folder;
	ASSERT_FALSE(folder.path.empty());
	std::string file = folder.path + "/busy.pt";
	std::string out;
	double seconds = 0;
	int status = endStuck([&] {
		alarmOnAnotherThread();
		raise(SIGTERM);
		for(unsigned n = 0;; ++n) {
			std::string text(1000 + n % 26 * 37, (char)('a' + n % 26));
			base::NewFile::keepCopyReady(file.c_str(), file.c_str(), ".recovered", text.data(), text.size(), nullptr, "Kept ", "lost\n");
		}
	}, out, seconds);
	EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << described(status);
	std::string copy = fileContents(file + ".recovered");
	ASSERT_GE(copy.size(), 1000u) << copy;
	EXPECT_EQ(copy, std::string(copy.size(), copy[0])) << "not one version whole";
	EXPECT_EQ(copy.size(), 1000 + (size_t)(copy[0] - 'a') * 37) << "the text of one version with the length of another";
}
