#pragma once

#include <cstddef>

namespace base {

/// An owned buffer of 8-bit channels: rows from the top down, each width * channels bytes, no padding.
/// Channel order as in the file: grey; grey, alpha; R, G, B; R, G, B, A.
class Image {
public:
	Image();
	/// A width x height image of the given channels, copied from source or filled with 0xFF.
	/// Sizes that are not positive, or too large to allocate, give an empty image.
	Image(int width, int height, int channels, const void* source = nullptr);
	Image(const Image& other);
	Image(Image&& other) noexcept;
	Image& operator=(const Image& other);
	Image& operator=(Image&& other) noexcept;
	~Image();

	/// An empty image when the file is missing or not a PNG file that decodes cleanly.
	static Image loadPNG(const char* path);
	/// 0 on success, -1 when the file cannot be written or encoding fails, -2 for an empty image.
	int savePNG(const char* path) const;

	bool empty() const { return !pixels || !width || !height || !bitsPerPixel; }
	int channels() const { return bitsPerPixel / 8; }
	size_t size() const { return (size_t)width * (size_t)height * (size_t)(bitsPerPixel / 8); }

	unsigned char* pixels;
	int width;
	int height;
	int bitsPerPixel;

private:
	void copyFrom(const Image& other);
	void clear();
};

}
