#include "printed.h"
#include <base/print.h>
#include <base/utf8.h>
#include <gtest/gtest.h>
#include <string>

// Every form the decoder meets: the length it takes and the code point, or 0 where the bytes at the
// start are no character
TEST(Utf8, DecodesOneCharacterOrRefusesIt) {
	struct Case { std::string bytes; int length; unsigned codePoint; const char* what; };
	const Case cases[] = {
		{ "A", 1, 'A', "ASCII" },
		{ std::string("\0", 1), 1, 0, "a 0 byte is a character of its own" },
		{ "\x7f", 1, 0x7f, "the last single byte" },
		{ "\xc2\x80", 2, 0x80, "the smallest two-byte form" },
		{ "\xc3\xa9", 2, 0xe9, "e acute" },
		{ "\xdf\xbf", 2, 0x7ff, "the largest two-byte form" },
		{ "\xe0\xa0\x80", 3, 0x800, "the smallest three-byte form" },
		{ "\xe2\x80\xae", 3, 0x202e, "a direction control decodes; what it may do is the reader's concern" },
		{ "\xed\x9f\xbf", 3, 0xd7ff, "below the surrogates" },
		{ "\xee\x80\x80", 3, 0xe000, "above the surrogates" },
		{ "\xef\xbb\xbf", 3, 0xfeff, "a byte-order mark" },
		{ "\xf0\x90\x80\x80", 4, 0x10000, "the smallest four-byte form" },
		{ "\xf4\x8f\xbf\xbf", 4, 0x10ffff, "the last code point" },
		{ "\xc3\xa9z", 2, 0xe9, "what follows is not taken" },
		// Overlong forms
		{ "\xc0\xaf", 0, 0, "overlong '/' in two bytes" },
		{ "\xc1\xbf", 0, 0, "overlong DEL" },
		{ "\xe0\x80\xaf", 0, 0, "overlong '/' in three bytes" },
		{ "\xe0\x9f\xbf", 0, 0, "overlong U+7FF" },
		{ "\xf0\x80\x80\xaf", 0, 0, "overlong '/' in four bytes" },
		{ "\xf0\x8f\xbf\xbf", 0, 0, "overlong U+FFFF" },
		// Surrogates
		{ "\xed\xa0\x80", 0, 0, "U+D800" },
		{ "\xed\xbf\xbf", 0, 0, "U+DFFF" },
		// Past U+10FFFF
		{ "\xf4\x90\x80\x80", 0, 0, "U+110000" },
		{ "\xf5\x80\x80\x80", 0, 0, "a lead byte only code points past U+10FFFF start" },
		{ "\xf8\x88\x80\x80\x80", 0, 0, "a five-byte form" },
		{ "\xff", 0, 0, "0xff" },
		// Stray and missing continuation bytes
		{ "\x80", 0, 0, "a stray continuation byte" },
		{ "\xbf\xbf", 0, 0, "two stray continuation bytes" },
		{ "\xc3" "A", 0, 0, "a lead byte followed by ASCII" },
		{ "\xe2\x82" "A", 0, 0, "the third byte missing" },
		{ std::string("\xc3\0", 2), 0, 0, "a 0 byte where a continuation belongs" },
		// Cut short by the end of the text
		{ "\xc3", 0, 0, "a two-byte lead at the end" },
		{ "\xe2\x82", 0, 0, "three bytes cut after two" },
		{ "\xf0\x9f\x8f", 0, 0, "four bytes cut after three" },
		{ "", 0, 0, "no text at all" },
	};
	for(const Case& c : cases) {
		unsigned codePoint = 0x12345678;
		int length = base::decodeUtf8(c.bytes.data(), c.bytes.size(), codePoint);
		EXPECT_EQ(length, c.length) << c.what;
		if(c.length) EXPECT_EQ(codePoint, c.codePoint) << c.what;
		else EXPECT_EQ(codePoint, 0x12345678u) << c.what << ": a refused sequence leaves the code point alone";
	}
	// The length given is a limit: a whole sequence is refused when it would run past it
	unsigned codePoint;
	EXPECT_EQ(base::decodeUtf8("\xe2\x82\xac", 2, codePoint), 0);
	EXPECT_EQ(base::decodeUtf8("\xe2\x82\xac", 3, codePoint), 3);
}

// Where a text is cut at or before a number of bytes: never inside a character, nor after the start
// of one the text's end cut short
TEST(Utf8, CutsAtOrBeforeALengthBetweenCharacters) {
	struct Case { std::string text; size_t most; size_t kept; const char* what; };
	const Case cases[] = {
		{ "abc", 5, 3, "a text that fits is whole" },
		{ "abc", 2, 2, "ASCII is cut anywhere" },
		{ "abc", 0, 0, "nothing fits" },
		{ "", 4, 0, "no text" },
		{ "a\xc3\xa9", 2, 1, "inside a two-byte character" },
		{ "a\xc3\xa9", 3, 3, "after a two-byte character" },
		{ "a\xe2\x82\xac", 2, 1, "after the first byte of three" },
		{ "a\xe2\x82\xac", 3, 1, "after the second byte of three" },
		{ "a\xe2\x82\xac" "b", 4, 4, "after three bytes of three" },
		{ "a\xf0\x9f\x8f\x9d", 4, 1, "after the third byte of four" },
		{ "a\xf0\x9f\x8f\x9d", 2, 1, "after the first byte of four" },
		{ "a\xf0\x9f\x8f\x9d" "b", 5, 5, "after four bytes of four" },
		{ "\xc3\xa9\xc3\xa9\xc3\xa9", 5, 4, "between characters of two bytes" },
		// Cut short by the end of the text, as a full buffer is: the start of the character goes too
		{ "a\xc3", 8, 1, "a lead byte at the end" },
		{ "a\xe2\x82", 8, 1, "two bytes of three at the end" },
		{ "a\xf0\x9f\x8f", 3, 1, "a cut inside what the end cut short" },
		// Bytes that are no character count one each
		{ "\x80\x80\x80\x80\x80\x80", 4, 4, "stray continuation bytes" },
		{ "a\xc3" "bc", 2, 2, "a lead byte followed by ASCII" },
		{ "a\xc3" "b", 8, 3, "a lead byte not at the end" },
		{ "a\xe0\x80\xaf", 2, 2, "an overlong form" },
		{ "a\xed\xa0\x80", 3, 3, "a surrogate" },
		{ "\xff\xfe", 1, 1, "bytes that start nothing" },
		{ "a\xf8\x88\x80", 8, 4, "a five-byte lead at the end" },
	};
	for(const Case& c : cases) EXPECT_EQ(base::cutUtf8(c.text.data(), c.text.size(), c.most), c.kept) << c.what;
}

// What standard output gives of a name: nothing a terminal acts on, and no two names alike
TEST(Utf8, PrintableNameEscapesWhatATerminalWouldActOn) {
	struct Case { const char* name; const char* printed; const char* what; };
	const Case cases[] = {
		{ "fire.pt", "fire.pt", "a plain name" },
		{ "caf\xc3\xa9 \xe8\x88\xb9.pt", "caf\xc3\xa9 \xe8\x88\xb9.pt", "letters outside ASCII stay" },
		{ "\x1b[2J\x1b]0;own\x07.pt", "\\u{1b}[2J\\u{1b}]0;own\\u{7}.pt", "escape sequences and a bell" },
		{ "two\nlines\r.pt", "two\\u{a}lines\\u{d}.pt", "a line feed and a carriage return" },
		{ "a\tb\x7f", "a\\u{9}b\\u{7f}", "a tab and DEL" },
		{ "\xc2\x9b" "2J", "\\u{9b}2J", "the one-byte control sequence introducer" },
		{ "\xc2\xa0", "\xc2\xa0", "a no-break space is no control" },
		{ "a\\u{1b}", "a\\\\u{1b}", "a written escape stays told apart" },
		{ "caf\xe9", "caf\\xe9", "a byte that is no UTF-8" },
		{ "", "", "nothing" },
	};
	for(const Case& c : cases) EXPECT_STREQ(base::printableName(c.name).str(), c.printed) << c.what;
	EXPECT_STREQ(base::printableName(nullptr).str(), "");
}

// A format that does not take its arguments does not compile where clang sees it (diagnose_if);
// these are the cases that check rests on
static_assert(base::printing::fits<>("plain %% line\n"), "");
static_assert(base::printing::fits<base::Name, int, base::Plain>("%s line %d: %s\n"), "");
static_assert(base::printing::fits<size_t, long, long long, double, char, const void*>("%zu %ld %lld %.2f %c %p"), "");
static_assert(base::printing::fits<int, int, base::Name>("%*.*s"), "");
static_assert(!base::printing::fits<base::Name>("%d"), "a name for a number");
static_assert(!base::printing::fits<int>("%s"), "a number for a text");
static_assert(!base::printing::fits<int>("%zu"), "an int for a size");
static_assert(!base::printing::fits<base::Name>("%s %s"), "too few");
static_assert(!base::printing::fits<base::Name, base::Name>("%s"), "too many");
static_assert(!base::printing::fits<const char*>("%s"), "a bare text");
static_assert(!base::printing::fits<base::Name>("%n"), "a conversion it does not know");

TEST(Print, NamesAreWrittenOutAndPlainTextsAndNumbersPrintAsTheyStand) {
	std::string out = printed([] {
		base::print("%s: %s %d%%, %zu, %.1f, '%s'\n", base::Name("a\x1b[2J\n\\b"), base::Plain("as\tis"), 42, (size_t)7, 2.5, base::Name(nullptr));
	});
	EXPECT_EQ(out, "a\\u{1b}[2J\\u{a}\\\\b: as\tis 42%, 7, 2.5, ''\n");
	base::String line = base::composeLine("%s and %s", base::Name(base::String("x\x7f")), base::Plain(nullptr));
	EXPECT_STREQ(line.str(), "x\\u{7f} and ");
}

// A log of several lines (a shader's, which may quote data/) keeps its line feeds and writes out the
// rest, each line ended
TEST(Print, LinesKeepTheirLineFeedsAndWriteOutTheRest) {
	struct Case { const char* text; const char* printed; } cases[] = {
		{ "0:3: error: 'a\x1b[2J' undeclared\n0:4: warning\a\n", "0:3: error: 'a\\u{1b}[2J' undeclared\n0:4: warning\\u{7}\n" },
		{ "no line feed\tat the end", "no line feed\\u{9}at the end\n" },
		{ "\n\nx", "\n\nx\n" },
		{ "", "" },
	};
	for(const Case& c : cases) EXPECT_EQ(printed([&] { base::printLines(base::Name(c.text)); }), c.printed) << c.text;
	EXPECT_EQ(printed([] { base::printLines(base::Name(nullptr)); }), "");
}
