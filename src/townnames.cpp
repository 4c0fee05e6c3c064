#include "townnames.h"
#include <base/file.h>
#include <base/print.h>
#include <base/random.h>
#include <base/utf8.h>
#include <cstdio>
#include <cstring>

namespace {

const size_t MOST_BYTES = 511;

/// Characters that change the direction of the text after them: in a name they would turn the rest
/// of a line around it, the chart's and the console's too
bool isDirectionControl(unsigned c) {
	return c == 0x61c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

/// Spaces, and characters drawn as nothing at all (zero-width, joiners, fillers, variation selectors,
/// tags): a name of only these shows as none
bool isInvisible(unsigned c) {
	static const unsigned ranges[][2] = {
		{ 0x20, 0x20 }, { 0xa0, 0xa0 }, { 0xad, 0xad }, { 0x34f, 0x34f }, { 0x61c, 0x61c }, { 0x115f, 0x1160 },
		{ 0x1680, 0x1680 }, { 0x17b4, 0x17b5 }, { 0x180b, 0x180f }, { 0x2000, 0x200f }, { 0x2028, 0x202f },
		{ 0x205f, 0x206f }, { 0x2800, 0x2800 }, { 0x3000, 0x3000 }, { 0x3164, 0x3164 }, { 0xfe00, 0xfe0f },
		{ 0xfeff, 0xfeff }, { 0xffa0, 0xffa0 }, { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a }, { 0xe0000, 0xe0fff },
	};
	for(const auto& r : ranges) {
		if(c >= r[0] && c <= r[1]) return true;
	}
	return false;
}

/// Marks drawn over or under the character before them: without one they sit on nothing
bool isCombiningMark(unsigned c) {
	return (c >= 0x300 && c <= 0x36f) || (c >= 0x1ab0 && c <= 0x1aff) || (c >= 0x1dc0 && c <= 0x1dff) ||
	       (c >= 0x20d0 && c <= 0x20ff) || (c >= 0xfe20 && c <= 0xfe2f);
}

/// Why a line is not a name, as the warning says it; empty when it is one. A name is printable
/// characters in UTF-8, at least one of them visible on its own, as a combining mark is not: control
/// bytes, bytes that are no character and direction controls are not text
base::String whyNotAName(const char* s, size_t length) {
	bool visible = false, marks = false;
	for(size_t i = 0; i < length;) {
		unsigned c;
		int size = base::decodeUtf8(s + i, length - i, c);
		// C0 and C1 controls are not printable either; as bytes that are no character, the byte is named
		if(!size || c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
			return base::String::format("the byte \\x%02x at column %d is not text", (unsigned char)s[i], (int)i + 1);
		}
		if(isDirectionControl(c)) return base::String::format("the character U+%04X at column %d is not text", c, (int)i + 1);
		if(!isInvisible(c)) {
			marks = marks || isCombiningMark(c);
			visible = visible || !isCombiningMark(c);
		}
		i += size;
	}
	if(!visible) return marks ? "it has no visible character but combining marks" : "it has no visible character";
	return base::String();
}
}

std::vector<base::String>& getTownNames() {
	static std::vector<base::String> names;
	return names;
}

void loadTownNames(const char* path) {
	getTownNames().clear();
	// The file reader names a file that is there but cannot be read, with the reason
	base::File file(path, base::File::READ_ALL, false, base::File::DATA_BYTES);
	if(!file.data()) {
		if(file.missing()) base::print("Warning: No town names in '%s': %s; towns are named \"Town\"\n", base::Name(path), base::Plain(file.reason()));
		return;
	}
	readTownNames(file.data(), (size_t)file.size(), path);
}

void readTownNames(const char* text, size_t size, const char* path) {
	std::vector<base::String>& names = getTownNames();
	names.clear();
	const char* end = text + size;
	// A byte-order mark, as some editors begin a file with, is not part of the first name
	if(size >= 3 && !memcmp(text, "\xef\xbb\xbf", 3)) text += 3;
	bool skipped = false;
	for(int line = 1; text < end; ++line) {
		const char* stop = (const char*)memchr(text, '\n', end - text);
		const char* lineEnd = stop ? stop : end;
		size_t length = lineEnd - text;
		// Files written with CR LF line ends give the same names
		if(length && text[length - 1] == '\r') --length;
		base::String fault = length ? whyNotAName(text, length) : base::String();
		if(!fault.empty()) {
			base::print("Warning: %s line %d is not a name: %s; the line is skipped\n", base::Name(path), line, base::Plain(fault));
			skipped = true;
		}
		else {
			// Lines longer than 511 bytes are read in pieces of up to 511, never cutting a character;
			// each piece is a name as a line is, and one of spaces only is none
			for(size_t at = 0; at < length;) {
				size_t piece = base::cutUtf8(text + at, length - at, MOST_BYTES);
				base::String why = piece < length ? whyNotAName(text + at, piece) : base::String();
				if(why.empty()) names.push_back(base::String(text + at, piece));
				else {
					base::print("Warning: %s line %d, columns %d to %d, is not a name: %s; those columns are skipped\n", base::Name(path), line,
					            (int)at + 1, (int)(at + piece), base::Plain(why));
					skipped = true;
				}
				at += piece;
			}
		}
		text = stop ? stop + 1 : end;
	}
	if(names.empty()) {
		base::print("Warning: No town names in '%s': %s; towns are named \"Town\"\n", base::Name(path), base::Plain(skipped ? "no line is a name" : "the file is empty"));
	}
}

base::String takeTownName() {
	std::vector<base::String>& names = getTownNames();
	if(names.empty()) return base::String("Town");
	size_t index = base::random() % names.size();
	base::String name = names[index];
	names[index] = names.back();
	names.pop_back();
	return name;
}
