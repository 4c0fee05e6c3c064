/*
 * Holds an uncompressed image in one malloc'd block that it owns, rows packed without padding.
 * Copies allocate their own block through copyFrom, moves take the pointer and null the source's,
 * and clear frees it.
 */
#include <base/image.h>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace base {

Image::Image() : pixels(nullptr), width(0), height(0), bitsPerPixel(0) {}

Image::Image(int w, int h, int channels, const void* source) : Image() {
	// Bad arguments leave the empty image of the delegated constructor.
	if(w <= 0 || h <= 0 || channels <= 0 || channels > 4) return;
	size_t bytes = (size_t)w * (size_t)h * (size_t)channels;
	pixels = (unsigned char*)malloc(bytes);
	if(!pixels) return;
	if(source) memcpy(pixels, source, bytes);
	else memset(pixels, 0xff, bytes);
	width = w;
	height = h;
	bitsPerPixel = channels * 8;
}

Image::Image(const Image& other) : Image() {
	copyFrom(other);
}

Image::Image(Image&& other) noexcept
    : pixels(other.pixels), width(other.width), height(other.height), bitsPerPixel(other.bitsPerPixel) {
	other.pixels = nullptr;
}

Image& Image::operator=(const Image& other) {
	if(&other != this) {
		clear();
		copyFrom(other);
	}
	return *this;
}

Image& Image::operator=(Image&& other) noexcept {
	if(&other != this) {
		clear();
		pixels = other.pixels;
		width = other.width;
		height = other.height;
		bitsPerPixel = other.bitsPerPixel;
		other.pixels = nullptr;
	}
	return *this;
}

Image::~Image() {
	clear();
}

void Image::clear() {
	free(pixels);
	pixels = nullptr;
	width = height = bitsPerPixel = 0;
}

// Overwrites the pointer without freeing it, so the image must be empty on entry; assignment calls
// clear first.
void Image::copyFrom(const Image& other) {
	width = other.width;
	height = other.height;
	bitsPerPixel = other.bitsPerPixel;
	if(!other.pixels) return;
	size_t bytes = other.size();
	pixels = (unsigned char*)malloc(bytes ? bytes : 1);
	if(pixels) memcpy(pixels, other.pixels, bytes);
}

}
