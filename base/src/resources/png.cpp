// PNG reading and writing for base::Image through libpng
#include <base/file.h>
#include <base/print.h>
#include <base/utf8.h>
#include <base/filereplacer.h>
#include <base/image.h>
#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

namespace base {

// Larger images are refused before anything is allocated for them
static const png_uint_32 MAX_PNG_SIZE = 16384;
// Largest ancillary chunk kept in memory, and how many of them
static const png_alloc_size_t MAX_PNG_CHUNK = 8 << 20;
static const png_uint_32 MAX_PNG_CHUNKS = 256;
// Deflate gives at most about 1032 bytes for each byte it was given: pixels a file claims beyond that
// for its size cannot be in it, and no memory is asked for them
static const uint64_t MOST_INFLATED = 1032;

static void pngError(png_structp png, png_const_charp message) {
	print("Error: PNG %s: %s\n", Name((const char*)png_get_error_ptr(png)), Plain(message));
	png_longjmp(png, 1);
}

static void pngWarning(png_structp png, png_const_charp message) {
	print("Warning: PNG %s: %s\n", Name((const char*)png_get_error_ptr(png)), Plain(message));
}

// Everything that must survive a long jump out of libpng lives here, not in locals
struct PNGReadState {
	FILE* file = nullptr;
	png_structp png = nullptr;
	png_infop info = nullptr;
	unsigned char* pixels = nullptr;
	png_bytep* rows = nullptr;
};

static bool decodePNG(PNGReadState& s, const char* path, uint64_t fileSize, Image& out) {
	s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, (void*)path, pngError, pngWarning);
	if(!s.png) return false;
	s.info = png_create_info_struct(s.png);
	if(!s.info) return false;
	if(setjmp(png_jmpbuf(s.png))) return false;

	png_set_user_limits(s.png, MAX_PNG_SIZE, MAX_PNG_SIZE);
	// A chunk's length comes from the file: without these a few bytes can ask for gigabytes (text,
	// profiles, compressed text) or thousands of kept chunks
	png_set_chunk_malloc_max(s.png, MAX_PNG_CHUNK);
	png_set_chunk_cache_max(s.png, MAX_PNG_CHUNKS);
	// Chunks of any length that the image does not need are skipped unread: libpng would otherwise
	// allocate and clear what a text chunk declares before finding the file too short
	static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0";
	png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, unused, 8);
	png_init_io(s.png, s.file);
	png_set_sig_bytes(s.png, 8);
	png_read_info(s.png, s.info);
	// The fewest bytes its pixels inflate to at their own depth, whatever the filters and interlacing
	png_uint_32 storedWidth = png_get_image_width(s.png, s.info), storedHeight = png_get_image_height(s.png, s.info);
	uint64_t stored = (uint64_t)storedWidth * storedHeight * png_get_channels(s.png, s.info) * png_get_bit_depth(s.png, s.info) / 8;
	if(stored > fileSize * MOST_INFLATED) {
		print("Error: PNG %s: %u x %u pixels cannot be held in its %llu bytes\n", Name(path), storedWidth, storedHeight, (unsigned long long)fileSize);
		return false;
	}

	// Whatever the file holds, the image gets 8-bit channels
	int depth = png_get_bit_depth(s.png, s.info);
	int colourType = png_get_color_type(s.png, s.info);
	if(colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
	if(colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
	if(png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
	if(depth == 16) png_set_strip_16(s.png);
	png_set_packing(s.png);
	png_set_interlace_handling(s.png);
	png_read_update_info(s.png, s.info);

	png_uint_32 width, height;
	int bitDepth, interlace;
	png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
	int channels;
	switch(colourType) {
	case PNG_COLOR_TYPE_GRAY: channels = 1; break;
	case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
	case PNG_COLOR_TYPE_RGB: channels = 3; break;
	case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
	default: return false;
	}
	size_t stride = (size_t)width * channels;
	if(bitDepth != 8 || png_get_rowbytes(s.png, s.info) != stride) {
		print("Error: PNG %s: unsupported pixel layout\n", Name(path));
		return false;
	}

	s.pixels = (unsigned char*)malloc(stride * height);
	s.rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
	if(!s.pixels || !s.rows) {
		print("Error: PNG %s: out of memory for %u x %u pixels\n", Name(path), width, height);
		return false;
	}
	for(png_uint_32 r = 0; r < height; ++r) s.rows[r] = s.pixels + r * stride;
	png_read_image(s.png, s.rows);
	png_read_end(s.png, nullptr);

	out.pixels = s.pixels;
	out.width = (int)width;
	out.height = (int)height;
	out.bitsPerPixel = channels * 8;
	s.pixels = nullptr;
	return true;
}

Image Image::loadPNG(const char* path) {
	Image image;
	if(!path) return image;
	PNGReadState s;
	// A missing file is silent; one that exists but cannot be read says why
	s.file = File::openStream(path);
	if(!s.file) return image;
	unsigned char signature[8];
	if(fread(signature, 1, 8, s.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
		printf("Invalid PNG image\n");
		fclose(s.file);
		return image;
	}
	struct stat info;
	uint64_t fileSize = fstat(fileno(s.file), &info) == 0 ? (uint64_t)info.st_size : 0;
	if(!decodePNG(s, path, fileSize, image)) image = Image();
	png_destroy_read_struct(s.png ? &s.png : nullptr, s.info ? &s.info : nullptr, nullptr);
	free(s.rows);
	free(s.pixels);
	fclose(s.file);
	return image;
}

struct PNGWriteState {
	FileReplacer* file = nullptr;
	png_structp png = nullptr;
	png_infop info = nullptr;
	png_bytep* rows = nullptr;
};

// A failed write ends the encoding; the file keeps the reason for the caller to say
static void pngWrite(png_structp png, png_bytep data, png_size_t size) {
	if(!((FileReplacer*)png_get_io_ptr(png))->write(data, size)) png_longjmp(png, 1);
}

// The file is flushed to the disk as a whole when it is committed
static void pngFlush(png_structp) {}

static bool encodePNG(PNGWriteState& s, const char* path, const Image& image) {
	s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, (void*)path, pngError, pngWarning);
	if(!s.png) return false;
	s.info = png_create_info_struct(s.png);
	if(!s.info) return false;
	if(setjmp(png_jmpbuf(s.png))) return false;

	static const int colourTypes[] = { PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA };
	int channels = image.bitsPerPixel / 8;
	if(channels < 1 || channels > 4 || image.width < 0 || image.height < 0) return false;
	png_set_IHDR(s.png, s.info, image.width, image.height, 8, colourTypes[channels - 1],
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

	size_t stride = (size_t)image.width * channels;
	s.rows = (png_bytep*)malloc(sizeof(png_bytep) * image.height);
	if(!s.rows) return false;
	for(int r = 0; r < image.height; ++r) s.rows[r] = image.pixels + r * stride;
	png_set_rows(s.png, s.info, s.rows);
	png_set_write_fn(s.png, s.file, pngWrite, pngFlush);
	png_write_png(s.png, s.info, PNG_TRANSFORM_IDENTITY, nullptr);
	return true;
}

int Image::savePNG(const char* path) const {
	if(empty()) return -2;
	if(!path) return -1;
	// The old file stays whole until the new one is on the disk
	FileReplacer file(path);
	PNGWriteState s;
	s.file = &file;
	bool encoded = !file.failed() && encodePNG(s, path, *this);
	png_destroy_write_struct(s.png ? &s.png : nullptr, s.info ? &s.info : nullptr);
	free(s.rows);
	if(encoded && file.commit()) return 0;
	// What libpng refused it has said itself, and in place but not lasting the replacer
	if(file.failed() && !file.replaced()) print("Error: PNG %s: cannot be written (%s)\n", Name(path), Plain(file.reason()));
	return -1;
}

}
