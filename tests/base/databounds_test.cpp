#include "printed.h"
#include "resources/scratchdirectory.h"
#include "platform/fontface.h"
#include <base/file.h>
#include <base/inifile.h>
#include <base/resourceloaders.h>
#include <base/resourcemanager.h>
#include <base/shader.h>
#include <base/xml.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define DATABOUNDS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DATABOUNDS_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

class DataBoundsTest : public ScratchDirectoryTest {
protected:
	/// A file that starts as a reader would take it, made sparse to a byte past the bound: with the
	/// bound removed, the reader would read it and take what it starts with
	std::string pastBound(const char* name, const std::string& start, int64_t bound) {
		std::string file = write(name, start);
		EXPECT_EQ(truncate(file.c_str(), bound + 1), 0) << file;
		return file;
	}
};

// Every reader that takes a file of data/ whole refuses one past its bound before reading it, with one
// line naming the file and the bound, and goes on as for a file it cannot read
TEST_F(DataBoundsTest, EveryWholeFileReaderRefusesAFilePastItsBound) {
	struct Case {
		const char* reader;
		const char* name;
		std::string start;
		int64_t bound;
		const char* said;
		// True when the reader fell back as for an unreadable file
		std::function<bool(const std::string& path)> fallsBack;
	};
	base::ResourceManager<base::ShaderPart> shaders;
	shaders.addPath(dir.c_str());
	const Case cases[] = {
		{ "XML document", "gui.xml", "<gui><widget name=\"title\"/></gui>", base::File::XML_BYTES, "16 MiB",
		  [](const std::string& p) { return !base::XML::load(p.c_str()).name(); } },
		{ "settings", "settings.ini", "[window]\nwidth=640\n", base::File::DATA_BYTES, "4 MiB",
		  [](const std::string& p) { base::INIFile ini; ini.load(p.c_str()); return !ini.hasSection("window"); } },
		{ "shader source", "sea.frag", "void main() {}\n", base::File::DATA_BYTES, "4 MiB",
		  [&](const std::string&) {
			  base::String found;
			  char* text = base::ShaderLoader::readFile("sea.frag", &shaders, &found);
			  delete [] text;
			  return !text && !found.empty();
		  } },
		{ "font", "face.ttf", std::string("\0\1\0\0", 4), base::File::FONT_BYTES, "256 MiB",
		  [](const std::string& p) { base::FontFace face; return !face.openFile(p.c_str(), 12); } },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.reader);
		std::string file = pastBound(c.name, c.start, c.bound);
		captureOutput();
		bool fellBack = c.fallsBack(file);
		EXPECT_EQ(capturedOutput(), "Error: " + file + " is larger than " + c.said + ": it was not read\n");
		EXPECT_TRUE(fellBack);
		unlink(file.c_str());
	}
}

// The text of a document is read into one block as large as the file, and its elements into lists as
// long as it makes them: without room for either the file is named and not read, and the reader goes
// on as without the file. Run in a child whose sanitizer refuses blocks past a megabyte rather than
// ending the program
constexpr const char* NO_ROOM_CHILD = "SAIL_TEST_NO_ROOM_CHILD";

TEST_F(DataBoundsTest, ADocumentWithoutRoomForItsTextIsNamedAndNotRead) {
#if DATABOUNDS_ADDRESS_SANITIZER
	char self[4096];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	ASSERT_GT(length, 0);
	self[length] = 0;
	// The child runs its one test whatever shard of the tests this is
	std::string command = std::string("env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_STATUS_FILE "
		"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=1:detect_leaks=0 ") + NO_ROOM_CHILD +
		"=1 '" + self + "' --gtest_filter=DataBoundsTest.InTheChildADocumentWithoutRoom --gtest_brief=0 2>&1";
	FILE* child = popen(command.c_str(), "r");
	ASSERT_NE(child, nullptr);
	std::string out;
	char buffer[4096];
	for(size_t n; (n = fread(buffer, 1, sizeof(buffer), child)) > 0;) out.append(buffer, n);
	int status = pclose(child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status << ", its output:\n" << out;
	EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the child ran no passing test:\n" << out;
	return;
#endif
	GTEST_SKIP() << "needs the address sanitizer, whose blocks can be bounded";
}

TEST_F(DataBoundsTest, InTheChildADocumentWithoutRoom) {
	if(!getenv(NO_ROOM_CHILD)) GTEST_SKIP() << "run by ADocumentWithoutRoomForItsTextIsNamedAndNotRead";
	// Two megabytes, well inside the bound of documents. The sanitizer's own operator new ends the
	// program rather than fail, so the test's text is mapped, not allocated
	const size_t size = 2 << 20;
	char* text = (char*)mmap(nullptr, size + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(text, MAP_FAILED);
	memset(text, ' ', size);
	memcpy(text, "<layout>", 8);
	memcpy(text + size - 9, "</layout>", 9);
	text[size] = 0;
	std::string file = path("layout.xml");
	FILE* f = fopen(file.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(text, 1, size, f);
	fclose(f);
	captureOutput();
	base::XML document = base::XML::load(file.c_str());
	EXPECT_EQ(capturedOutput(), "Error: Cannot read '" + file + "': out of memory\n");
	EXPECT_EQ(document.name(), nullptr);
	// The same from memory
	captureOutput();
	base::XML parsed;
	parsed.parseBuffer(text);
	EXPECT_EQ(capturedOutput(), "Error: Cannot read an XML text of " + std::to_string(size) + " bytes: out of memory\n");
	EXPECT_EQ(parsed.name(), nullptr);
	munmap(text, size + 1);
	// A short text whose elements, all children of one, need more than a megabyte for their list
	std::string many = "<list>";
	for(size_t i = 0; i <= (1 << 20) / sizeof(base::XMLElement); ++i) many += "<item/>";
	many += "</list>";
	std::string manyFile = write("many.xml", many);
	captureOutput();
	document = base::XML::load(manyFile.c_str());
	EXPECT_EQ(capturedOutput(), "Error: Cannot read '" + manyFile + "': out of memory\n");
	EXPECT_EQ(document.name(), nullptr);
	EXPECT_EQ(document.size(), 0u);
	captureOutput();
	parsed.parseBuffer(&many[0], "many");
	EXPECT_EQ(capturedOutput(), "Error: Cannot read 'many': out of memory\n");
	EXPECT_EQ(parsed.name(), nullptr);
	// The arena's own, which the lists above may not reach first
	EXPECT_EQ(base::TextArena::create(size), nullptr);
	base::TextArena* arena = base::TextArena::create(16);
	ASSERT_NE(arena, nullptr);
	EXPECT_THROW(arena->lend(size), std::bad_alloc);
	arena->release();
}

}
