/*
 * Checks fonts from decoding UTF-8 to glyph cells in a texture. A loader is given code point
 * ranges, then its load call builds one size and adds it to a Font, so ranges must be added before
 * loading. Text is then measured from the nearest loaded size, scaled to the size asked for. The
 * first group uses made-up metrics and needs no texture. The FontGL tests need the GL context of
 * their fixture, as they rasterise a system face or scan an image and read back textures.
 */
#include "printed.h"
#include <base/gui/font.h>
#include <base/gui/fontloader.h>
#include <base/image.h>
#include "glfixture.h"
#include "tempdirectory.h"
#include <string>
#include <gtest/gtest.h>
#include <algorithm>

using gui::Font;

namespace {
// Fixed metrics without a texture: glyph width = code point - 60 ('A' = 5), height 19
class MetricFont : public gui::FontLoader {
	public:
	MetricFont(int lineHeight = 19) : m_lineHeight(lineHeight) {}
	protected:
	bool build(int size) override {
		addSize(size, m_lineHeight);
		createRanges();
		// Ranges include both ends, hence c <= r.last. Code points up to 60, such as the space,
		// get width 3 because subtracting 60 would leave nothing or less.
		for(const Range& r : m_ranges)
			for(int c = r.first; c <= r.last; ++c) setGlyph(c, Rect(0, 0, c > 60 ? c - 60 : 3, m_lineHeight));
		return true;
	}
	int m_lineHeight;
};

// Adds one size to the font, so calling it again with another size gives a font with several. The
// ASSERT only leaves this helper; a failed load marks the test failed but does not stop it.
void build(Font& font, int size, int first = 32, int last = 255) {
	MetricFont loader;
	loader.addRange(first, last);
	ASSERT_TRUE(loader.load(&font, size));
}
}

TEST(FontText, DecodesUTF8) {
	struct { const char* text; std::vector<unsigned> codes; } cases[] = {
		{ "A", { 65 } },
		{ "\xc3\xa9", { 0xe9 } },
		{ "\xe2\x82\xac", { 0x20ac } },
		{ "\xf0\x9f\x98\x80", { 0x1f600 } },
		{ "\x80Z", { 0, 'Z' } },			// a stray continuation byte is code point 0
		{ "\xffZ", { 0, 'Z' } },
		{ "a\xe2\x82", { 'a' } },			// cut short by the terminator: the text ends
	};
	// The end of the text is told by the return value, not by cp: a bad byte also yields 0, and
	// decoding goes on with the byte after it. For a good sequence, c3 a9 gives 3 << 6 | 0x29 =
	// 0xe9.
	for(auto& c : cases) {
		std::vector<unsigned> got;
		const char* s = c.text;
		unsigned cp;
		while(gui::nextCodePoint(s, cp)) got.push_back(cp);
		EXPECT_EQ(got, c.codes) << c.text;
	}
}

TEST(FontText, PrintableTextKeepsWhatTheFontDrawsAndEscapesTheRest) {
	// ASCII and Latin-1 letters drawn, the no-break space (160) left out
	Font font;
	MetricFont loader;
	loader.addRange(32, 126);
	loader.addRange(161, 255);
	ASSERT_TRUE(loader.load(&font, 14));
	struct { const char* text; const char* shown; } cases[] = {
		{ "fire.pt", "fire.pt" },
		{ "caf\xc3\xa9.txt", "caf\xc3\xa9.txt" },			// drawn through the font
		{ "cafe\xcc\x81.txt", "cafe\\u{301}.txt" },			// a combining accent the font lacks
		{ "\xe8\x88\xb9.pt", "\\u{8239}.pt" },
		{ "caf\xe9.txt", "caf\\xe9.txt" },					// Latin-1 bytes are no UTF-8
		{ "a\xc2\xa0" "b", "a\\u{a0}b" },
		{ "a\tb\nc\x7f", "a\\u{9}b\\u{a}c\\u{7f}" },
		{ "a\\xe9", "a\\\\xe9" },							// a written escape stays told apart
		{ "\xc0\xaf", "\\xc0\\xaf" },						// overlong "/"
		{ "\xed\xa0\x80", "\\xed\\xa0\\x80" },				// a surrogate
		{ "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80" },		// past U+10FFFF
		{ "x\xe2\x82", "x\\xe2\\x82" },						// cut short by the end
		{ "\xf0\x9f\x98\x80", "\\u{1f600}" },
		{ "", "" },
	};
	for(const auto& c : cases) EXPECT_STREQ(font.getPrintable(c.text, 14).str(), c.shown) << c.text;
	EXPECT_STREQ(font.getPrintable(nullptr, 14).str(), "");
	// Without sizes only printable ASCII stays
	Font none;
	// The é kept above is escaped here, as this font has no size that could draw it; the space and
	// '~' (126) stay.
	EXPECT_STREQ(none.getPrintable("caf\xc3\xa9 ~", 14).str(), "caf\\u{e9} ~");
}

// Only size 16 is loaded, so 24 scales by 1.5. Scaling the whole text at once would give 15 for
// "AA"; truncating per glyph gives 14. The line height is cut the same way, 28.5 to 28.
TEST(FontText, ScaledMeasureTruncatesAfterEachGlyph) {
	Font font;
	build(font, 16);
	EXPECT_EQ(font.getTextSize("AA", 32), Point(20, 38));		// twice the width, int(2 x 19)
	EXPECT_EQ(font.getTextSize("AA", 24), Point(14, 28));		// 7.5 -> 7, 14.5 -> 14
	EXPECT_EQ(font.getGlyphSize('A', 24), Point(7, 28));
	EXPECT_EQ(font.getLineHeight(24), 28);
	EXPECT_EQ(font.getTextSize("AA", 16), Point(10, 19));
}

TEST(FontText, LinesLengthsAndEmptyTexts) {
	Font font;
	build(font, 16);
	// The length counts code points, and -1 takes the whole text. The width is that of the widest
	// line. A length of 0 on a text with characters still measures one line of height 19, whereas
	// an empty or null text has no height, and a lone line break counts as two lines.
	struct { const char* text; int length; Point size; } cases[] = {
		{ "A\nBC", -1, Point(6 + 7, 38) },		// second line is wider
		{ "ABC\nA", -1, Point(5 + 6 + 7, 38) },
		{ "\n", -1, Point(0, 38) },
		{ "", -1, Point(0, 0) },
		{ "AB", 0, Point(0, 19) },
		{ "AB", 1, Point(5, 19) },
		{ "\xc3\xa9" "A", 1, Point(0xe9 - 60, 19) },	// one code point of two bytes
	};
	for(auto& c : cases) EXPECT_EQ(font.getTextSize(c.text, 16, c.length), c.size) << c.text;
	EXPECT_EQ(font.getTextSize(nullptr, 16), Point(0, 0));
}

TEST(FontText, NearestSizePrefersTheFirstOfEquals) {
	Font font;
	// A font with no sizes answers 0 and measures everything as empty instead of failing.
	EXPECT_EQ(font.getNearestSize(12), 0);
	EXPECT_EQ(font.getTextSize("A", 12), Point(0, 0));
	build(font, 10);
	build(font, 20);
	// 15 is 5 away from both 10 and 20, so the size loaded first wins.
	EXPECT_EQ(font.getNearestSize(15), 10);
	EXPECT_EQ(font.getNearestSize(16), 20);
	// A size is only found while it is less than 9999 away from a loaded one: 9998 above 20 still
	// matches, 9999 does not. Requests past that, such as 20000, measure as zero.
	EXPECT_EQ(font.findSize(20 + 9999), nullptr);
	EXPECT_NE(font.findSize(20 + 9998), nullptr);
	EXPECT_EQ(font.getTextSize("A", 20000), Point(0, 0));
	EXPECT_EQ(font.getGlyphSize('A', 20000), Point(0, 0));
}

TEST(FontText, RangesOutOfOrderHideLaterOnes) {
	Font font;
	MetricFont loader;
	loader.addRange(160, 255);
	loader.addRange(32, 126);
	// The count covers both ranges, 160..255 and 32..126, even though the lookups below cannot
	// reach the second.
	EXPECT_EQ(loader.getGlyphCount(), 96 + 95);
	loader.load(&font, 16);
	const Font::Size* s = font.findSize(16);
	// 'A' was loaded but comes back with no width, because the lookup expects ranges in ascending
	// order. Code points without a glyph and a null size also give a zero-width glyph, so callers
	// need no check of their own.
	EXPECT_EQ(Font::getGlyph(s, 65).w, 0);
	EXPECT_EQ(Font::getGlyph(s, 200).w, 140);
	EXPECT_EQ(Font::getGlyph(s, 300).w, 0);
	EXPECT_EQ(Font::getGlyph(nullptr, 65).w, 0);
}

TEST(FontText, InvalidRangesAreIgnored) {
	MetricFont loader;
	// Capturing has to start before the ranges are added, since addRange prints the warnings
	// itself.
	captureOutput();
	loader.addRange(50, 40);
	loader.addRange(-5, 10);
	EXPECT_EQ(capturedOutput(), "Warning: Invalid glyph range 50..40\nWarning: Invalid glyph range -5..10\n");
	EXPECT_EQ(loader.getGlyphCount(), 0);
}

TEST(FontText, AtlasSizeIsAPowerOfTwo) {
	// 64 cells of 16 pixels fill 128 x 128 exactly, so the side need not grow. 95 of them need
	// 24320 texels, more than the 16384 of that square, so the side doubles to 256.
	struct { int size, count, side; } cases[] = { { 16, 95, 256 }, { 16, 64, 128 }, { 10, 1, 16 }, { 8, 4, 16 }, { 12, 95, 128 } };
	for(auto& c : cases) EXPECT_EQ(gui::SystemFont::getAtlasSize(c.size, c.count), c.side) << c.size << " " << c.count;
}

TEST(FontText, FontFilesAreNotSupported) {
	Font font;
	gui::FreeTypeFont loader("font.ttf");
	loader.addRange(32, 126);
	// A range is set, so the failure does not come from an empty request; the font must gain no
	// size from it.
	EXPECT_FALSE(loader.load(&font, 16));
	EXPECT_EQ(font.getSizeCount(), 0);
}

// ------------------------------------------------------------------------------------------

class FontGL : public GLTest {
	protected:
	// The alpha of every texel of a font texture
	std::vector<unsigned char> alphaOf(unsigned texture, int w, int h) {
		std::vector<unsigned char> rgba((size_t)w * h * 4);
		glBindTexture(GL_TEXTURE_2D, texture);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		// GL writes the whole texture level whatever the buffer holds, so w and h must be the
		// texture's real size or the write runs past the end of rgba.
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
		std::vector<unsigned char> a((size_t)w * h);
		for(size_t i = 0; i < a.size(); ++i) a[i] = rgba[i * 4 + 3];
		return a;
	}
	// Sums the alpha over one glyph's cell; w is the texture's width, used as the row stride. A
	// fully opaque texel adds 255, so 255 * 10 means the ink of ten solid texels.
	static int coverage(const std::vector<unsigned char>& alpha, int w, const Font::Glyph& g) {
		int sum = 0;
		for(int y = g.y; y < g.y + g.h; ++y) for(int x = g.x; x < g.x + g.w; ++x) sum += alpha[y * w + x];
		return sum;
	}
};

TEST_F(FontGL, SystemFaceRasterisesGlyphsIntoItsAtlas) {
	Font font("DejaVu Sans", 16);
	// Stops here on failure, because the pointer from findSize is dereferenced right after.
	ASSERT_EQ(font.getSizeCount(), 1);
	const Font::Size* s = font.findSize(16);
	EXPECT_GE(s->lineHeight, 16);
	EXPECT_LE(s->lineHeight, 24);
	ASSERT_NE(font.getTexture(), 0u);
	EXPECT_EQ(font.getTextureWidth(), 256);
	EXPECT_EQ(font.getTextureHeight(), 256);

	const Font::Glyph& m = Font::getGlyph(s, 'M');
	const Font::Glyph& i = Font::getGlyph(s, 'i');
	EXPECT_GT(m.w, i.w);
	EXPECT_GT(Font::getGlyph(s, ' ').w, 0);
	EXPECT_EQ(m.h, s->lineHeight);

	// Cells lie inside the texture and do not overlap; inked glyphs have coverage, a space none
	std::vector<Rect> cells;
	for(unsigned c = 32; c <= 126; ++c) {
		const Font::Glyph& g = Font::getGlyph(s, c);
		ASSERT_GT(g.w, 0) << c;
		EXPECT_LE(g.x + g.w, 256);
		EXPECT_LE(g.y + g.h, 256);
		Rect r(g.x, g.y, g.w, g.h);
		// Right and bottom edges are exclusive, so cells that merely touch do not count as
		// overlapping.
		for(const Rect& o : cells) EXPECT_FALSE(r.x < o.right() && o.x < r.right() && r.y < o.bottom() && o.y < r.bottom()) << c;
		cells.push_back(r);
	}
	std::vector<unsigned char> alpha = alphaOf(font.getTexture(), 256, 256);
	EXPECT_GT(coverage(alpha, 256, m), 255 * 10);
	EXPECT_EQ(coverage(alpha, 256, Font::getGlyph(s, ' ')), 0);
	Point size = font.getTextSize("Mi", 16);
	EXPECT_EQ(size, Point(m.w + i.w, s->lineHeight));
}

TEST_F(FontGL, SystemFaceServesCodePointsBeyondASCII) {
	Font font;
	gui::SystemFont loader("DejaVu Sans");
	loader.addRange(0xe9, 0xe9);
	// Ranges of a single code point, added in ascending order so that the lookup finds both.
	loader.addRange(0x20ac, 0x20ac);
	ASSERT_TRUE(loader.load(&font, 14));
	EXPECT_GT(font.getGlyphSize(0xe9, 14).x, 0);
	EXPECT_GT(font.getTextSize("\xe2\x82\xac", 14).x, 0);
}

TEST_F(FontGL, SystemFaceWithoutRangesFails) {
	Font font;
	gui::SystemFont loader("DejaVu Sans");
	EXPECT_FALSE(loader.load(&font, 14));
	EXPECT_EQ(font.getSizeCount(), 0);
}

TEST_F(FontGL, EverySizeHasItsOwnTexture) {
	Font font;
	for(int size : { 12, 24 }) {
		gui::SystemFont loader("DejaVu Sans");
		loader.addRange(32, 126);
		ASSERT_TRUE(loader.load(&font, size));
	}
	const Font::Size* small = font.findSize(12);
	const Font::Size* large = font.findSize(24);
	// Without a size, getTexture answers for the size loaded first.
	EXPECT_EQ(font.getTexture(), small->texture);
	EXPECT_NE(small->texture, large->texture);
	EXPECT_NE(large->texture, 0u);
	// The large glyph's cell has ink in its own texture
	std::vector<unsigned char> alpha = alphaOf(large->texture, large->textureWidth, large->textureHeight);
	EXPECT_GT(coverage(alpha, large->textureWidth, Font::getGlyph(large, 'W')), 255 * 20);
}

TEST_F(FontGL, GlyphsKnowTheirTextureCoordinates) {
	// Worked out once at build time as the renderer would for each glyph drawn
	Font font("DejaVu Sans", 16);
	const Font::Size* s = font.findSize(16);
	ASSERT_NE(s->texture, 0u);
	EXPECT_EQ(s->uvWidth, s->textureWidth);
	EXPECT_EQ(s->uvHeight, s->textureHeight);
	// Held as floats so the divisions below are not integer ones. The atlas side is 256 at this
	// size, a power of two, so the quotients are exact and can be compared for equality: x = 64
	// gives 0.25.
	const float tw = s->textureWidth, th = s->textureHeight;
	for(unsigned c : { 'A', 'g', '~' }) {
		const Font::Glyph& g = Font::getGlyph(s, c);
		EXPECT_EQ(g.u0, g.x / tw) << c;
		EXPECT_EQ(g.u1, (g.x + g.w) / tw) << c;
		EXPECT_EQ(g.v0, g.y / th) << c;
		EXPECT_EQ(g.v1, (g.y + g.h) / th) << c;
	}
}

TEST_F(FontGL, DeletedFontsReleaseTheirTextures) {
	// Roots load and delete fonts with every GUI file; textures left behind pile up in the driver
	Font* font = new Font();
	for(int size : { 12, 24 }) {
		gui::SystemFont loader("DejaVu Sans");
		loader.addRange(32, 126);
		ASSERT_TRUE(loader.load(font, size));
	}
	// The names are copied out first, as the sizes holding them go with the font.
	const unsigned textures[2] = { font->findSize(12)->texture, font->findSize(24)->texture };
	for(unsigned t : textures) EXPECT_TRUE(glIsTexture(t));
	delete font;
	for(unsigned t : textures) EXPECT_FALSE(glIsTexture(t));
}

class BitmapFontTest : public FontGL {
	protected:
	// Must stay declared before dir, whose initialiser reads temp.path; members are initialised in
	// order of declaration.
	TempDirectory temp;
	std::string dir = temp.path;
	// A strip of cells separated by one-pixel lines of the top-left colour: two rows of cells
	std::string writeStrip() {
		const int w = 12, h = 11;
		base::Image image(w, h, 4);
		unsigned* p = (unsigned*)image.pixels;
		for(int i = 0; i < w * h; ++i) p[i] = 0xff00ff00;
		auto cell = [&](int x, int y, int cw, int ch) {
			for(int j = y; j < y + ch; ++j) for(int i = x; i < x + cw; ++i) p[j * w + i] = 0x80ffffff;
		};
		cell(1, 1, 3, 5);
		cell(5, 1, 2, 5);
		cell(8, 1, 4, 5);		// touches the right edge
		// Its rows 7 to 10 reach the bottom of the 11-pixel image, so no separator line closes
		// this cell below.
		cell(1, 7, 5, 4);
		std::string path = dir + "/strip.png";
		EXPECT_EQ(image.savePNG(path.c_str()), 0);
		return path;
	}
};

TEST_F(BitmapFontTest, CellsBecomeGlyphsInReadingOrder) {
	std::string path = writeStrip();
	Font font;
	// Without a character string the cells are numbered from 32, so the four cells become 32 to 35
	// and 36 has none.
	gui::BitmapFont loader(path.c_str(), nullptr);
	ASSERT_TRUE(loader.load(&font, 8));
	const Font::Size* s = font.findSize(8);
	// The line height is the size passed to load, not the cells' own height of 5 or 4.
	EXPECT_EQ(s->lineHeight, 8);
	struct { unsigned c; int x, y, w, h; } cases[] = {
		{ 32, 1, 1, 3, 5 }, { 33, 5, 1, 2, 5 }, { 34, 8, 1, 4, 5 }, { 35, 1, 7, 5, 4 }, { 36, 0, 0, 0, 0 },
	};
	for(auto& c : cases) {
		const Font::Glyph& g = Font::getGlyph(s, c.c);
		EXPECT_EQ(Rect(g.x, g.y, g.w, g.h), Rect(c.x, c.y, c.w, c.h)) << c.c;
	}
	EXPECT_EQ(font.getTextureWidth(), 12);
	EXPECT_EQ(font.getTextureHeight(), 11);
	// '!' is 33, the second cell, 2 pixels wide; doubled from size 8 to 16 that is 4 each, 8 for
	// both.
	EXPECT_EQ(font.getTextSize("!!", 16), Point(8, 16));	// drawn at twice the font's size
}

TEST_F(BitmapFontTest, CharacterStringNamesCellsAndEndsTheScan) {
	std::string path = writeStrip();
	Font font;
	// Two characters name the first two cells; the other two cells of the strip get no glyph, and
	// the space is no longer the first.
	gui::BitmapFont loader(path.c_str(), "ab");
	ASSERT_TRUE(loader.load(&font, 8));
	const Font::Size* s = font.findSize(8);
	EXPECT_EQ(Font::getGlyph(s, 'a').w, 3);
	EXPECT_EQ(Font::getGlyph(s, 'b').w, 2);
	EXPECT_EQ(Font::getGlyph(s, ' ').w, 0);
	EXPECT_EQ(Font::getGlyph(s, 'c').w, 0);
}

TEST_F(BitmapFontTest, GreyImagesAreReadAsRGBA) {
	base::Image grey(7, 4, 1);
	for(int i = 0; i < 28; ++i) grey.pixels[i] = 0;
	// Two cells, two pixels and one pixel wide, in rows 1 to 3. Their greys differ from each
	// other, but both differ from the corner's 0, which is what sets a cell apart from the
	// separators.
	for(int y = 1; y < 4; ++y) {
		grey.pixels[y * 7 + 1] = grey.pixels[y * 7 + 2] = 200;
		grey.pixels[y * 7 + 4] = 90;
	}
	std::string path = dir + "/grey.png";
	ASSERT_EQ(grey.savePNG(path.c_str()), 0);
	Font font;
	gui::BitmapFont loader(path.c_str(), nullptr);
	ASSERT_TRUE(loader.load(&font, 3));
	const Font::Size* s = font.findSize(3);
	EXPECT_EQ(Font::getGlyph(s, 32).w, 2);
	EXPECT_EQ(Font::getGlyph(s, 33).w, 1);
	EXPECT_EQ(Font::getGlyph(s, 33).h, 3);
}

TEST_F(BitmapFontTest, MissingImageFails) {
	Font font;
	std::string path = dir + "/none.png";
	gui::BitmapFont loader(path.c_str(), nullptr);
	captureOutput();
	EXPECT_FALSE(loader.load(&font, 8));
	// Searches for the message instead of comparing the whole output, so other text printed around
	// it does not matter.
	EXPECT_NE(capturedOutput().find("Failed to load bitmap font '" + path + "'\n"), std::string::npos);
}
