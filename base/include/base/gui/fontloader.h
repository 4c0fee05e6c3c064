#pragma once

#include <base/gui/font.h>
#include <base/rect.h>
#include <vector>

namespace base { class FontFace; }

namespace gui {

/// Rasterises glyphs into a font for one pixel size. A loader lives for one build.
class FontLoader {
	public:
	virtual ~FontLoader() {}
	/// Builds one size of the font
	bool load(Font* font, int size);
	/// Inclusive range of code points; add ranges in ascending order
	void addRange(int first, int last);
	int getGlyphCount() const;

	protected:
	virtual bool build(int size) = 0;

	/// Appends a size entry to the target font and makes it current
	void addSize(int pixelSize, int lineHeight);
	/// One range of empty glyphs per configured range in the current size
	void createRanges();
	bool setGlyph(unsigned codePoint, const Rect& rect);
	static void setTextureCoordinates(Font::Glyph& glyph, int width, int height);
	/// Creates the texture of the current size from RGBA bytes; the first one is also the font's
	void createTexture(int width, int height, const void* rgba);
	/// Rows of the configured ranges' glyphs drawn from an open face into one texture
	bool buildFromFace(base::FontFace& face, int size);

	struct Range {
		int first, last;
	};
	std::vector<Range> m_ranges;
	Font::Size* m_current = nullptr;
	Font* m_font = nullptr;
};

/// Glyphs of an installed font face
class SystemFont : public FontLoader {
	public:
	explicit SystemFont(const char* face);
	/// Side of a square atlas for count glyphs of a size: a power of two
	static int getAtlasSize(int size, int count);

	protected:
	bool build(int size) override;
	char m_face[32];
};

/// Glyphs cut from an image strip: cells of any colour but the top-left pixel's
class BitmapFont : public FontLoader {
	public:
	/// characters names the glyphs in image order; null means 32, 33, ...
	BitmapFont(const char* file, const char* characters);
	~BitmapFont() override;

	protected:
	bool build(int size) override;
	char m_file[127];
	char* m_characters;
};

/// Glyphs of a font file
class FreeTypeFont : public FontLoader {
	public:
	explicit FreeTypeFont(const char* file);

	protected:
	bool build(int size) override;
	char m_file[128];
};

}
