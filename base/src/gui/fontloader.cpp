/*
 * Builds one size of a font: glyph rectangles for the requested code points and a texture holding
 * their pixels. load sets the target font and calls the build of the concrete loader. That adds a
 * size, creates its empty ranges, fills the glyphs and uploads the texture, in this order, because
 * the later steps write to the current size. System and file fonts share a path that packs drawn
 * glyphs into an atlas, while bitmap fonts find their cells in a finished image.
 */
#include <base/gui/fontloader.h>
#include <base/image.h>
#include <base/print.h>
#include <base/opengl.h>
#include "platform/fontface.h"
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gui {

bool FontLoader::load(Font* font, int size) {
	if(!font) return false;
	m_font = font;
	// Forget the size of an earlier load, so that nothing is written to it before addSize has run.
	m_current = nullptr;
	return build(size);
}

namespace {
// Every code point of a range gets a glyph record and an atlas cell: larger ranges are bad input
const int GLYPH_LIMIT = 65536;
const int ATLAS_LIMIT = 4096;
}

void FontLoader::addRange(int first, int last) {
	if(first < 0 || last < first) {
		printf("Warning: Invalid glyph range %d..%d\n", first, last);
		return;
	}
	// The limit holds for all ranges together: after 95 glyphs, 65441 remain. Testing last first
	// keeps the length from overflowing an int.
	if(last > 0x10ffff || last - first + 1 > GLYPH_LIMIT - getGlyphCount()) {
		printf("Error: Glyph range %d..%d is too large\n", first, last);
		return;
	}
	m_ranges.push_back({ first, last });
}

int FontLoader::getGlyphCount() const {
	int count = 0;
	for(const Range& r : m_ranges) count += r.last - r.first + 1;
	return count;
}

void FontLoader::addSize(int pixelSize, int lineHeight) {
	Font::Size s;
	s.size = pixelSize;
	s.lineHeight = lineHeight;
	m_font->m_sizes.push_back(s);
	// Refer to the element stored in the font, not to the local copy, as the following steps fill
	// it in place.
	m_current = &m_font->m_sizes.back();
}

void FontLoader::createRanges() {
	if(!m_current) return;
	for(const Range& r : m_ranges) {
		Font::GlyphRange range;
		range.first = r.first;
		// Zeroed glyphs have no width, so a code point that never gets a cell measures as nothing.
		range.glyphs.assign(r.last - r.first + 1, Font::Glyph { 0, 0, 0, 0 });
		m_current->ranges.push_back(range);
	}
}

// A cell at x 64 with width 16 in a texture 256 wide spans u from 0.25 to 0.3125.
void FontLoader::setTextureCoordinates(Font::Glyph& g, int width, int height) {
	// As the renderer would: the cell's edges over the texture size, both as floats
	const float tw = width, th = height;
	g.u0 = g.x / tw;
	g.u1 = (g.x + g.w) / tw;
	g.v0 = g.y / th;
	g.v1 = (g.y + g.h) / th;
}

// Fills the first range that holds the code point and returns false if there is none. The range
// test comes before the subtraction because both are unsigned.
bool FontLoader::setGlyph(unsigned codePoint, const Rect& rect) {
	if(!m_current) return false;
	for(Font::GlyphRange& r : m_current->ranges) {
		if(codePoint >= r.first && codePoint - r.first < r.glyphs.size()) {
			Font::Glyph& g = r.glyphs[codePoint - r.first];
			g = Font::Glyph { rect.x, rect.y, rect.width, rect.height };
			// The assignment above dropped the old coordinates. Before the texture exists its size
			// is unknown, and createTexture computes them for all glyphs instead.
			if(m_current->uvWidth > 0) setTextureCoordinates(g, m_current->uvWidth, m_current->uvHeight);
			return true;
		}
	}
	return false;
}

// Needs a current OpenGL context. A size keeps its first texture, so a second call changes
// nothing.
void FontLoader::createTexture(int width, int height, const void* rgba) {
	// Each size gets its own texture so that its glyph rectangles refer to its own pixels
	if(!m_current || m_current->texture) return;
	unsigned texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
	GL_CHECK_ERROR;
	m_current->texture = texture;
	m_current->textureWidth = width;
	m_current->textureHeight = height;
	// Worked out once here rather than for every glyph drawn
	for(Font::GlyphRange& r : m_current->ranges) {
		for(Font::Glyph& g : r.glyphs) setTextureCoordinates(g, width, height);
	}
	m_current->uvWidth = width;
	m_current->uvHeight = height;
	// The font's own texture is the same GL object as that of the first textured size, not a
	// second one to delete.
	if(!m_font->m_texture) {
		m_font->m_texture = texture;
		m_font->m_textureWidth = width;
		m_font->m_textureHeight = height;
	}
}

// ------------------------------------------------------------------------------------------

SystemFont::SystemFont(const char* face) {
	snprintf(m_face, sizeof(m_face), "%s", face ? face : "");
}

// Smallest power of two that holds a square grid of cells: 95 glyphs of size 16 need 10 columns,
// so 160 pixels, which gives 256. It is only an estimate, since real glyphs can be wider or taller
// than the size.
int SystemFont::getAtlasSize(int size, int count) {
	long v = (long)size * (long)std::ceil(std::sqrt((double)count));
	long s = 1;
	while(s < v && s < (1 << 30)) s <<= 1;
	return (int)s;
}

bool SystemFont::build(int size) {
	if(m_ranges.empty()) return false;
	base::FontFace face;
	if(!face.open(m_face, size)) {
		base::print("Error: Font face '%s' could not be opened at size %d\n", base::Name(m_face), size);
		return false;
	}
	return buildFromFace(face, size);
}

// Refuses bad sizes before addSize, so that a failure leaves no unfinished size in the font.
bool FontLoader::buildFromFace(base::FontFace& face, int size) {
	const int lineHeight = face.getHeight();
	int side = SystemFont::getAtlasSize(size, getGlyphCount());
	if(side > ATLAS_LIMIT || lineHeight <= 0) {
		printf("Error: Glyphs of size %d do not fit a font texture\n", size);
		return false;
	}
	addSize(size, lineHeight);
	createRanges();

	struct Placed { unsigned codePoint; int x, y, w; };
	std::vector<Placed> placed;
	for(const Range& r : m_ranges) {
		for(int c = r.first; c <= r.last; ++c) placed.push_back({ (unsigned)c, 0, 0, face.getAdvance(c) });
	}

	// Rows of glyphs at the estimated side; a side too small for the rows is doubled
	for(;;) {
		int x = 0, y = 0;
		for(Placed& p : placed) {
			if(x + p.w > side) {
				x = 0;
				y += lineHeight;
			}
			p.x = x;
			p.y = y;
			x += p.w;
		}
		// The last row needs its whole line height: with side 256 and line height 20, y may be at
		// most 236. After doubling, all glyphs are placed again from the top, as the rows have
		// become longer.
		if(y + lineHeight <= side || side >= ATLAS_LIMIT) break;
		side *= 2;
	}

	std::vector<unsigned char> coverage((size_t)side * side, 0);
	for(const Placed& p : placed) {
		// A glyph without advance has no cell to draw into, but still gets its record below.
		if(p.w > 0) face.draw(p.codePoint, coverage.data(), side, side, p.x, p.y, p.w);
		setGlyph(p.codePoint, Rect(p.x, p.y, p.w, lineHeight));
	}
	std::vector<unsigned char> rgba((size_t)side * side * 4, 255);
	// Colour stays white and the coverage becomes alpha, so the glyph shape lies in the
	// transparency alone.
	for(size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
	createTexture(side, side, rgba.data());
	return true;
}

// ------------------------------------------------------------------------------------------

BitmapFont::BitmapFont(const char* file, const char* characters) : m_characters(nullptr) {
	snprintf(m_file, sizeof(m_file), "%s", file ? file : "");
	if(characters) m_characters = strdup(characters);
}

// The characters were copied with strdup, which allocates with malloc, hence free and not delete.
BitmapFont::~BitmapFont() {
	free(m_characters);
}

bool BitmapFont::build(int size) {
	base::Image image = base::Image::loadPNG(m_file);
	int channels = image.channels();
	if(image.empty() || channels < 1 || channels > 4) {
		base::print("Failed to load bitmap font '%s'\n", base::Name(m_file));
		return false;
	}
	// Glyph cells are found by comparing whole RGBA pixels
	const int w = image.width, h = image.height;
	std::vector<unsigned> pixels((size_t)w * h);
	for(size_t i = 0; i < pixels.size(); ++i) {
		const unsigned char* p = image.pixels + i * channels;
		// One or two channels are grey, repeated into red, green and blue; the second of two and
		// the fourth of four are alpha. Images without alpha become opaque.
		unsigned char r = p[0], g = channels >= 3 ? p[1] : p[0], b = channels >= 3 ? p[2] : p[0];
		unsigned char a = channels == 4 ? p[3] : channels == 2 ? p[1] : 255;
		// Writing single bytes keeps the order red, green, blue, alpha in memory on any machine,
		// as the upload expects.
		unsigned char* out = (unsigned char*)&pixels[i];
		out[0] = r; out[1] = g; out[2] = b; out[3] = a;
	}

	addSize(size, size);
	addRange(32, 126);
	createRanges();

	// The top left pixel defines the separator colour, so the image must have a separator there.
	const unsigned separator = pixels[0];
	auto at = [&](int x, int y) { return pixels[(size_t)y * w + x]; };
	const char* names = m_characters;
	unsigned codePoint = 32;
	bool done = false;
	for(int y = 0; y < h && !done; ++y) {
		for(int x = 0; x < w && !done; ++x) {
			if(at(x, y) == separator) continue;
			// Only a cell's top left corner has separators, or the image border, both to the left
			// and above; the other pixels of a cell are skipped.
			if((x > 0 && at(x - 1, y) != separator) || (y > 0 && at(x, y - 1) != separator)) continue;
			int cw = 0, ch = 0;
			while(x + cw < w && at(x + cw, y) != separator) ++cw;
			while(y + ch < h && at(x, y + ch) != separator) ++ch;
			// Cells take their code points from the given characters in scan order, row by row
			// from the left, and the scan ends with the characters. Without them the cells are
			// numbered upwards from 32.
			if(names && !nextCodePoint(names, codePoint)) {
				done = true;
				break;
			}
			setGlyph(codePoint, Rect(x, y, cw, ch));
			if(!names) ++codePoint;
			// Go to the last column of the cell; the loop's own step then leaves it.
			x += cw - 1;
		}
	}
	createTexture(w, h, pixels.data());
	return true;
}

// ------------------------------------------------------------------------------------------

FreeTypeFont::FreeTypeFont(const char* file) {
	snprintf(m_file, sizeof(m_file), "%s", file ? file : "");
}

bool FreeTypeFont::build(int size) {
	if(m_ranges.empty()) return false;
	base::FontFace face;
	if(!face.openFile(m_file, size)) {
		base::print("Error: Font file '%s' could not be opened at size %d\n", base::Name(m_file), size);
		return false;
	}
	return buildFromFace(face, size);
}

}
