/*
 * Holds a DDS image as a table of separately allocated mip levels, and reads and writes it as a
 * file. load checks the header and the file length before create allocates, then fills the levels;
 * save builds a header with the same offsets and writes through a FileReplacer. The table runs
 * level by level with the surfaces inside, while the file runs surface by surface with the levels
 * inside. Colour pixels are red first in memory and blue first in saved files. The image owns its
 * buffers: clear frees them and a move hands them over.
 */
#include <base/file.h>
#include <base/print.h>
#include <base/utf8.h>
#include <base/ddsimage.h>
#include <base/filereplacer.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace base {

// Sizes beyond these are refused before anything is allocated
static const int MAX_DDS_SIZE = 32768;

namespace {
// Prefixed: the class's own names would hide them inside its members
enum HeaderFlags : uint32_t {
	HF_CAPS = 0x1, HF_HEIGHT = 0x2, HF_WIDTH = 0x4, HF_PITCH = 0x8, HF_PIXEL_FORMAT = 0x1000, HF_MIP_COUNT = 0x20000,
	HF_LINEAR_SIZE = 0x80000, HF_DEPTH = 0x800000
};
enum PixelFlags : uint32_t { PF_ALPHA_PIXELS = 0x1, PF_FOURCC = 0x4, PF_RGB = 0x40, PF_LUMINANCE = 0x20000 };
enum Caps : uint32_t { CAPS_COMPLEX = 0x8, CAPS_TEXTURE = 0x1000, CAPS_MIPMAP = 0x400000 };
enum Caps2 : uint32_t { CAPS2_CUBE_MAP = 0x200, CAPS2_ALL_FACES = 0xfc00, CAPS2_VOLUME = 0x200000 };

// Offsets of the header fields, counted from the magic
enum Offsets {
	// The header ends at 128: four bytes of magic and a structure of 124, the size that load
	// insists on.
	O_SIZE = 4, O_FLAGS = 8, O_HEIGHT = 12, O_WIDTH = 16, O_PITCH = 20, O_DEPTH = 24, O_MIP_COUNT = 28,
	O_PF_SIZE = 76, O_PF_FLAGS = 80, O_FOURCC = 84, O_BIT_COUNT = 88, O_RED = 92, O_GREEN = 96, O_BLUE = 100,
	O_ALPHA = 104, O_CAPS = 108, O_CAPS2 = 112, HEADER_END = 128
};

// The order must match BC1 to BC5: reading adds the position to BC1 and saving subtracts BC1 to
// get it back.
const char* const fourCCs[] = { "DXT1", "DXT3", "DXT5", "ATI1", "ATI2" };
}

static uint32_t read32(const unsigned char* p) {
	// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters.
	return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

static void write32(unsigned char* p, uint32_t v) {
	for(int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

static void swapRedAndBlue(unsigned char* pixels, size_t size, int bytesPerPixel) {
	// The swap undoes itself, so load and save share it. With four bytes per pixel the alpha byte
	// is stepped over.
	for(size_t i = 0; i + 2 < size; i += bytesPerPixel) {
		unsigned char t = pixels[i];
		pixels[i] = pixels[i + 2];
		pixels[i + 2] = t;
	}
}

DDSImage::DDSImage() : format(NONE), type(FLAT), mipmaps(0), width(0), height(0), depth(0), data(nullptr) {}

// Delegating to the default constructor first gives the assignment an empty image to clear;
// without it clear would read unset fields.
DDSImage::DDSImage(DDSImage&& other) noexcept : DDSImage() {
	*this = static_cast<DDSImage&&>(other);
}

DDSImage& DDSImage::operator=(DDSImage&& other) noexcept {
	if(&other == this) return *this;
	// Must come before the fields are overwritten, since clear works out how many buffers to free
	// from the current type and mipmaps.
	clear();
	format = other.format;
	type = other.type;
	mipmaps = other.mipmaps;
	width = other.width;
	height = other.height;
	depth = other.depth;
	data = other.data;
	other.format = NONE;
	// The buffers now belong to this image. Left in place, the pointer would make both destructors
	// free them.
	other.data = nullptr;
	return *this;
}

DDSImage::~DDSImage() {
	clear();
}

void DDSImage::clear() {
	if(data) {
		// The same count that create allocated. Entries still null, after a create that stopped
		// halfway, are harmless to free.
		int count = surfaces() * (mipmaps + 1);
		for(int i = 0; i < count; ++i) free(data[i]);
		free(data);
	}
	data = nullptr;
	format = NONE;
}

int DDSImage::unitSize(int format) {
	switch(format) {
	// For these formats the enum value is also the number of bytes per pixel, which load and save
	// rely on when they swap colours.
	case R8: case RG8: case RGB8: case RGBA8: return format;
	case BC1: case BC4: return 8;
	case BC2: case BC3: case BC5: return 16;
	// Zero marks a format that cannot be stored; create refuses it.
	default: return 0;
	}
}

size_t DDSImage::levelSize(int format, int w, int h, int d) {
	// Partial blocks count as whole ones: a 5 x 5 BC1 level takes 2 x 2 blocks, 32 bytes. Widening
	// the first factor carries the product beyond int, which 32768 x 32768 RGBA8 needs.
	if(isCompressed(format)) return (size_t)((w + 3) / 4) * (size_t)((h + 3) / 4) * d * unitSize(format);
	return (size_t)w * h * d * unitSize(format);
}

static int levelLimit(int w, int h, int d) {
	// Levels go down to 1 in the largest dimension: 8 x 2 x 1 gives 8, 4, 2, 1, so four.
	int largest = w > h ? w : h;
	if(d > largest) largest = d;
	int levels = 1;
	while(largest >>= 1) ++levels;
	return levels;
}

bool DDSImage::create(Format f, Type t, int w, int h, int d, int mips) {
	clear();
	if(t != VOLUME) d = 1;
	if(!unitSize(f) || w < 1 || h < 1 || d < 1 || w > MAX_DDS_SIZE || h > MAX_DDS_SIZE || d > MAX_DDS_SIZE) return false;
	// mips counts the levels below the base, so it must stay under the full level count: at most 3
	// for a size of 8.
	if(mips < 0 || mips >= levelLimit(w, h, d)) return false;
	// The fields are set before allocating because surfaces() and levelSize(n) work from them, and
	// so does clear when it has to undo a partial allocation.
	format = f;
	type = t;
	width = w;
	height = h;
	depth = d;
	mipmaps = mips;
	int count = surfaces() * (mips + 1);
	// Zeroed, so that clear can tell filled entries from those not reached.
	data = (unsigned char**)calloc(count, sizeof(unsigned char*));
	for(int n = 0; data && n <= mips; ++n) {
		for(int s = 0; s < surfaces(); ++s) {
			data[n * surfaces() + s] = (unsigned char*)calloc(levelSize(n), 1);
			if(!data[n * surfaces() + s]) {
				clear();
				return false;
			}
		}
	}
	if(!data) format = NONE;
	return data != nullptr;
}

// The format of a pixel format block, NONE when we cannot read it
static int readPixelFormat(const unsigned char* head) {
	uint32_t flags = read32(head + O_PF_FLAGS);
	uint32_t bits = read32(head + O_BIT_COUNT);
	// Flags are compared whole, not bit by bit: a FourCC entry with further flags set is not
	// looked up in the table.
	if(flags == PF_FOURCC) {
		for(int i = 0; i < 5; ++i) {
			if(memcmp(head + O_FOURCC, fourCCs[i], 4) == 0) return DDSImage::BC1 + i;
		}
		return DDSImage::NONE;
	}
	if(flags == (PF_RGB | PF_ALPHA_PIXELS) && bits == 32) return DDSImage::RGBA8;
	if(flags == PF_RGB && bits == 32) return DDSImage::RGBA8;
	if(flags == PF_RGB && bits == 24) return DDSImage::RGB8;
	// Luminance with alpha: two channels, as our writer stores RG8
	if(flags == (PF_LUMINANCE | PF_ALPHA_PIXELS) && bits == 16) return DDSImage::RG8;
	if(bits == 8) return DDSImage::R8;
	return DDSImage::NONE;
}

DDSImage DDSImage::load(const char* path, String* reason) {
	DDSImage image;
	// Hands back the local image, which on every failing path is still empty or has been cleared,
	// and passes the cause to a caller that asked for it.
	auto failed = [&](const char* why) {
		if(reason) *reason = why;
		return std::move(image);
	};
	FILE* file = File::openStream(path);
	// The stream's reader has said why, when it was more than that the file is not there
	if(!file) return failed("it cannot be read");
	unsigned char head[HEADER_END];
	size_t got = fread(head, 1, HEADER_END, file);
	// Leaves the stream at the end of the file, so the pixel data needs a seek back to the
	// header's end.
	long fileSize = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
	const char* problem = nullptr;
	// Declared out here because problem may point into it until the end of the checks.
	char detail[128];
	int format = NONE, type = FLAT, levels = 1;
	int w = 0, h = 0, d = 1;
	size_t total = 0;

	// The count is tested first, so that bytes which were not read are not compared.
	if(got < 4 || memcmp(head, "DDS ", 4) != 0) problem = "not a DDS file";
	else if(got < HEADER_END) problem = "truncated header";
	else if(read32(head + O_SIZE) != 124 || read32(head + O_PF_SIZE) != 32) problem = "wrong header size";
	if(!problem) {
		uint32_t caps2 = read32(head + O_CAPS2);
		if(caps2 & CAPS2_CUBE_MAP) type = CUBE_MAP;
		// Volume wins when both bits are set, but only with a depth given; a zero depth leaves the
		// type as it was.
		if((caps2 & CAPS2_VOLUME) && read32(head + O_DEPTH)) type = VOLUME;
		format = readPixelFormat(head);
		// Kept unsigned until the range check: a huge value converted to int earlier could turn
		// negative and pass an upper limit.
		uint32_t width = read32(head + O_WIDTH), height = read32(head + O_HEIGHT);
		uint32_t depth = type == VOLUME ? read32(head + O_DEPTH) : 1;
		uint32_t mipCount = read32(head + O_MIP_COUNT);
		if(!format) {
			const unsigned char* c = head + O_FOURCC;
			// The code comes straight from the file, so it is quoted only when all four bytes can
			// be printed. It has no terminator, hence the limit of four in the format.
			bool printable = c[0] >= 32 && c[0] < 127 && c[1] >= 32 && c[1] < 127 && c[2] >= 32 && c[2] < 127 && c[3] >= 32 && c[3] < 127;
			if(read32(head + O_PF_FLAGS) == PF_FOURCC && printable) snprintf(detail, sizeof detail, "unsupported FourCC '%.4s'", (const char*)c);
			else snprintf(detail, sizeof detail, "unsupported pixel format (flags 0x%x, %u bits)", read32(head + O_PF_FLAGS), read32(head + O_BIT_COUNT));
			problem = detail;
		} else if(!width || !height || width > MAX_DDS_SIZE || height > MAX_DDS_SIZE || depth > MAX_DDS_SIZE) {
			snprintf(detail, sizeof detail, "invalid size %u x %u x %u", width, height, depth);
			problem = detail;
		} else {
			w = (int)width;
			h = (int)height;
			d = (int)depth;
			// The header's count includes the base level, and zero means just that one. A 16 x 16
			// image may state up to 5.
			if(mipCount > (uint32_t)levelLimit(w, h, d)) {
				snprintf(detail, sizeof detail, "%u mip levels for a %d x %d x %d image", mipCount, w, h, d);
				problem = detail;
			}
			levels = mipCount ? (int)mipCount : 1;
		}
	}
	if(!problem) {
		int surfaces = type == CUBE_MAP ? 6 : 1;
		for(int n = 0; n < levels; ++n) total += levelSize(format, halve(w, n), halve(h, n), halve(d, n)) * surfaces;
		// The whole header was read, so a known length is at least 128 and the unsigned
		// subtraction cannot wrap. Checking here keeps a short file with a large stated size from
		// causing a large allocation.
		if(fileSize < 0 || total > (size_t)fileSize - HEADER_END) {
			snprintf(detail, sizeof detail, "truncated: %zu bytes of image data, %ld present", total, fileSize - HEADER_END);
			problem = detail;
		}
	}
	if(problem) {
		// A caller that takes the reason says it, in its own line
		if(!reason) print("Error: DDS %s: %s\n", Name(path), Plain(problem));
		fclose(file);
		return failed(problem);
	}

	// Set ahead of create because the message below already asks for surfaces().
	image.type = type;
	printf("DDS: %d surfaces, %d mipmaps\n", image.surfaces(), levels - 1);
	if(!image.create((Format)format, (Type)type, w, h, d, levels - 1) || fseek(file, HEADER_END, SEEK_SET) != 0) {
		if(!reason) print("Error: DDS %s: out of memory\n", Name(path));
		image.clear();
		fclose(file);
		return failed("out of memory");
	}
	// Blue-first files say so in their masks; images hold red first
	bool blueFirst = (format == RGB8 || format == RGBA8) && read32(head + O_RED) == 0xff0000 && read32(head + O_BLUE) == 0xff;
	// Follows the file's order, every level of one surface before the next surface; level(n, s)
	// finds the place in the table.
	for(int s = 0; s < image.surfaces(); ++s) {
		for(int n = 0; n < levels; ++n) {
			unsigned char* pixels = image.level(n, s);
			size_t size = image.levelSize(n);
			if(fread(pixels, 1, size, file) != size) {
				if(!reason) print("Error: DDS %s: read error\n", Name(path));
				image.clear();
				fclose(file);
				return failed("read error");
			}
			if(blueFirst) swapRedAndBlue(pixels, size, format);
		}
	}
	fclose(file);
	return image;
}

bool DDSImage::save(const char* path) const {
	if(!format || !data || !path) return false;
	// The remaining bytes start as zero, so header fields that are not written below are zero in
	// the file.
	unsigned char head[HEADER_END] = { 'D', 'D', 'S', ' ' };
	bool compressed = isCompressed(format);
	uint32_t flags = compressed ? HF_CAPS | HF_HEIGHT | HF_WIDTH | HF_PIXEL_FORMAT | HF_LINEAR_SIZE : HF_CAPS | HF_HEIGHT | HF_WIDTH | HF_PITCH | HF_PIXEL_FORMAT;
	if(type == VOLUME) flags |= HF_DEPTH;
	if(mipmaps) flags |= HF_MIP_COUNT;
	write32(head + O_SIZE, 124);
	write32(head + O_FLAGS, flags);
	write32(head + O_HEIGHT, height);
	write32(head + O_WIDTH, width);
	// One field with two meanings: the bytes of the whole base level when compressed, else the
	// bytes of one row, such as 768 for 256 RGB8 pixels.
	write32(head + O_PITCH, compressed ? (uint32_t)levelSize(0) : (uint32_t)width * unitSize(format));
	if(type == VOLUME) write32(head + O_DEPTH, depth);
	// The header counts the base level too: three extra levels are written as 4, and none as 0,
	// which load takes as one level.
	write32(head + O_MIP_COUNT, mipmaps ? mipmaps + 1 : 0);
	write32(head + O_PF_SIZE, 32);
	// Colour files are written blue first, the layout that every reader knows, and their masks say so
	static const uint32_t masks[][5] = {
		{ 0, 0, 0, 0, 0 },
		{ PF_LUMINANCE, 0xff, 0, 0, 0 },
		{ PF_LUMINANCE | PF_ALPHA_PIXELS, 0xff, 0, 0, 0xff00 },
		{ PF_RGB, 0xff0000, 0xff00, 0xff, 0 },
		{ PF_RGB | PF_ALPHA_PIXELS, 0xff0000, 0xff00, 0xff, 0xff000000 },
	};
	if(compressed) {
		write32(head + O_PF_FLAGS, PF_FOURCC);
		memcpy(head + O_FOURCC, fourCCs[format - BC1], 4);
	} else {
		// The format is the row number, with an unused first row for NONE, so the table must keep
		// the order of the enum. Column 0 holds the flags and the rest the four masks.
		write32(head + O_PF_FLAGS, masks[format][0]);
		write32(head + O_BIT_COUNT, 8 * unitSize(format));
		for(int i = 0; i < 4; ++i) write32(head + O_RED + 4 * i, masks[format][i + 1]);
	}
	uint32_t caps = CAPS_TEXTURE;
	uint32_t caps2 = 0;
	if(type == CUBE_MAP) {
		caps |= CAPS_COMPLEX;
		caps2 = CAPS2_CUBE_MAP | CAPS2_ALL_FACES;
	} else if(type == VOLUME) {
		caps |= CAPS_COMPLEX;
		caps2 = CAPS2_VOLUME;
	}
	if(mipmaps) caps |= CAPS_COMPLEX | CAPS_MIPMAP;
	write32(head + O_CAPS, caps);
	write32(head + O_CAPS2, caps2);

	bool blueFirst = format == RGB8 || format == RGBA8;
	// Sized for the base level, the largest, so one buffer serves them all.
	unsigned char* swapped = blueFirst ? (unsigned char*)malloc(levelSize(0)) : nullptr;
	if(blueFirst && !swapped) {
		print("Error: DDS %s: out of memory\n", Name(path));
		return false;
	}
	// The old file stays whole until the new one is on the disk
	FileReplacer file(path);
	bool written = file.write(head, HEADER_END);
	for(int s = 0; s < surfaces() && written; ++s) {
		for(int n = 0; n <= mipmaps && written; ++n) {
			const unsigned char* pixels = level(n, s);
			size_t size = levelSize(n);
			if(blueFirst) {
				// Saving leaves the image untouched, so the swap is made on a copy.
				memcpy(swapped, pixels, size);
				swapRedAndBlue(swapped, size, format);
				pixels = swapped;
			}
			written = file.write(pixels, size);
		}
	}
	// Null for formats that need no swap, which free accepts.
	free(swapped);
	if(file.commit()) return true;
	// In place but not lasting is said by the replacer
	if(!file.replaced()) print("Error: DDS %s: cannot be written (%s)\n", Name(path), Plain(file.reason()));
	return false;
}

}
