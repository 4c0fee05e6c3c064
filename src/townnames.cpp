#include "townnames.h"
#include <base/file.h>
#include <base/random.h>
#include <cstdio>
#include <cstring>

namespace {

const size_t MOST_BYTES = 511;

/// The offset of the first byte of a line that is not part of a printable character in UTF-8, or
/// length when there is none: control bytes, stray and missing continuation bytes, overlong forms,
/// surrogates and code points past U+10FFFF are not text
size_t firstNonText(const unsigned char* s, size_t length) {
	for(size_t i = 0; i < length;) {
		unsigned c = s[i];
		if(c < 0x80) {
			if(c < 0x20 || c == 0x7f) return i;
			++i;
			continue;
		}
		size_t extra = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
		if(!extra) return i;
		unsigned code = c & (0x3f >> extra);
		for(size_t k = 1; k <= extra; ++k) {
			if(i + k >= length || (s[i + k] & 0xc0) != 0x80) return i;
			code = code << 6 | (s[i + k] & 0x3f);
		}
		static const unsigned smallest[4] = { 0, 0x80, 0x800, 0x10000 };
		// C1 controls are not printable either
		if(code < smallest[extra] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff || code < 0xa0) return i;
		i += 1 + extra;
	}
	return length;
}

}

std::vector<base::String>& getTownNames() {
	static std::vector<base::String> names;
	return names;
}

void loadTownNames(const char* path) {
	getTownNames().clear();
	// The file reader names a file that is there but cannot be read, with the reason
	base::File file(path, base::File::READ_ALL, false);
	if(!file.data()) {
		if(file.missing()) printf("Warning: No town names in '%s': %s; towns are named \"Town\"\n", path, file.reason());
		return;
	}
	readTownNames(file.data(), (size_t)file.size(), path);
}

void readTownNames(const char* text, size_t size, const char* path) {
	std::vector<base::String>& names = getTownNames();
	names.clear();
	const char* end = text + size;
	bool skipped = false;
	for(int line = 1; text < end; ++line) {
		const char* stop = (const char*)memchr(text, '\n', end - text);
		const char* lineEnd = stop ? stop : end;
		size_t length = lineEnd - text;
		// Files written with CR LF line ends give the same names
		if(length && text[length - 1] == '\r') --length;
		size_t bad = firstNonText((const unsigned char*)text, length);
		if(bad < length) {
			printf("Warning: %s line %d is not a name: the byte \\x%02x at column %d is not text; the line is skipped\n", path, line,
			       (unsigned char)text[bad], (int)bad + 1);
			skipped = true;
		}
		else {
			// Lines longer than 511 bytes are read in pieces of up to 511, each a name, never cutting a character
			while(length > MOST_BYTES) {
				size_t piece = MOST_BYTES;
				while(piece > 0 && ((unsigned char)text[piece] & 0xc0) == 0x80) --piece;
				names.push_back(base::String(text, piece));
				text += piece;
				length -= piece;
			}
			if(length) names.push_back(base::String(text, length));
		}
		text = stop ? stop + 1 : end;
	}
	if(names.empty()) {
		printf("Warning: No town names in '%s': %s; towns are named \"Town\"\n", path, skipped ? "no line is a name" : "the file is empty");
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
