#include <base/utf8.h>

namespace base {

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

}
