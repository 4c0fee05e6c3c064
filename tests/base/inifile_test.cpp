/*
 * Checks base::INIFile from the outside: parsing text, converting values, setting and adding
 * entries, saving, loading and copying. The round trips fill one document, save it to a temporary
 * path, load that path into a second document and compare what the second returns. Where messages
 * matter, output capture starts before the call and the whole printed text is compared, so wording
 * and order both count. A test that asks for a temporary path also unlinks it.
 */
#include "printed.h"
#include <base/inifile.h>
#include <base/random.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

// Capture has to begin before parse, since the messages are printed while the text is being read.
std::string captured(base::INIFile& ini, const char* text) {
	captureOutput();
	ini.parse(text);
	return capturedOutput();
}

// mkstemp replaces the X's in the array and creates the file, so the name is already taken on
// return. Only the name is needed, hence the close; removing the file is left to the caller.
std::string tempPath() {
	char path[] = "/tmp/initestXXXXXX";
	int fd = mkstemp(path);
	close(fd);
	return path;
}

// Appends by the count fread returns, not up to a terminator, so a 0 byte in the file would be
// kept.
std::string readFile(const std::string& path) {
	std::string text;
	FILE* f = fopen(path.c_str(), "r");
	char buffer[256];
	size_t n;
	while((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
	fclose(f);
	return text;
}

}

TEST(INIFile, ParseSectionsKeysAndComments) {
	base::INIFile ini;
	std::string out = captured(ini,
		"orphan = 1\n"
		"[ sound ]  trailing words\r\n"
		"\tvolume = 0.5 # loud\n"
		"# comment = 3\n"
		"  ; another\n"
		"empty =\n"
		"blank = ;comment\n"
		"= nameless\n"
		"a = 1\n"
		"a=2\n"
		"free text here  ;note\n"
		"[]\n"
		"[x]\n"
		"[unclosed\n"
		"inx = 5\n"
		"[a]\rk=v\r"
		"[last");
	// The four messages come, in order, from "= nameless", "[]", "[unclosed" and "[last"; the last
	// of these is cut off by the end of the text.
	EXPECT_EQ(out, "INI Warning: found '=' with no name\nInvalid ini section name\nExpected ']' for ini section\nExpected ']' for ini section\n");
	EXPECT_FALSE(ini.hasSection(" sound "));
	ASSERT_TRUE(ini.hasSection("sound"));
	const base::INIFile& doc = ini;
	const base::INIFile::Section& sound = doc.getSection("sound");
	EXPECT_STREQ(sound["volume"].str(), "0.5");
	EXPECT_FLOAT_EQ(sound["volume"].toFloat(), 0.5f);
	EXPECT_EQ(sound["volume"].toInt(), 0);
	// A key with nothing after '=', or only a comment, leaves no entry at all. A key ahead of the
	// first header is dropped without a message.
	EXPECT_FALSE(sound.contains("empty"));
	EXPECT_FALSE(sound.contains("blank"));
	EXPECT_FALSE(sound.contains("orphan"));
	// A repeated key: lookups see the later value, both lines stay
	EXPECT_STREQ(sound["a"].str(), "2");
	std::vector<std::pair<std::string, std::string>> entries;
	// A line without '=' is kept as an entry whose key is null, and a std::string must not be
	// built from null.
	for(const auto& entry : sound) entries.push_back({ entry.key ? entry.key : "(none)", entry.value.str() });
	// Free text keeps the two blanks before its comment, whereas the value of "volume" loses the
	// one before '#'.
	std::vector<std::pair<std::string, std::string>> expected = {
		{ "volume", "0.5" }, { "a", "1" }, { "a", "2" }, { "(none)", "free text here  " } };
	EXPECT_EQ(entries, expected);
	// The unclosed header leaves [x] current
	EXPECT_EQ(doc.getSection("x")["inx"].toInt(), 5);
	// A lone carriage return ends a line too: "[a]\rk=v\r" reads as a header and a key.
	EXPECT_STREQ(doc.getSection("a")["k"].str(), "v");
	EXPECT_FALSE(ini.hasSection("last"));

	// Through a const document an unknown name gives an empty, nameless section and adds nothing,
	// as the hasSection check at the end confirms.
	const base::INIFile::Section& missing = doc.getSection("missing");
	EXPECT_STREQ(missing.name(), "");
	EXPECT_EQ(missing["k"].str(), nullptr);
	EXPECT_EQ(missing["k"].toInt(), 0);
	EXPECT_FALSE(missing["k"].toBool());
	EXPECT_FALSE(ini.hasSection("missing"));
}

TEST(INIFile, LongSectionNamesAreKeptWhole) {
	// Names that agree in their first 31 characters stay two sections, and a name whose 31st
	// character is a blank reads back
	std::string first(40, 's'), second = std::string(40, 's') + "2", blank = std::string(30, 'b') + " x";
	base::INIFile ini;
	ini.parse(("[" + first + "]\nk = 1\n[" + second + "]\nk = 2\n").c_str());
	EXPECT_EQ(ini[first.c_str()]["k"].toInt(), 1);
	EXPECT_EQ(ini[second.c_str()]["k"].toInt(), 2);
	EXPECT_FALSE(ini.hasSection(first.substr(0, 31).c_str()));
	ini[blank.c_str()].set("k", 3);
	std::string path = tempPath();
	ASSERT_TRUE(ini.save(path.c_str()));
	base::INIFile back;
	back.load(path.c_str());
	unlink(path.c_str());
	EXPECT_STREQ(back.getSection(blank.c_str()).name(), blank.c_str());
	EXPECT_EQ(back[blank.c_str()]["k"].toInt(), 3);
	EXPECT_EQ(back[second.c_str()]["k"].toInt(), 2);
}

TEST(INIFile, EveryStringValueSurvivesSaveAndLoad) {
	// Each value holds something a bare line could lose or misread: comment marks, outer blanks,
	// quotes, backslashes, line ends, or nothing at all.
	const char* values[] = {
		"plain", "semi;colon", "hash # mark", "  leading", "trailing\t", "", "\"quoted\"", "back\\slash \\\"",
		"two\nlines", "carriage\rreturn", "inner  spaces", "= sign", "[bracket]", "\"",
	};
	base::INIFile ini;
	for(size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) ini["values"].set(("k" + std::to_string(i)).c_str(), values[i]);
	std::string path = tempPath();
	ASSERT_TRUE(ini.save(path.c_str()));
	base::INIFile back;
	back.load(path.c_str());
	unlink(path.c_str());
	for(size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
		std::string key = "k" + std::to_string(i);
		// Checked apart from the value, because a lost key and an empty string would look alike
		// below, where null is read as "".
		ASSERT_TRUE(back["values"].contains(key.c_str())) << values[i];
		const char* read = back["values"][key.c_str()].toString();
		EXPECT_STREQ(read ? read : "", values[i]) << key;
	}
	// Written bare when bare reads back the same; an unclosed quote reads as written
	base::INIFile plain;
	// With no closing quote the value ends at the comment mark, loses its trailing blank, and does
	// not run on into the next line.
	plain.parse("[a]\nx = \"open ; comment\ny = 1\n");
	EXPECT_STREQ(plain["a"]["x"].toString(), "\"open");
	EXPECT_EQ(plain["a"]["y"].toInt(), 1);
}

TEST(INIFile, Conversions) {
	base::INIFile ini;
	ini.parse("[v]\na = yes\nb = Yes\nc = TRUE\nd = true\ne = 1\nf = 2\ng = 4294967295\nh = -7\ni = 1.9\n");
	const base::INIFile::Section& v = ini["v"];
	std::vector<bool> bools;
	for(const char* key : { "a", "b", "c", "d", "e", "f" }) bools.push_back(v[key].toBool());
	// The match is exact and case-sensitive: "yes", "true" and "1" are true, while "Yes", "TRUE"
	// and even "2" are false.
	EXPECT_EQ(bools, std::vector<bool>({ true, false, false, true, true, false }));
	EXPECT_EQ(v["g"].toInt(), -1);	// the same 32 bits as the unsigned value written
	EXPECT_EQ(v["h"].toInt(), -7);
	EXPECT_EQ(v["i"].toInt(), 1);

	using Value = base::INIFile::Value;
	EXPECT_STREQ(Value(2.5f).toString(), "2.500000");
	// These digits are the exact value of the float nearest to 1e30.
	EXPECT_STREQ(Value(1e30f).toString(), "1000000015047466219876688855040.000000");
	// Floats beyond the int range stop at its nearer end; a plain cast would be undefined
	// behaviour there. The lower end is written as a subtraction because 2147483648 does not fit
	// an int.
	EXPECT_EQ(Value(1e30f).toInt(), 2147483647);
	EXPECT_EQ(Value(-1e30f).toInt(), -2147483647 - 1);
	EXPECT_EQ(Value(-2.7f).toInt(), -2);
	// NaN compares unequal to zero, so it counts as true, yet its integer form is 0.
	EXPECT_TRUE(Value(NAN).toBool());
	EXPECT_EQ(Value(NAN).toInt(), 0);
	EXPECT_FALSE(Value(0.f).toBool());
	EXPECT_STREQ(Value(true).toString(), "true");
	EXPECT_EQ(Value(true).toInt(), 1);
	EXPECT_STREQ(Value(-5).toString(), "-5");
	EXPECT_STREQ(Value(4294967295u).toString(), "4294967295");
	EXPECT_EQ(Value(4294967295u).toInt(), -1);
	// A float has 24 significant bits, so 4294967295 rounds up to 2^32.
	EXPECT_FLOAT_EQ(Value(4294967295u).toFloat(), 4294967296.f);
	EXPECT_STREQ(Value("text").str(), "text");
	// str() gives text only for a value that holds a string; toString() is the one that converts
	// numbers.
	EXPECT_EQ(Value(3).str(), nullptr);
	Value reset(7);
	// Converting first means the reset acts on a value that has already been asked for its text.
	reset.toString();
	reset.reset(Value::RAW);
	EXPECT_EQ(reset.str(), nullptr);
	EXPECT_EQ(reset.toInt(), 0);
}

TEST(INIFile, SetAddAndSaveEveryKind) {
	base::INIFile ini;
	base::INIFile::Section& s = ini["all"];
	s.set("string", "hello");
	s.set("float", 1e30f);
	s.set("bool", false);
	s.set("int", -3);
	s.set("unsigned", 4294967295u);
	s.set("int", 4);	// replaces
	s.add("multi", 1);
	s.add("multi", 2);
	s["created"];
	s["direct"] = 9;
	EXPECT_EQ(s["multi"].toInt(), 1);	// lookups keep the first of added values
	std::string path = tempPath();
	ASSERT_TRUE(ini.save(path.c_str()));
	// Lines keep the order in which keys were first made: the replaced "int" stays fourth with its
	// new value. Floats are saved in a shorter form than toString gives, and "created", made by a
	// mere lookup, is written as "" so that it survives loading.
	EXPECT_EQ(readFile(path),
		"[all]\nstring = hello\nfloat = 1e+30\nbool = false\nint = 4\nunsigned = 4294967295\n"
		"multi = 1\nmulti = 2\ncreated = \"\"\ndirect = 9\n\n");
	unlink(path.c_str());
	EXPECT_FALSE(ini.save("/nonexistent/dir/x.ini"));
}

TEST(INIFile, BindingsRoundTrip) {
	// Several lines under one key, as the input object writes its bindings
	base::INIFile ini;
	base::INIFile::Section& input = ini["input"];
	// "up" returns after other keys, so the comparison also proves that entries are not regrouped
	// by key.
	const std::vector<std::pair<std::string, unsigned>> bindings = {
		{ "up", 0x11u }, { "up", 0x148u }, { "down", 0x1fu }, { "fire", 0x100u }, { "up", 0xffffffffu } };
	for(const auto& b : bindings) input.add(b.first.c_str(), b.second);
	ini["other"].set("x", 1);
	std::string path = tempPath();
	ASSERT_TRUE(ini.save(path.c_str()));

	base::INIFile back;
	back.load(path.c_str());
	unlink(path.c_str());
	std::vector<std::pair<std::string, unsigned>> read;
	for(const auto& entry : back["input"]) {
		// toInt gives -1 for 0xffffffff, and the cast restores the unsigned value.
		if(entry.key) read.push_back({ entry.key, (unsigned)entry.value.toInt() });
	}
	EXPECT_EQ(read, bindings);
	EXPECT_EQ(back["other"]["x"].toInt(), 1);

	base::INIFile missing;
	captureOutput();
	// Loading a file that does not exist is silent and leaves the document without sections.
	missing.load("/nonexistent/dir/x.ini");
	EXPECT_EQ(capturedOutput(), "");
	EXPECT_FALSE(missing.hasSection("input"));
}

TEST(INIFile, CopiesShareSections) {
	// Held on the heap so that it can be destroyed while its copies are still in use.
	base::INIFile* original = new base::INIFile;
	(*original)["s"].set("k", 1);
	base::INIFile copy(*original);
	copy["s"].set("k", 2);
	EXPECT_EQ((*original)["s"]["k"].toInt(), 2);
	base::INIFile assigned;
	assigned["gone"].set("k", 3);
	// Assignment replaces the target's sections instead of merging, so "gone" disappears.
	assigned = copy;
	const base::INIFile& itself = assigned;
	assigned = itself;
	EXPECT_FALSE(assigned.hasSection("gone"));
	delete original;
	// The sections outlive the document that made them
	EXPECT_EQ(copy["s"]["k"].toInt(), 2);
	// Equal addresses show that both documents refer to one section, not to two with equal
	// contents.
	EXPECT_EQ(&copy["s"], &assigned["s"]);
}

// Reading stops at a 0 byte: the file and its line are named, and the keys before it are kept
TEST(INIFile, AZeroByteIsNamedWithItsLine) {
	std::string path = tempPath();
	const char text[] = "[s]\na = 1\n\0b = 2\n";
	FILE* f = fopen(path.c_str(), "wb");
	ASSERT_TRUE(f);
	fwrite(text, 1, sizeof(text) - 1, f);
	fclose(f);
	base::INIFile ini;
	captureOutput();
	ini.load(path.c_str());
	std::string printed = capturedOutput();
	unlink(path.c_str());
	EXPECT_EQ(printed, "Error: '" + path + "': a 0 byte on line 3: the file is not text, and is read only up to it\n");
	EXPECT_EQ(ini["s"]["a"].toInt(), 1);
	EXPECT_FALSE(ini["s"].contains("b"));
}

TEST(INIFile, DamagedTextNeverCrashes) {
	const std::string source = "[s]\nk = v ; c\n# x\n[t ]\na=1\nline\n= z\n[]\n";
	// A fixed seed makes each run damage the text in the same way, so a failure can be repeated.
	base::seedRandom(5);
	captureOutput();
	const char bytes[] = "[]=#;\n\r \t";
	for(int i = 0; i < 2000; ++i) {
		// The cut may fall anywhere from 0 to the full length, so empty text and unfinished lines
		// are both tried.
		std::string damaged = source.substr(0, base::random() % (source.size() + 1));
		// k starts at 0 to 2 and the loop includes 0, so one to three bytes are overwritten; empty
		// text is skipped, as the remainder by its size would divide by zero.
		for(int k = base::random() % 3; k >= 0 && !damaged.empty(); --k)
			damaged[base::random() % damaged.size()] = bytes[base::random() % (sizeof(bytes) - 1)];
		base::INIFile ini;
		ini.parse(damaged.c_str());
	}
	// The messages are dropped unread: the test asks only that all the parses return.
	capturedOutput();
}
