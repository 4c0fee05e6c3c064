// UTF-8 for the engine's readers and writers: one character decoded and checked, and where a text
// may be cut short without splitting a character.
#include <base/utf8.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

namespace {
/// Bytes in the sequence a lead byte starts; 0 for a byte that starts none
int sequenceLength(unsigned char lead) {
	if(lead < 0x80) return 1;
	if(lead >= 0xc2 && lead <= 0xdf) return 2;
	if(lead >= 0xe0 && lead <= 0xef) return 3;
	if(lead >= 0xf0 && lead <= 0xf4) return 4;
	return 0;
}
}

int decodeUtf8(const char* text, size_t length, unsigned& codePoint) {
	if(!length) return 0;
	const unsigned char* s = (const unsigned char*)text;
	unsigned lead = s[0];
	if(lead < 0x80) {
		codePoint = lead;
		return 1;
	}
	int extra;
	unsigned least, code;
	// 0xc0 and 0xc1 could only start overlong forms, and 0xf5 and up code points past U+10FFFF
	if(lead >= 0xc2 && lead <= 0xdf) { extra = 1; least = 0x80; code = lead & 0x1f; }
	else if(lead >= 0xe0 && lead <= 0xef) { extra = 2; least = 0x800; code = lead & 0x0f; }
	else if(lead >= 0xf0 && lead <= 0xf4) { extra = 3; least = 0x10000; code = lead & 0x07; }
	else return 0;
	if(length <= (size_t)extra) return 0;
	for(int i = 1; i <= extra; ++i) {
		if((s[i] & 0xc0) != 0x80) return 0;
		code = code << 6 | (s[i] & 0x3f);
	}
	if(code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
	codePoint = code;
	return 1 + extra;
}

size_t cutUtf8(const char* text, size_t length, size_t most) {
	const unsigned char* s = (const unsigned char*)text;
	size_t end = most < length ? most : length;
	// A character that the cut would split starts at most 3 bytes before it, at the first byte back
	// that is no continuation byte
	for(size_t start = end; start > 0 && end - start < 3;) {
		if((s[--start] & 0xc0) == 0x80) continue;
		unsigned codePoint;
		if(int size = decodeUtf8(text + start, length - start, codePoint)) return start + (size_t)size > end ? start : end;
		// No character: left out only when it is the start of one the end of the text cut short
		size_t needs = (size_t)sequenceLength(s[start]);
		if(needs <= 1 || start + needs <= length) return end;
		for(size_t i = start + 1; i < length; ++i) {
			if((s[i] & 0xc0) != 0x80) return end;
		}
		return start;
	}
	return end;
}

size_t escapeCharacter(const char*& s, const char* end, bool (*shown)(unsigned codePoint, const void* context), const void* context, char* out) {
	unsigned codePoint;
	int length = decodeUtf8(s, (size_t)(end - s), codePoint);
	if(!length) return (size_t)snprintf(out, 5, "\\x%02x", (unsigned char)*s++);
	const char* at = s;
	s += length;
	if(codePoint == '\\') {
		out[0] = out[1] = '\\';
		return 2;
	}
	if(!shown(codePoint, context)) return (size_t)snprintf(out, 11, "\\u{%x}", codePoint);
	memcpy(out, at, (size_t)length);
	return (size_t)length;
}

String escapeText(const char* text, bool (*shown)(unsigned codePoint, const void* context), const void* context) {
	if(!text) return String();
	size_t size = strlen(text);
	const char* end = text + size;
	// Measured first: an escape is up to 10 bytes ("\u{10ffff}") for one, and a long name is not to
	// ask for ten times its size. Without memory the text is empty
	size_t length = 0;
	char piece[11];
	for(const char* s = text; *s;) length += escapeCharacter(s, end, shown, context, piece);
	char* out = (char*)malloc(length + 1);
	if(!out) return String();
	char* o = out;
	for(const char* s = text; *s;) o += escapeCharacter(s, end, shown, context, o);
	*o = 0;
	String result(out);
	free(out);
	return result;
}

String printableName(const char* name) {
	return escapeText(name, [](unsigned c, const void*) { return !isControlCharacter(c); });
}

}
