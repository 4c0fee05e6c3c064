#pragma once

#include <base/point.h>
#include <base/string.h>
#include <vector>

namespace gui {

/// Reads one UTF-8 code point and advances the text. False at the terminator or at a sequence
/// cut short by it. Stray bytes read as code point 0.
bool nextCodePoint(const char*& text, unsigned& codePoint);
/// The same, with ASCII read in place
inline bool nextCharacter(const char*& text, unsigned& codePoint) {
	const unsigned char c = (unsigned char)*text;
	if(c - 1u < 0x7fu) {
		codePoint = c;
		++text;
		return true;
	}
	return nextCodePoint(text, codePoint);
}

/// A rasterised font: for each built pixel size a line height and glyph rectangles in an RGBA
/// texture whose alpha is the coverage. A glyph's width is also its advance.
class Font {
	public:
	struct Glyph {
		int x, y, w, h;		// w = 0: missing
		// Texture coordinates of the cell, for a size whose uvWidth and uvHeight are set
		float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
	};
	struct GlyphRange {
		unsigned first;
		std::vector<Glyph> glyphs;
	};
	struct Size {
		int size;			// pixel size the glyphs were rasterised at
		int lineHeight;
		std::vector<GlyphRange> ranges;
		// The texture holding this size's glyphs
		unsigned texture = 0;
		int textureWidth = 0;
		int textureHeight = 0;
		// The texture size the glyphs' texture coordinates were worked out for; 0 when they were not
		int uvWidth = 0;
		int uvHeight = 0;
	};

	Font();
	/// A system face at one size, code points 32 to 126
	Font(const char* face, int size);
	/// Deletes the sizes' textures
	~Font();
	Font(const Font&) = delete;
	Font& operator=(const Font&) = delete;

	/// The nearest built size, null when none lies within 9999
	const Size* findSize(int size) const;
	int getNearestSize(int size) const;
	int getLineHeight(int size) const;
	/// The glyph of a code point; an all-zero record when the size holds none
	static const Glyph& getGlyph(const Size* size, unsigned codePoint);
	Point getGlyphSize(unsigned codePoint, int size) const;
	/// Width of the widest line and the height of all lines; length -1 measures everything,
	/// otherwise at most length code points
	Point getTextSize(const char* text, int size, int length = -1) const;

	/// The text as this font draws it at that size without two texts ever looking alike: each
	/// character the size has a glyph for stays; every other character is written as "\u{hex}", each
	/// byte that is no part of valid UTF-8 as "\xNN", and a backslash as "\\". A font without sizes
	/// keeps printable ASCII
	base::String getPrintable(const char* text, int size) const;

	unsigned getTexture() const { return m_texture; }
	int getTextureWidth() const { return m_textureWidth; }
	int getTextureHeight() const { return m_textureHeight; }
	int getSizeCount() const { return (int)m_sizes.size(); }
	const Size& getSizeEntry(int index) const { return m_sizes[index]; }

	private:
	friend class FontLoader;
	std::vector<Size> m_sizes;
	unsigned m_texture = 0;
	int m_textureWidth = 0;
	int m_textureHeight = 0;
};

}
