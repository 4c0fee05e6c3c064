/*
 * Turns characters into grey coverage with FreeType. Either opener starts the library, gets a face
 * from a Fontconfig match or from a font file held in memory, and ends in setSize, which fixes the
 * pixel size and the line metrics. After that getAdvance and draw load one character at a time
 * into the face's single glyph slot, each load replacing the one before.
 */
#include "platform/fontface.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <cstring>

namespace base {

FontFace::FontFace() {}

FontFace::~FontFace() {
	// The face goes before its library, and both before the bytes in m_file, which are freed only
	// after this body.
	if(m_face) FT_Done_Face(m_face);
	if(m_library) FT_Done_FreeType(m_library);
}

bool FontFace::open(const char* name, int pixelSize) {
	if(pixelSize <= 0 || m_face) return false;
	if(FT_Init_FreeType(&m_library)) return false;

	// Like any system font request, a face that is not installed falls back to a similar one
	FcPattern* pattern = FcNameParse((const FcChar8*)(name ? name : ""));
	if(!pattern) return false;
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcPatternDestroy(pattern);
	if(!match) return false;
	FcChar8* file = nullptr;
	int index = 0;
	bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
	FcPatternGetInteger(match, FC_INDEX, 0, &index);
	// The path belongs to the match, which therefore has to outlive this call.
	if(found && FT_New_Face(m_library, (const char*)file, index, &m_face)) m_face = nullptr;
	FcPatternDestroy(match);
	if(!m_face) return false;
	return setSize(pixelSize);
}

bool FontFace::openFile(const char* path, int pixelSize) {
	if(pixelSize <= 0 || m_face || !path) return false;
	if(FT_Init_FreeType(&m_library)) return false;
	// Read through File, which refuses a named pipe without waiting on it, and a file past the bound
	// of fonts before reading it
	m_file = File(path, File::READ_ALL, false, File::FONT_BYTES);
	if(!m_file.data() || FT_New_Memory_Face(m_library, (const FT_Byte*)m_file.data(), (FT_Long)m_file.size(), 0, &m_face)) {
		m_face = nullptr;
		return false;
	}
	return setSize(pixelSize);
}

bool FontFace::setSize(int pixelSize) {
	if(FT_Set_Pixel_Sizes(m_face, 0, pixelSize)) return false;
	const FT_Size_Metrics& metrics = m_face->size->metrics;
	// Metrics are in 64ths of a pixel, and adding 63 rounds up: an ascender of 705 gives 12. The
	// descender is negative below the baseline, hence the sign change.
	m_ascent = (int)((metrics.ascender + 63) >> 6);
	m_height = m_ascent + (int)((-metrics.descender + 63) >> 6);
	return true;
}

int FontFace::getAdvance(unsigned codePoint) {
	if(!m_face || !FT_Get_Char_Index(m_face, codePoint)) return 0;
	if(FT_Load_Char(m_face, codePoint, FT_LOAD_DEFAULT)) return 0;
	return (int)((m_face->glyph->advance.x + 32) >> 6);
}

void FontFace::draw(unsigned codePoint, unsigned char* buffer, int width, int height, int x, int y, int cellWidth) {
	if(!m_face || FT_Load_Char(m_face, codePoint, FT_LOAD_RENDER)) return;
	FT_GlyphSlot slot = m_face->glyph;
	const FT_Bitmap& bitmap = slot->bitmap;
	if(bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
	int left = x + slot->bitmap_left;
	// bitmap_top counts up from the baseline, m_ascent below y: with y 10, ascent 12 and
	// bitmap_top 9, the first row is 13.
	int top = y + m_ascent - slot->bitmap_top;
	int right = x + cellWidth < width ? x + cellWidth : width;
	int bottom = y + m_height < height ? y + m_height : height;
	for(int row = 0; row < (int)bitmap.rows; ++row) {
		int py = top + row;
		if(py < y || py < 0 || py >= bottom) continue;
		const unsigned char* src = bitmap.buffer + row * bitmap.pitch;
		for(int col = 0; col < (int)bitmap.width; ++col) {
			int px = left + col;
			if(px < x || px < 0 || px >= right) continue;
			int v = buffer[py * width + px] + src[col];
			buffer[py * width + px] = (unsigned char)(v > 255 ? 255 : v);
		}
	}
}

}
