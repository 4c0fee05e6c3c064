#pragma once

#include <base/file.h>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace base {

/// An installed font face found by name and rasterised at one pixel size (em height).
class FontFace {
	public:
	FontFace();
	~FontFace();
	/// False when no face can be found or opened at that size
	bool open(const char* name, int pixelSize);
	/// A font file by path; one that is not a regular file is refused with a line naming it
	bool openFile(const char* path, int pixelSize);
	int getAscent() const { return m_ascent; }
	/// Ascent plus descent
	int getHeight() const { return m_height; }
	/// Whole-pixel advance; 0 for characters the face lacks
	int getAdvance(unsigned codePoint);
	/// Adds the glyph's coverage into an 8-bit buffer with the cell's top-left at (x, y),
	/// clipped to the cell (cellWidth x height) and to the buffer
	void draw(unsigned codePoint, unsigned char* buffer, int width, int height, int x, int y, int cellWidth);

	private:
	bool setSize(int pixelSize);
	FT_LibraryRec_* m_library = nullptr;
	FT_FaceRec_* m_face = nullptr;
	/// The whole font file, which a face opened from it reads for as long as it lives
	File m_file;
	int m_ascent = 0;
	int m_height = 0;
};

}
