#include "printed.h"
#include "townnames.h"
#include "base/resources/scratchdirectory.h"
#include <base/file.h>
#include <base/random.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>


namespace {

class TownNames : public ScratchDirectoryTest {
protected:
	/// The names read, in the file's order
	static std::vector<std::string> taken() {
		std::vector<std::string> names;
		for(const base::String& n : getTownNames()) names.push_back(n.str());
		return names;
	}
};

}

TEST_F(TownNames, OnePerLine) {
	std::string longLine(600, 'x');
	loadTownNames(write("towns.def", "Saltmere\n\nCorvid Bay\n" + longLine + "\nLast\n").c_str());
	EXPECT_EQ(taken(), (std::vector<std::string>{ "Saltmere", "Corvid Bay", std::string(511, 'x'), std::string(89, 'x'), "Last" }));

	// Files written with CR LF line ends read the same
	loadTownNames(write("towns.def", "Saltmere\r\n\r\nCorvid Bay\r\nLast\r\n").c_str());
	EXPECT_EQ(taken(), (std::vector<std::string>{ "Saltmere", "Corvid Bay", "Last" }));

	loadTownNames(write("towns.def", "Saltmere\nNo line feed").c_str());
	EXPECT_EQ(getTownNames().size(), 2u);
	// A file that gives no names says why
	struct { std::string path, message; } cases[] = {
		{ path("none.def"), "Warning: No town names in '" + path("none.def") + "': No such file or directory; towns are named \"Town\"\n" },
		{ write("towns.def", "\n\r\n"), "Warning: No town names in '" + path("towns.def") + "': the file is empty; towns are named \"Town\"\n" },
		{ path(""), "Error: Cannot read '" + path("") + "': not a regular file\n" },
		// Past the bound of data files, unread (sparse: its names would read, but for the zeros after them)
		{ [&] { std::string f = write("huge.def", "Saltmere\n"); EXPECT_EQ(truncate(f.c_str(), base::File::DATA_BYTES + 1), 0); return f; }(),
		  "Error: " + path("huge.def") + " is larger than 4 MiB: it was not read\n" },
	};
	for(auto& c : cases) {
		captureOutput();
		loadTownNames(c.path.c_str());
		EXPECT_EQ(capturedOutput(), c.message);
		EXPECT_TRUE(getTownNames().empty());
		EXPECT_STREQ(takeTownName().str(), "Town");
	}
}

TEST_F(TownNames, ATownNameIsWholeText) {
	// Names in any script are text; a line holding a byte that is not is skipped and named
	std::string accented = "Sao Tom\xc3\xa9";
	std::string text = accented + "\n" + std::string("\0b", 2) + "\nPort\x01Royal\n\x80\x81\n\xc0\xaf\n\xed\xa0\x80\n\xc2\x85\nK\xc3\n"
		"\xf0\x9f\x8f\x9d Isle\nEnd";
	std::string file = write("towns.def", text);
	captureOutput();
	loadTownNames(file.c_str());
	std::string out = capturedOutput();
	EXPECT_EQ(taken(), (std::vector<std::string>{ accented, "\xf0\x9f\x8f\x9d Isle", "End" }));
	const char* skipped[] = {
		"line 2 is not a name: the byte \\x00 at column 1",	// a 0 byte
		"line 3 is not a name: the byte \\x01 at column 5",	// a control character
		"line 4 is not a name: the byte \\x80 at column 1",	// a stray continuation byte
		"line 5 is not a name: the byte \\xc0 at column 1",	// an overlong form
		"line 6 is not a name: the byte \\xed at column 1",	// a surrogate
		"line 7 is not a name: the byte \\xc2 at column 1",	// a C1 control
		"line 8 is not a name: the byte \\xc3 at column 2",	// a character cut short
	};
	for(const char* line : skipped) {
		EXPECT_NE(out.find("Warning: " + file + " " + line + " is not text; the line is skipped\n"), std::string::npos) << line << "\n" << out;
	}
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 7) << out;

	// A long line is cut into names between characters, never inside one
	std::string wide;
	for(int i = 0; i < 300; ++i) wide += "\xc3\xa9";
	loadTownNames(write("towns.def", wide + "\n").c_str());
	ASSERT_EQ(getTownNames().size(), 2u);
	EXPECT_EQ(getTownNames()[0].length(), 510u);
	EXPECT_EQ(getTownNames()[1].length(), 90u);

	// Random bytes give no names and say so
	captureOutput();
	loadTownNames(write("towns.def", std::string("\x9a\0\xff\x13", 4)).c_str());
	out = capturedOutput();
	EXPECT_TRUE(getTownNames().empty());
	EXPECT_NE(out.find("Warning: No town names in '" + path("towns.def") + "': no line is a name; towns are named \"Town\"\n"), std::string::npos)
		<< out;
}

// A byte-order mark some editors write first is no part of the first name, which "goto" must find;
// a line of spaces and zero-width characters would name a town that shows as nameless; direction
// controls would turn the text around the name on the chart and in the console
TEST_F(TownNames, ATownNameHasAVisibleCharacterAndNoDirectionControl) {
	const std::string bom = "\xef\xbb\xbf";
	std::string text = bom + "Port Amberly\n"
		"   \n"						// spaces
		"\xe2\x80\x8b\xe2\x80\x8b\n"		// U+200B twice
		" \xe2\x80\xae \n"				// U+202E between spaces
		"Evil\xe2\x80\xaeknup\n"			// U+202E in a name
		"\xe2\x81\xa6Isle\xe2\x81\xa9\n"	// U+2066 and U+2069 around one
		"\xd8\x9c" "Al Qasr\n"				// U+061C
		"\xe2\x80\x8fLeft\n"				// U+200F
		"\xc2\xa0\xe3\x80\x80\xef\xbb\xbf\xe2\x81\xa0\xe3\x85\xa4\xf3\xa0\x80\x81\n"	// no-break and wide spaces, U+FEFF, U+2060, a filler, a tag
		+ bom + "Mid\n"						// a mark past the start is not dropped, but not refused either
		"North\xe2\x80\x8bwatch\n"			// a zero-width space inside a name with letters is kept
		"\n"							// empty lines are passed over without a word
		"Last\n";
	std::string file = write("towns.def", text);
	captureOutput();
	loadTownNames(file.c_str());
	std::string out = capturedOutput();
	EXPECT_EQ(taken(), (std::vector<std::string>{ "Port Amberly", bom + "Mid", "North\xe2\x80\x8bwatch", "Last" }));
	const char* skipped[] = {
		"line 2 is not a name: it has no visible character",
		"line 3 is not a name: it has no visible character",
		"line 4 is not a name: the character U+202E at column 2 is not text",
		"line 5 is not a name: the character U+202E at column 5 is not text",
		"line 6 is not a name: the character U+2066 at column 1 is not text",
		"line 7 is not a name: the character U+061C at column 1 is not text",
		"line 8 is not a name: the character U+200F at column 1 is not text",
		"line 9 is not a name: it has no visible character",
	};
	for(const char* line : skipped) {
		EXPECT_NE(out.find("Warning: " + file + " " + line + "; the line is skipped\n"), std::string::npos) << line << "\n" << out;
	}
	EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), (long)(sizeof(skipped) / sizeof(*skipped))) << out;

	// A file of a byte-order mark and nothing more names no town
	captureOutput();
	loadTownNames(write("towns.def", bom + "\n").c_str());
	EXPECT_EQ(capturedOutput(), "Warning: No town names in '" + path("towns.def") + "': the file is empty; towns are named \"Town\"\n");
	EXPECT_TRUE(getTownNames().empty());
}

TEST_F(TownNames, EveryShippedTownNameIsUsedOnce) {
	loadTownNames(SAIL_SOURCE_DIR "/data/towns.def");
	size_t count = getTownNames().size();
	EXPECT_GE(count, 40u) << "the archipelago has up to 40 islands";
	base::seedRandom(7);
	std::set<std::string> taken;
	for(size_t i = 0; i < count; ++i) taken.insert(takeTownName().str());
	EXPECT_EQ(taken.size(), count);
	EXPECT_TRUE(getTownNames().empty());
	EXPECT_STREQ(takeTownName().str(), "Town");
}


// A line over 511 bytes is read in pieces, each a name only as a line would be: a piece of spaces or
// zero-width characters is skipped and named by its columns. Marks that combine with the character
// before them are no name on their own.
TEST_F(TownNames, EachPieceOfALongLineIsANameAsALineIs) {
	const std::string x511(511, 'x');
	std::string zeroWidth;
	for(int i = 0; i < 100; ++i) zeroWidth += "\xe2\x80\x8b";
	struct Case { std::string text; std::vector<std::string> names; std::string warnings; const char* what; };
	const Case cases[] = {
		{ x511 + std::string(89, ' '), { x511 },
		  "line 1, columns 512 to 600, is not a name: it has no visible character; those columns are skipped\n", "a tail of spaces" },
		{ "Port" + std::string(507, ' ') + zeroWidth + "\nLast", { "Port" + std::string(507, ' '), "Last" },
		  "line 1, columns 512 to 811, is not a name: it has no visible character; those columns are skipped\n", "a tail of zero-width spaces" },
		{ std::string(600, ' ') + "Far", { std::string(89, ' ') + "Far" },
		  "line 1, columns 1 to 511, is not a name: it has no visible character; those columns are skipped\n", "a head of spaces" },
		{ x511 + "\xcc\x81\xcc\x81", { x511 },
		  "line 1, columns 512 to 515, is not a name: it has no visible character but combining marks; those columns are skipped\n",
		  "a tail of combining marks" },
		{ x511 + x511 + "y", { x511, x511, "y" }, "", "three pieces, each a name" },
		{ "\xcc\x81\nVal\xcc\x81\n\xe2\x83\x9d\xe1\xb7\x80\n", { "Val\xcc\x81" },
		  "line 1 is not a name: it has no visible character but combining marks; the line is skipped\n"
		  "line 3 is not a name: it has no visible character but combining marks; the line is skipped\n",
		  "a lone combining mark, and marks of other blocks, but a mark on a letter is kept" },
		{ " \xcc\x81", {}, "line 1 is not a name: it has no visible character but combining marks; the line is skipped\n",
		  "a mark on a space" },
	};
	for(const Case& c : cases) {
		captureOutput();
		readTownNames(c.text.data(), c.text.size(), "t");
		std::string out = capturedOutput();
		EXPECT_EQ(taken(), c.names) << c.what;
		std::string warnings;
		for(size_t at = 0; at < c.warnings.size();) {
			size_t end = c.warnings.find('\n', at) + 1;
			warnings += "Warning: t " + c.warnings.substr(at, end - at);
			at = end;
		}
		if(c.names.empty()) warnings += "Warning: No town names in 't': no line is a name; towns are named \"Town\"\n";
		EXPECT_EQ(out, warnings) << c.what;
	}
}
