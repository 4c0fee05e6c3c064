// Software decoding and vertical flipping of BC1..BC5 blocks
#include <base/ddsimage.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace base {

// The four colours of a colour block as R, G, B, A bytes in memory order (little-endian words)
static inline void colourPalette(const unsigned char* b, bool threeColourMode, uint32_t palette[4]) {
	// Each endpoint packs red in the top five bits, green in six and blue in the low five.
	// Multiplying before dividing stretches each to 0..255, rounding down: five-bit 31 gives 255
	// and 16 gives 131.
	unsigned c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
	unsigned r0 = (c0 >> 11) * 255 / 31, g0 = ((c0 >> 5) & 63) * 255 / 63, b0 = (c0 & 31) * 255 / 31;
	unsigned r1 = (c1 >> 11) * 255 / 31, g1 = ((c1 >> 5) & 63) * 255 / 63, b1 = (c1 & 31) * 255 / 31;
	palette[0] = r0 | g0 << 8 | b0 << 16 | 0xff000000u;
	palette[1] = r1 | g1 << 8 | b1 << 16 | 0xff000000u;
	// The order of the endpoints is itself a flag: c0 > c1 selects two interpolated colours,
	// anything else selects one midpoint plus an empty entry. BC2 and BC3 pass false and so get
	// four colours whatever the order. With r0 = 255 and r1 = 0 the two steps are 170 and 85.
	if(c0 > c1 || !threeColourMode) {
		palette[2] = (2 * r0 + r1) / 3 | (2 * g0 + g1) / 3 << 8 | (2 * b0 + b1) / 3 << 16 | 0xff000000u;
		palette[3] = (r0 + 2 * r1) / 3 | (g0 + 2 * g1) / 3 << 8 | (b0 + 2 * b1) / 3 << 16 | 0xff000000u;
	} else {
		palette[2] = (r0 + r1) / 2 | (g0 + g1) / 2 << 8 | (b0 + b1) / 2 << 16 | 0xff000000u;
		palette[3] = 0;	// transparent black
	}
}

static inline uint32_t colourIndices(const unsigned char* b) {
	// Two bits per pixel, the top left pixel in the lowest bits, so each byte is one row. The last
	// byte is widened first because shifting it by 24 as an int could reach the sign bit.
	return b[4] | b[5] << 8 | b[6] << 16 | (uint32_t)b[7] << 24;
}

// The eight values of an interpolated channel (BC3 alpha, BC4, either half of BC5) and its 3-bit indices
static inline uint64_t channelPalette(const unsigned char* b, unsigned char values[8]) {
	unsigned a = b[0], c = b[1];
	values[0] = (unsigned char)a;
	values[1] = (unsigned char)c;
	// As with colours, the order of the endpoints picks the ramp. For a = 210, c = 0 entries 2 to
	// 7 are 180, 150, 120, 90, 60, 30. For a = 0, c = 100 entries 2 to 5 are 20, 40, 60, 80, and
	// the last two are fixed at 0 and 255.
	if(a > c) {
		for(int i = 1; i < 7; ++i) values[i + 1] = (unsigned char)(((7 - i) * a + i * c) / 7);
	} else {
		for(int i = 1; i < 5; ++i) values[i + 1] = (unsigned char)(((5 - i) * a + i * c) / 5);
		values[6] = 0;
		values[7] = 255;
	}
	uint64_t indices = 0;
	// Sixteen 3-bit indices fill these 48 bits. The cast must come before the shift, which goes up
	// to 40 and would not fit a 32-bit value.
	for(int i = 0; i < 6; ++i) indices |= (uint64_t)b[2 + i] << (8 * i);
	return indices;
}

// Decodes one block into 4 x 4 pixels of the target format, rows `stride` bytes apart
template<int FORMAT>
static inline void decodeBlock(const unsigned char* b, unsigned char* out, size_t stride) {
	uint32_t palette[4];
	unsigned char values[8], values2[8];
	// FORMAT is a template argument, so the case is a constant in each instantiation and not a
	// choice made for each block.
	switch(FORMAT) {
	case DDSImage::BC1: {
		colourPalette(b, true, palette);
		uint32_t indices = colourIndices(b);
		for(int y = 0; y < 4; ++y, out += stride) {
			// Pixels take their index from the low end, so the shift must run exactly once per
			// pixel, in row order. Only R, G and B are copied: the empty palette entry comes out
			// as black, since RGB8 has no room for its alpha.
			for(int x = 0; x < 4; ++x, indices >>= 2) memcpy(out + 3 * x, &palette[indices & 3], 3);
		}
		break;
	}
	case DDSImage::BC2: {
		// The first eight bytes hold alpha and the colour block follows them.
		colourPalette(b + 8, false, palette);
		uint32_t indices = colourIndices(b + 8);
		uint64_t alpha;
		memcpy(&alpha, b, 8);
		for(int y = 0; y < 4; ++y, out += stride) {
			for(int x = 0; x < 4; ++x, indices >>= 2, alpha >>= 4) {
				// The palette's opaque alpha is masked off before the block's own goes in. Four
				// bits widen to eight by multiplying with 17, so 15 becomes 255 and 8 becomes 136.
				uint32_t pixel = (palette[indices & 3] & 0xffffff) | (uint32_t)((alpha & 15) * 17) << 24;
				memcpy(out + 4 * x, &pixel, 4);
			}
		}
		break;
	}
	case DDSImage::BC3: {
		uint64_t alphaIndices = channelPalette(b, values);
		colourPalette(b + 8, false, palette);
		uint32_t indices = colourIndices(b + 8);
		for(int y = 0; y < 4; ++y, out += stride) {
			for(int x = 0; x < 4; ++x, indices >>= 2, alphaIndices >>= 3) {
				uint32_t pixel = (palette[indices & 3] & 0xffffff) | (uint32_t)values[alphaIndices & 7] << 24;
				memcpy(out + 4 * x, &pixel, 4);
			}
		}
		break;
	}
	case DDSImage::BC4: {
		uint64_t indices = channelPalette(b, values);
		for(int y = 0; y < 4; ++y, out += stride) {
			for(int x = 0; x < 4; ++x, indices >>= 3) out[x] = values[indices & 7];
		}
		break;
	}
	case DDSImage::BC5: {
		// Each half is a complete channel block with its own endpoints, so the two halves may use
		// different ramps.
		uint64_t red = channelPalette(b, values);
		uint64_t green = channelPalette(b + 8, values2);
		for(int y = 0; y < 4; ++y, out += stride) {
			for(int x = 0; x < 4; ++x, red >>= 3, green >>= 3) {
				out[2 * x] = values[red & 7];
				out[2 * x + 1] = values2[green & 7];
			}
		}
		break;
	}
	}
}

int DDSImage::decodedFormat(int format) {
	switch(format) {
	case BC1: return RGB8;
	case BC2: case BC3: return RGBA8;
	case BC4: return R8;
	case BC5: return RG8;
	// Uncompressed formats come back unchanged.
	default: return format;
	}
}

// Blocks are read one after another: left to right, top to bottom, then the next slice. The output
// rows are packed without padding. A 6 x 6 level consumes 2 x 2 blocks per slice, and the pointer
// moves on for partial blocks too.
template<int FORMAT>
static void decodeBlocks(const unsigned char* blocks, int width, int height, int depth, unsigned char* pixels) {
	const int channels = FORMAT == DDSImage::BC1 ? 3 : FORMAT == DDSImage::BC4 ? 1 : FORMAT == DDSImage::BC5 ? 2 : 4;
	const int blockSize = FORMAT == DDSImage::BC1 || FORMAT == DDSImage::BC4 ? 8 : 16;
	// Room for sixteen pixels of the widest output, four bytes each.
	unsigned char edge[16 * 4];
	size_t rowBytes = (size_t)width * channels;
	for(int z = 0; z < depth; ++z) {
		unsigned char* slice = pixels + rowBytes * height * z;
		for(int by = 0; by < height; by += 4) {
			for(int bx = 0; bx < width; bx += 4, blocks += blockSize) {
				unsigned char* target = slice + by * rowBytes + (size_t)bx * channels;
				// A block wholly inside the level is decoded in place. Any other would write past
				// the row end or the last row, so it goes through the edge buffer.
				if(bx + 4 <= width && by + 4 <= height) {
					decodeBlock<FORMAT>(blocks, target, rowBytes);
					continue;
				}
				// Edge blocks hold pixels beyond the level: copy only what lies inside
				decodeBlock<FORMAT>(blocks, edge, 4 * channels);
				// For width 6 the second block starts at 4 and keeps 2 columns.
				int w = width - bx < 4 ? width - bx : 4;
				int h = height - by < 4 ? height - by : 4;
				for(int y = 0; y < h; ++y) memcpy(target + y * rowBytes, edge + y * 4 * channels, (size_t)w * channels);
			}
		}
	}
}

void DDSImage::decodeLevel(int format, const unsigned char* blocks, int width, int height, int depth, unsigned char* pixels) {
	switch(format) {
	case BC1: decodeBlocks<BC1>(blocks, width, height, depth, pixels); break;
	case BC2: decodeBlocks<BC2>(blocks, width, height, depth, pixels); break;
	case BC3: decodeBlocks<BC3>(blocks, width, height, depth, pixels); break;
	case BC4: decodeBlocks<BC4>(blocks, width, height, depth, pixels); break;
	case BC5: decodeBlocks<BC5>(blocks, width, height, depth, pixels); break;
	}
}

void DDSImage::decompress() {
	if(!isCompressed(format) || !data) return;
	int target = decodedFormat(format);
	for(int n = 0; n <= mipmaps; ++n) {
		for(int s = 0; s < surfaces(); ++s) {
			// A reference into the level table, so that assigning to it below replaces the stored
			// pointer.
			unsigned char*& buffer = data[n * surfaces() + s];
			unsigned char* pixels = (unsigned char*)malloc(levelSize(target, levelWidth(n), levelHeight(n), levelDepth(n)));
			if(!pixels) continue;
			// Decoding reads the old buffer, which can only be freed afterwards.
			decodeLevel(format, buffer, levelWidth(n), levelHeight(n), levelDepth(n), pixels);
			free(buffer);
			buffer = pixels;
		}
	}
	// Changed last, because every decodeLevel call above still needs the compressed format.
	format = target;
}

// Reverses the first `rows` pixel rows of one block
static void flipColourRows(unsigned char* b, int rows) {
	// Bytes 4 to 7 hold one row of indices each and the endpoints stay put. Three rows swap bytes
	// 4 and 6; a single row changes nothing.
	for(int i = 0; i < rows / 2; ++i) {
		unsigned char t = b[4 + i];
		b[4 + i] = b[4 + rows - 1 - i];
		b[4 + rows - 1 - i] = t;
	}
}

static void flipExplicitAlphaRows(unsigned char* b, int rows) {
	for(int i = 0; i < rows / 2; ++i) {
		// A row is four 4-bit alphas, hence two bytes that move together.
		for(int k = 0; k < 2; ++k) {
			unsigned char t = b[2 * i + k];
			b[2 * i + k] = b[2 * (rows - 1 - i) + k];
			b[2 * (rows - 1 - i) + k] = t;
		}
	}
}

static void flipChannelRows(unsigned char* b, int rows) {
	uint64_t bits = 0;
	for(int i = 0; i < 6; ++i) bits |= (uint64_t)b[2 + i] << (8 * i);
	uint64_t flipped = bits;
	for(int r = 0; r < rows; ++r) {
		// A row is 12 bits and does not end on a byte border, so rows move inside a 64-bit word.
		// Reading from bits while writing to flipped keeps the sources intact. With four rows, row
		// 0 takes bits 36 to 47; rows at or beyond `rows` keep their old bits.
		uint64_t row = (bits >> (12 * (rows - 1 - r))) & 0xfff;
		flipped = (flipped & ~((uint64_t)0xfff << (12 * r))) | row << (12 * r);
	}
	for(int i = 0; i < 6; ++i) b[2 + i] = (unsigned char)(flipped >> (8 * i));
}

static void flipBlock(int format, unsigned char* b, int rows) {
	switch(format) {
	case DDSImage::BC1: flipColourRows(b, rows); break;
	case DDSImage::BC2: flipExplicitAlphaRows(b, rows); flipColourRows(b + 8, rows); break;
	case DDSImage::BC3: flipChannelRows(b, rows); flipColourRows(b + 8, rows); break;
	case DDSImage::BC4: flipChannelRows(b, rows); break;
	case DDSImage::BC5: flipChannelRows(b, rows); flipChannelRows(b + 8, rows); break;
	}
}

// Exchanges rows (pixel rows or block rows) top to bottom in every slice, through a scratch row
static void exchangeRows(unsigned char* pixels, size_t rowBytes, int rows, int slices, unsigned char* scratch) {
	for(int z = 0; z < slices; ++z) {
		unsigned char* slice = pixels + rowBytes * rows * z;
		// Half the rows are enough, as each step places two; the middle row of an odd count stays.
		for(int i = 0; i < rows / 2; ++i) {
			unsigned char* a = slice + rowBytes * i;
			unsigned char* b = slice + rowBytes * (rows - 1 - i);
			memcpy(scratch, a, rowBytes);
			memcpy(a, b, rowBytes);
			memcpy(b, scratch, rowBytes);
		}
	}
}

bool DDSImage::flip() {
	if(!format || !data) return false;
	bool compressed = isCompressed(format);
	if(compressed) {
		// Rows of a partial block row cannot move to another block: the endpoints differ
		for(int n = 0; n <= mipmaps; ++n) {
			// All levels are checked before any is changed, so this refusal leaves the image as it
			// was. Levels up to 4 rows high have a single block row and can be flipped within it:
			// 2 rows pass, 6 do not.
			if(levelHeight(n) > 4 && levelHeight(n) % 4) {
				printf("Error: DDS flip: level %d is %d rows high, not a multiple of 4\n", n, levelHeight(n));
				return false;
			}
		}
	}
	int unit = unitSize(format);
	for(int n = 0; n <= mipmaps; ++n) {
		int w = levelWidth(n), h = levelHeight(n), d = levelDepth(n);
		// For compressed formats a row means a row of blocks: 10 pixels of BC1 need 3 blocks, 24
		// bytes.
		size_t rowBytes = compressed ? (size_t)((w + 3) / 4) * unit : (size_t)w * unit;
		int rows = compressed ? (h + 3) / 4 : h;
		unsigned char* scratch = (unsigned char*)malloc(rowBytes);
		if(!scratch) return false;
		for(int s = 0; s < surfaces(); ++s) {
			unsigned char* pixels = level(n, s);
			exchangeRows(pixels, rowBytes, rows, d, scratch);
			if(compressed) {
				// Exchanging block rows only moves whole blocks; the pixel rows inside each must
				// be reversed as well. A level lower than 4 reverses just the rows it uses,
				// otherwise the padding rows would move into view.
				int blockRows = h < 4 ? h : 4;
				size_t blocks = rowBytes / unit * rows * d;
				for(size_t b = 0; b < blocks; ++b) flipBlock(format, pixels + b * unit, blockRows);
			}
		}
		free(scratch);
	}
	// Up and down swap places when the cube is turned over
	if(type == CUBE_MAP) {
		for(int n = 0; n <= mipmaps; ++n) {
			// Each level has six consecutive entries. Swapping the pointers is enough, with no
			// pixels copied.
			unsigned char* t = data[n * 6 + 2];
			data[n * 6 + 2] = data[n * 6 + 3];
			data[n * 6 + 3] = t;
		}
	}
	return true;
}

}
