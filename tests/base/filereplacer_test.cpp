#include <base/filereplacer.h>
#include <base/filestamp.h>
#include <base/ddsimage.h>
#include <base/image.h>
#include <base/inifile.h>
#include <base/xml.h>
#include "printed.h"
#include "support/filewritingtest.h"
#include "support/syscallhooks.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One document of each kind the engine writes, each long enough to pass a small size limit, and a
// writer for each
struct EngineDocuments {
	struct Writer {
		const char* name;
		std::function<bool(const char*)> save;
		std::string line;	// the diagnostic, with %s for the path and %r for the reason
	};
	base::XML xml;
	base::INIFile ini;
	base::DDSImage dds;
	base::Image png{ 4, 4, 4 };
	bool ready;
	EngineDocuments() {
		const char* text = "a value long enough to pass the size limit";
		xml = base::XMLElement("document");
		xml.addChild("child").setAttribute("name", text);
		ini["section"].set("key", text);
		ready = dds.create(base::DDSImage::RGBA8, base::DDSImage::FLAT, 4, 4, 1, 0);
	}
	/// The text writers say textLine, the image writers imageLine with %f for their format
	std::vector<Writer> writers(const std::string& textLine, const std::string& imageLine) {
		auto image = [&](const char* format) {
			std::string line = imageLine;
			if(line.find("%f") != std::string::npos) line.replace(line.find("%f"), 2, format);
			return line;
		};
		return {
			{ "XML", [this](const char* p) { return xml.save(p); }, textLine },
			{ "INI", [this](const char* p) { return ini.save(p); }, textLine },
			{ "DDS", [this](const char* p) { return dds.save(p); }, image("DDS") },
			{ "PNG", [this](const char* p) { return png.savePNG(p) == 0; }, image("PNG") },
		};
	}
};

class FileReplacerTest : public FileWritingTest {
protected:
	/// Runs the call on a thread of its own, true when it returns within minutes. Should it wait for a
	/// reader of the pipe, one is opened after the deadline to let it go, so the test fails rather than hangs
	static bool returnsWithoutAReader(const std::string& pipe, const std::function<void()>& call) {
		std::promise<void> done;
		std::future<void> finished = done.get_future();
		std::thread thread([&] { call(); done.set_value(); });
		bool returned = finished.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
		if(!returned) {
			int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
			char drain[4096];
			while(finished.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
				if(reader >= 0 && read(reader, drain, sizeof(drain)) < 0 && errno != EAGAIN) break;
			}
			if(reader >= 0) close(reader);
		}
		thread.join();
		return returned;
	}
};

TEST_F(FileReplacerTest, ReplacesOnlyARegularFileItMayWrite) {
	std::string locked = path("locked");
	struct Case {
		const char* name;
		std::string target;
		std::function<void()> prepare;
		int error;
		std::string after;	// what stands at the target afterwards when it was written
	};
	const std::vector<Case> cases = {
		{ "new file", path("new.txt"), [] {}, 0, "file 0640 'new text'" },
		{ "replacement keeps its mode", path("old.txt"), [&] { write(path("old.txt"), "old", 0604); }, 0, "file 0604 'new text'" },
		{ "named pipe", path("pipe"), [&] { ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0); }, EINVAL, "" },
		{ "symbolic link", path("link"), [&] {
			write(path("aim.txt"), "old");
			ASSERT_EQ(symlink("aim.txt", path("link").c_str()), 0);
		}, ELOOP, "" },
		{ "folder", path("folder"), [&] { ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0); }, EISDIR, "" },
		{ "read-only file", path("readonly.txt"), [&] { write(path("readonly.txt"), "old", 0444); }, EACCES, "" },
		// The file may be written, its folder may not: it cannot be replaced, and is not written in place
		{ "unwritable folder", locked + "/old.txt", [&] {
			ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
			write(locked + "/old.txt", "old", 0666);
			chmod(locked.c_str(), 0555);
		}, EACCES, "" },
	};
	// Root writes into any folder, so it acts as an unprivileged user here
	chmod(dir.c_str(), 0755);
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		c.prepare();
		std::string folder = c.target.substr(0, c.target.rfind('/'));
		std::string before = describe(c.target);
		std::set<std::string> entries = names(folder);
		bool asNobody = geteuid() == 0 && c.error == EACCES && seteuid(65534) == 0;
		mode_t umaskBefore = umask(027);
		bool written = false;
		int error = -1;
		EXPECT_TRUE(returnsWithoutAReader(c.target, [&] {
			base::WriteResult result = base::FileReplacer::replace(c.target.c_str(), "new text", 8);
			written = result.written;
			error = result.error;
			EXPECT_EQ(std::string(result.path.str()), written ? c.target : "");
		})) << "the write still waited after two minutes";
		umask(umaskBefore);
		if(asNobody) {
			EXPECT_EQ(seteuid(0), 0);
		}
		EXPECT_EQ(written, c.error == 0);
		EXPECT_EQ(error, c.error) << strerror(error);
		EXPECT_EQ(describe(c.target), c.error ? before : c.after);
		// No temporary file is left behind
		entries.insert(c.target.substr(folder.size() + 1));
		EXPECT_EQ(names(folder), entries);
	}
	chmod(locked.c_str(), 0755);
}

TEST_F(FileReplacerTest, ReasonsNameWhatStandsInTheWay) {
	ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
	ASSERT_EQ(symlink("pipe", path("link").c_str()), 0);
	struct { const char* name; const char* reason; } cases[] = {
		{ "pipe", "not a regular file" }, { "link", "a symbolic link" }, { "missing/file", "No such file or directory" },
	};
	for(const auto& c : cases) {
		base::FileReplacer file(path(c.name).c_str());
		EXPECT_FALSE(file.write("x", 1)) << c.name;
		EXPECT_FALSE(file.commit()) << c.name;
		EXPECT_STREQ(file.reason(), c.reason) << c.name;
	}
}

// Every engine writer goes through the replacer: a write cut short (the disk full) or a pipe at the
// path leaves what was there as it was, says why on one line naming the path, and reports failure
TEST_F(FileReplacerTest, EngineWritersKeepTheOldFileWhenTheyCannotWrite) {
	EngineDocuments documents;
	ASSERT_TRUE(documents.ready);
	const std::vector<EngineDocuments::Writer> writers =
		documents.writers("Error: Cannot write '%s': %r\n", "Error: %f %s: cannot be written (%r)\n");
	auto expected = [](std::string line, const std::string& file, const char* reason) {
		line.replace(line.find("%s"), 2, file);
		line.replace(line.find("%r"), 2, reason);
		return line;
	};
	for(const EngineDocuments::Writer& w : writers) {
		SCOPED_TRACE(w.name);
		std::string file = path((std::string(w.name) + ".old").c_str());
		write(file, "the old file");
		ASSERT_TRUE(w.save(file.c_str()));
		std::string saved = describe(file);

		// The disk fills up after a few bytes of the new file
		struct rlimit old;
		getrlimit(RLIMIT_FSIZE, &old);
		struct rlimit small = old;
		small.rlim_cur = 16;
		void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
		bool written = true;
		std::string out = printed([&] {
			setrlimit(RLIMIT_FSIZE, &small);
			written = w.save(file.c_str());
			setrlimit(RLIMIT_FSIZE, &old);
		});
		signal(SIGXFSZ, handler);
		EXPECT_FALSE(written);
		EXPECT_EQ(out, expected(w.line, file, strerror(EFBIG)));
		EXPECT_EQ(describe(file), saved);

		std::string pipe = path((std::string(w.name) + ".pipe").c_str());
		ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
		bool returned = false;
		out = printed([&] { returned = returnsWithoutAReader(pipe, [&] { written = w.save(pipe.c_str()); }); });
		EXPECT_TRUE(returned) << "the save still waited on the pipe after two minutes";
		EXPECT_FALSE(written);
		EXPECT_EQ(out, expected(w.line, pipe, "not a regular file"));
		EXPECT_EQ(describe(pipe), "pipe");
	}
	EXPECT_EQ(names(dir).size(), 2 + 2 * writers.size());
}

// The hidden file beside the target is "." + name + "." + the process's id + "." + six digits: a name the system takes
// whole, up to its limit, is saved all the same, and the hidden name is cut to fit as text
TEST_F(FileReplacerTest, NamesUpToTheSystemsLimitAreSaved) {
	std::string accented;
	while(accented.size() < NAME_MAX - 1) accented += "\xc3\xa9";	// 254 bytes of two-byte characters
	mode_t umaskBefore = umask(022);
	for(const std::string& name : { std::string(NAME_MAX, 'n'), std::string(NAME_MAX - 7, 'm'), accented }) {
		SCOPED_TRACE(name.size());
		std::string file = dir + "/" + name;
		{
			base::FileReplacer replacer(file.c_str());
			EXPECT_FALSE(replacer.failed()) << replacer.reason();
			// The hidden file while it is written: within the limit, whole characters, beside the target
			std::set<std::string> entries = names(dir);
			entries.erase(".");
			entries.erase("..");
			ASSERT_EQ(entries.size(), 1u);
			const std::string& temporary = *entries.begin();
			EXPECT_LE(temporary.size(), (size_t)NAME_MAX);
			EXPECT_EQ(temporary[0], '.');
			const std::string tail = "." + std::to_string(getpid()) + ".";
			size_t kept = temporary.size() - 8 - tail.size() + 1;
			EXPECT_EQ(temporary.substr(1, kept), name.substr(0, kept));
			EXPECT_EQ(temporary.substr(1 + kept, tail.size()), tail);
			EXPECT_NE((unsigned char)name[kept] & 0xc0, 0x80u) << "a character cut in two";
			replacer.write("replaced", 8);
			EXPECT_TRUE(replacer.commit()) << replacer.reason();
		}
		EXPECT_EQ(describe(file), "file 0644 'replaced'");
		base::XML xml;
		xml = base::XMLElement("document");
		std::string out = printed([&] { EXPECT_TRUE(xml.save(file.c_str())); });
		EXPECT_EQ(out, "");
		EXPECT_NE(describe(file).find("<document"), std::string::npos) << describe(file);
		EXPECT_EQ(names(dir).size(), 3u);
		remove(file.c_str());
	}
	umask(umaskBefore);
}

// The hidden name's limit is the folder's, as for every other name written there: a folder that
// takes shorter names than the system (some network and older disk formats) gets a hidden name that
// fits it, cut as text
TEST_F(FileReplacerTest, TheHiddenNameFitsTheFoldersOwnLimit) {
	syscallhooks::nameMax = 100;
	std::string name = std::string(91, 'n') + "\xc3\xa9\xc3\xa9\xc3\xa9.pt";	// 100 bytes
	std::string file = dir + "/" + name;
	std::string temporary;
	{
		base::FileReplacer replacer(file.c_str());
		for(const std::string& entry : names(dir)) {
			if(entry != "." && entry != "..") temporary = entry;
		}
		replacer.write("x", 1);
		EXPECT_TRUE(replacer.commit()) << replacer.reason();
	}
	syscallhooks::nameMax = 0;
	ASSERT_LE(temporary.size(), 100u) << temporary;
	const std::string tail = "." + std::to_string(getpid()) + ".";
	ASSERT_GT(temporary.size(), 7 + tail.size()) << temporary;
	size_t kept = temporary.size() - 7 - tail.size();
	EXPECT_EQ(temporary.substr(1, kept), name.substr(0, kept));
	EXPECT_NE((unsigned char)name[kept] & 0xc0, 0x80u) << "a character cut in two: " << temporary;
	EXPECT_EQ(describe(file).substr(0, 4), "file");
}

// After the rename the new file is in place, but until its folder is on the disk a crash may bring
// the old one back: that is no save. Every writer says so in the same words, naming the folder, and
// reports failure.
// The result's stamp is of the bytes written, seen before the rename: another program's write right
// after it never passes for them, in a save or a doubted one
TEST_F(FileReplacerTest, TheResultStampsWhatWasWrittenNotWhatThePathHoldsLater) {
	for(bool doubted : { false, true }) {
		SCOPED_TRACE(doubted ? "doubted" : "written");
		std::string file = path(doubted ? "doubted" : "written");
		write(file, "the old file");
		auto replace = [&] {
			base::FileReplacer replacer(file.c_str());
			replacer.write("new ", 4);
			replacer.write("text", 4);
			replacer.commit();
			return replacer.result();
		};
		if(doubted) syscallhooks::failFolderSyncs(EIO);
		base::WriteResult result;
		printed([&] { result = replace(); });
		base::FileStamp now;
		ASSERT_TRUE(base::FileStamp::read(file.c_str(), now));
		EXPECT_TRUE(result.stamp.hashed);
		EXPECT_TRUE(now == result.stamp) << "the file as written is the file on disk";
		syscallhooks::afterRename = [&](const char*, const char* to) {
			if(file == to) write(to, "their text");
		};
		printed([&] { result = replace(); });
		syscallhooks::afterRename = nullptr;
		syscallhooks::syncError = nullptr;
		EXPECT_EQ(result.written, !doubted);
		EXPECT_EQ(describe(file), "file 0644 'their text'");
		ASSERT_TRUE(base::FileStamp::read(file.c_str(), now));
		EXPECT_TRUE(now.sameEntry(result.stamp));
		EXPECT_FALSE(now == result.stamp) << "another program's write passed for the replacer's";
		base::FileStamp written = now;
		written.size = 8;
		written.seconds = result.stamp.seconds;
		written.nanoseconds = result.stamp.nanoseconds;
		written.hashText("new text", 8);
		EXPECT_TRUE(written == result.stamp) << "the stamp is of the bytes written";
	}
}

TEST_F(FileReplacerTest, AFolderThatCannotBeSyncedIsNoSave) {
	EngineDocuments documents;
	ASSERT_TRUE(documents.ready);
	const std::string said = "Error: Wrote '%s', but a crash may undo it: %r\n";
	std::vector<EngineDocuments::Writer> writers = documents.writers(said, said);
	base::WriteResult replaced;
	writers.insert(writers.begin(), { "replace", [&](const char* p) { return (replaced = base::FileReplacer::replace(p, "new text", 8)).written; }, said });
	struct Fault { const char* name; int error; bool atOpen; };
	const Fault faults[] = { { "the folder cannot be opened", EACCES, true }, { "syncing the folder fails", EIO, false } };
	const std::string folder = dir + "/";
	for(const Fault& fault : faults) {
		for(const EngineDocuments::Writer& w : writers) {
			SCOPED_TRACE(std::string(w.name) + ", " + fault.name);
			std::string file = path(w.name);
			write(file, "the old file");
			ASSERT_TRUE(w.save(file.c_str()));
			std::string saved = describe(file);
			write(file, "the old file");
			if(fault.atOpen) {
				syscallhooks::openError = [&](const char* p, int flags) {
					return (flags & O_DIRECTORY) && folder == p ? fault.error : 0;
				};
			}
			else {
				syscallhooks::syncError = [&](int fd) {
					struct stat st;
					return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? fault.error : 0;
				};
			}
			bool written = true;
			std::string out = printed([&] { written = w.save(file.c_str()); });
			syscallhooks::openError = nullptr;
			syscallhooks::syncError = nullptr;
			EXPECT_FALSE(written);
			// The new file is in place all the same, and no hidden file is left
			EXPECT_EQ(describe(file), saved);
			std::string reason = "cannot sync the folder '" + folder + "': " + strerror(fault.error);
			std::string line = w.line;
			line.replace(line.find("%s"), 2, file);
			line.replace(line.find("%r"), 2, reason);
			EXPECT_EQ(out, line);
			if(!strcmp(w.name, "replace")) {
				// In place, with the doubt said, and no success
				EXPECT_FALSE(replaced.written);
				EXPECT_EQ(std::string(replaced.path.str()), file);
				EXPECT_EQ("Error: " + std::string(replaced.doubt.str()) + "\n", line);
				EXPECT_EQ(replaced.error, fault.error);
			}
		}
	}
	{
		std::string file = path("replace");
		base::FileReplacer replacer(file.c_str());
		replacer.write("x", 1);
		syscallhooks::failFolderSyncs(EIO);
		std::string out = printed([&] { EXPECT_FALSE(replacer.commit()); });
		syscallhooks::syncError = nullptr;
		EXPECT_EQ(out, "Error: Wrote '" + file + "', but a crash may undo it: cannot sync the folder '" + folder + "': " + strerror(EIO) + "\n");
		EXPECT_TRUE(replacer.replaced());
		EXPECT_TRUE(replacer.failed());
		EXPECT_EQ(replacer.error(), EIO);
		EXPECT_EQ(replacer.reason(), "cannot sync the folder '" + folder + "': " + strerror(EIO));
	}
	EXPECT_EQ(names(dir).size(), 2 + writers.size());
	// Nothing failed, nothing is said to be replaced before the rename
	base::FileReplacer refused(path("missing/file").c_str());
	EXPECT_FALSE(refused.commit());
	EXPECT_FALSE(refused.replaced());
}

}
