/*
 * Picks glyphs and measures text for a font that holds several pixel sizes. A query takes the
 * stored size nearest to the requested one and scales its metrics by requested over stored size.
 * Text is decoded as UTF-8, and each code point is searched in the size's ranges, which must be in
 * ascending order for the search to reach them. The textures belong to the sizes and go with the
 * font.
 */
#include <base/gui/font.h>
#include <base/gui/fontloader.h>
#include <base/opengl.h>
#include <base/utf8.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui {

// The lead byte gives the count of following bytes, and each of those adds six bits: c3 a9 becomes
// 3 << 6 | 0x29 = 0xe9. A byte that cannot lead a sequence yields code point 0 and is stepped over
// alone, so decoding always advances.
bool nextCodePoint(const char*& text, unsigned& codePoint) {
	const unsigned char* s = (const unsigned char*)text;
	unsigned lead = s[0];
	if(!lead) return false;
	int extra;
	if(lead < 0x80) { codePoint = lead; extra = 0; }
	else if(lead >= 0xc0 && lead <= 0xdf) { codePoint = lead & 0x1f; extra = 1; }
	else if(lead >= 0xe0 && lead <= 0xef) { codePoint = lead & 0x0f; extra = 2; }
	else if(lead >= 0xf0 && lead <= 0xf7) { codePoint = lead & 0x07; extra = 3; }
	else { codePoint = 0; extra = 0; }
	for(int i = 1; i <= extra; ++i) {
		// The text ends inside a sequence: stop on the terminator, so that the next call returns
		// false instead of reading past it.
		if(!s[i]) {
			text = (const char*)(s + i);
			return false;
		}
		codePoint = codePoint << 6 | (s[i] & 0x3f);
	}
	text = (const char*)(s + 1 + extra);
	return true;
}

Font::Font() {}

Font::Font(const char* face, int size) {
	SystemFont loader(face);
	loader.addRange(32, 126);
	loader.load(this, size);
}

Font::~Font() {
	// The font's own texture is that of its first size
	for(const Size& s : m_sizes) {
		if(s.texture) glDeleteTextures(1, &s.texture);
	}
}

const Font::Size* Font::findSize(int size) const {
	const Size* best = nullptr;
	int distance = 9999;
	for(const Size& s : m_sizes) {
		int d = abs(size - s.size);
		// The strict comparison lets the size added first win a tie: 14 asked of 12 and 16 gives
		// whichever was loaded earlier.
		if(d < distance) {
			distance = d;
			best = &s;
		}
	}
	return best;
}

int Font::getNearestSize(int size) const {
	const Size* s = findSize(size);
	return s ? s->size : 0;
}

int Font::getLineHeight(int size) const {
	const Size* s = findSize(size);
	if(!s || s->size <= 0) return 0;
	return (int)((float)size * s->lineHeight / s->size);
}

const Font::Glyph& Font::getGlyph(const Size* size, unsigned codePoint) {
	static const Glyph empty = { 0, 0, 0, 0 };
	if(!size) return empty;
	for(const GlyphRange& r : size->ranges) {
		// Stopping here relies on ascending ranges; it also keeps the subtraction below from
		// wrapping.
		if(r.first > codePoint) break;
		if(codePoint - r.first < r.glyphs.size()) return r.glyphs[codePoint - r.first];
	}
	return empty;
}

Point Font::getGlyphSize(unsigned codePoint, int size) const {
	const Size* s = findSize(size);
	if(!s || s->size <= 0) return Point();
	float k = (float)size / s->size;
	const Glyph& g = getGlyph(s, codePoint);
	return Point((int)(k * g.w), (int)(g.h * k));
}

Point Font::getTextSize(const char* text, int size, int length) const {
	if(!text || !text[0]) return Point();
	const Size* s = findSize(size);
	if(!s || s->size <= 0) return Point();
	float k = (float)size / s->size;
	int height = (int)(s->lineHeight * k);
	if(length == 0) return Point(0, height);
	int widest = 0, width = 0;
	unsigned c;
	const GlyphRange* common = s->ranges.empty() ? nullptr : &s->ranges[0];
	for(int n = 0; (length < 0 || n < length) && nextCharacter(text, c); ++n) {
		if(c == '\n') {
			height = (int)(s->lineHeight * k + height);
			if(width > widest) widest = width;
			width = 0;
		}
		else {
			// A code point below the first one wraps to a huge unsigned number, so one comparison
			// tests both ends of the common range.
			const Glyph& g = common && c - common->first < common->glyphs.size() ? common->glyphs[c - common->first] : getGlyph(s, c);
			// The sum is cut to whole pixels after every glyph: two glyphs of width 5 at scale 1.5
			// give 7, then 14, not 15.
			width = (int)(g.w * k + width);
		}
	}
	return Point(width > widest ? width : widest, height);
}

base::String Font::getPrintable(const char* text, int size) const {
	struct Shown { const Font* font; const Size* entry; } shown = { this, findSize(size) };
	return base::escapeText(text, [](unsigned c, const void* context) {
		const Shown& s = *(const Shown*)context;
		return c >= ' ' && (s.entry ? s.font->getGlyph(s.entry, c).w > 0 : c < 0x7f);
	}, &shown);
}

}
