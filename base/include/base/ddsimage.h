#pragma once

#include <cstddef>

namespace base {

class String;

/// The surfaces of a DDS file: one surface or six cube faces, each with its chain of mip levels.
class DDSImage {
public:
	/// The same numbers as the texture formats
	enum Format { NONE, R8, RG8, RGB8, RGBA8, BC1, BC2, BC3, BC4, BC5 };
	enum Type { FLAT, CUBE_MAP, VOLUME };

	DDSImage();
	DDSImage(DDSImage&& other) noexcept;
	DDSImage& operator=(DDSImage&& other) noexcept;
	DDSImage(const DDSImage&) = delete;
	DDSImage& operator=(const DDSImage&) = delete;
	~DDSImage();

	/// Format NONE when the file is missing, malformed or of an unsupported pixel format, which is
	/// said, unless reason is given: it then receives why in a few words ("truncated header") for the
	/// caller to say
	static DDSImage load(const char* path, String* reason = nullptr);
	bool save(const char* path) const;
	/// Flips every level of every surface vertically. Block-compressed levels taller than one block
	/// row whose height is not a multiple of 4 cannot be flipped in place: the image is left unchanged
	/// and the result is false.
	bool flip();
	/// Decodes BC1..BC5 into RGB8, RGBA8, RGBA8, R8 and RG8; other formats are left alone.
	void decompress();

	/// Makes an image with zeroed level buffers; false (and an empty image) for bad sizes.
	bool create(Format format, Type type, int width, int height, int depth, int mipmaps);

	int surfaces() const { return type == CUBE_MAP ? 6 : 1; }
	int levelWidth(int level) const { return halve(width, level); }
	int levelHeight(int level) const { return halve(height, level); }
	int levelDepth(int level) const { return halve(depth, level); }
	size_t levelSize(int level) const { return levelSize(format, levelWidth(level), levelHeight(level), levelDepth(level)); }
	unsigned char* level(int level, int surface = 0) const { return data[level * surfaces() + surface]; }

	static bool isCompressed(int format) { return format >= BC1 && format <= BC5; }
	/// Bytes per 4x4 block of a compressed format, bytes per pixel otherwise
	static int unitSize(int format);
	static size_t levelSize(int format, int width, int height, int depth);
	static int halve(int size, int level) {
		size >>= level;
		return size > 0 ? size : 1;
	}

	/// The uncompressed format that a block format decodes to (the format itself otherwise)
	static int decodedFormat(int format);
	/// Decodes one block-compressed level into tightly packed pixels of decodedFormat(format).
	static void decodeLevel(int format, const unsigned char* blocks, int width, int height, int depth, unsigned char* pixels);

	int format;
	int type;
	int mipmaps;
	int width;
	int height;
	int depth;
	/// One buffer per level and surface, at level * surfaces() + surface
	unsigned char** data;

private:
	void clear();
};

}
