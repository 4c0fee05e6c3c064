/*
 * Checks base::Image: its copying and moving, and the reading and writing of PNG files. Reference
 * files are written with libpng directly, and writePNG computes the pixels the loader must return
 * from the same sample formula, so the loader is not measured against itself. The damaged files
 * start from a good one, read back as bytes, with fields patched and checksums made valid again,
 * so that the load gets past the checksum to the value under test. Two tests also watch memory,
 * since sizes claimed by a file must not decide how much is taken.
 */
#include "printed.h"
#include <base/image.h>
#include "scratchdirectory.h"
#include "support/allocations.h"
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

typedef std::vector<unsigned char> Bytes;

// A PNG file in any colour type, depth and interlacing, written with libpng from packed rows
struct PNGLayout {
	// Also serves as the file name in the scratch directory.
	const char* label;
	int colourType;
	int depth;
	bool interlaced;
	int trnsCount;	// palette: alpha entries; grey and RGB: one transparent colour
	// Transparency adds a channel: grey goes from 1 to 2, RGB and palette from 3 to 4.
	int expectedChannels;
};

class ImageTest : public ScratchDirectoryTest {
protected:

	// A file that cannot be opened gives an empty result.
	static Bytes readFile(const std::string& p) {
		Bytes data;
		FILE* f = fopen(p.c_str(), "rb");
		if(!f) return data;
		// Kept as an int so that the byte 0xff is not mistaken for EOF.
		int c;
		while((c = fgetc(f)) != EOF) data.push_back((unsigned char)c);
		fclose(f);
		return data;
	}
	static void writeFile(const std::string& p, const Bytes& data) {
		FILE* f = fopen(p.c_str(), "wb");
		fwrite(data.data(), 1, data.size(), f);
		fclose(f);
	}

	// Raw sample values (before packing) for pixel i, channel c, at the given depth
	static unsigned sample(int i, int c, int depth) {
		// Depends on its arguments only, so packing and expectation can each call it and agree.
		// For pixel 6, channel 1 at depth 4 it gives 42 + 3 + 1 = 46, and 46 % 16 = 14.
		unsigned v = (unsigned)(i * 7 + c * 3 + i / 5);
		return v % (1u << depth);
	}

	// Writes the file and returns the pixels the loader must produce
	Bytes writePNG(const std::string& p, const PNGLayout& layout, int width, int height) {
		// A palette image has one channel in the file, the index, whatever it expands to when
		// loaded.
		int channels = layout.colourType == PNG_COLOR_TYPE_GRAY ? 1 : layout.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
			: layout.colourType == PNG_COLOR_TYPE_RGB ? 3 : layout.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
		FILE* f = fopen(p.c_str(), "wb");
		png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop info = png_create_info_struct(png);
		png_init_io(png, f);
		png_set_IHDR(png, info, width, height, layout.depth, layout.colourType,
			layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

		std::vector<png_color> palette;
		std::vector<png_byte> alphas;
		png_color_16 transparent = {};
		if(layout.colourType == PNG_COLOR_TYPE_PALETTE) {
			// One entry for each value the depth can hold, so no sample can index past the
			// palette.
			for(int e = 0; e < (1 << layout.depth); ++e) palette.push_back({ (png_byte)(e * 3), (png_byte)(255 - e), (png_byte)(e * 5 + 1) });
			png_set_PLTE(png, info, palette.data(), (int)palette.size());
			for(int e = 0; e < layout.trnsCount; ++e) alphas.push_back((png_byte)(e * 40 + 10));
			if(layout.trnsCount) png_set_tRNS(png, info, alphas.data(), layout.trnsCount, nullptr);
		} else if(layout.trnsCount) {
			// The transparent colour is that of pixel 0, so at least one pixel must come out
			// clear.
			transparent.gray = transparent.red = (png_uint_16)sample(0, 0, layout.depth);
			transparent.green = (png_uint_16)sample(0, 1, layout.depth);
			transparent.blue = (png_uint_16)sample(0, 2, layout.depth);
			png_set_tRNS(png, info, nullptr, 0, &transparent);
		}
		// The palette and transparency have to be set by now, as this call writes them ahead of
		// the image data.
		png_write_info(png, info);

		int outChannels = layout.expectedChannels;
		Bytes expected((size_t)width * height * outChannels);
		// Rows are rounded up to whole bytes: 13 pixels of 2 bits are 26 bits, stored in 4 bytes.
		size_t rowBytes = ((size_t)width * channels * layout.depth + 7) / 8;
		std::vector<Bytes> rows(height, Bytes(rowBytes, 0));
		for(int y = 0; y < height; ++y) {
			for(int x = 0; x < width; ++x) {
				int i = y * width + x;
				unsigned char* out = &expected[(size_t)i * outChannels];
				for(int c = 0; c < channels; ++c) {
					unsigned v = sample(i, c, layout.depth);
					size_t bit = ((size_t)x * channels + c) * layout.depth;
					// PNG stores 16-bit samples high byte first.
					if(layout.depth == 16) {
						rows[y][bit / 8] = (png_byte)(v >> 8);
						rows[y][bit / 8 + 1] = (png_byte)v;
					} else {
						// Smaller samples fill a byte from its high end: at depth 2, pixel 1
						// starts at bit 2 and is shifted by 8 - 2 - 2 = 4. The rows start as
						// zeros, so or-ing the bits in is enough.
						rows[y][bit / 8] |= (png_byte)(v << (8 - layout.depth - bit % 8));
					}
				}
				if(layout.colourType == PNG_COLOR_TYPE_PALETTE) {
					unsigned e = sample(i, 0, layout.depth);
					out[0] = palette[e].red;
					out[1] = palette[e].green;
					out[2] = palette[e].blue;
					// Palette entries beyond the alpha list are opaque.
					if(outChannels == 4) out[3] = (int)e < layout.trnsCount ? alphas[e] : 255;
					continue;
				}
				// Starts true only if the file names a transparent colour, and stays true only
				// while every channel matches it. The match is made on the full samples, before
				// they are reduced to 8 bits.
				bool clear = layout.trnsCount != 0;
				for(int c = 0; c < channels; ++c) {
					unsigned v = sample(i, c, layout.depth);
					clear = clear && v == sample(0, c, layout.depth);
					// 16 bits keep the high byte. Smaller depths are stretched so that the largest
					// value becomes 255: at depth 2, a 2 becomes 2 * 255 / 3 = 170. Depth 8 stays
					// as it is.
					out[c] = (unsigned char)(layout.depth == 16 ? v >> 8 : v * 255 / ((1u << layout.depth) - 1));
				}
				if(outChannels > channels) out[channels] = clear ? 0 : 255;
			}
		}
		// Gives 7 passes for Adam7 and 1 otherwise. Every pass is handed all the full rows again,
		// and libpng picks the pixels that belong to it.
		int passes = png_set_interlace_handling(png);
		for(int pass = 0; pass < passes; ++pass) {
			for(int y = 0; y < height; ++y) png_write_row(png, rows[y].data());
		}
		png_write_end(png, nullptr);
		png_destroy_write_struct(&png, &info);
		fclose(f);
		return expected;
	}
};

}

TEST_F(ImageTest, ConstructsCopiesAndMoves) {
	// Without source pixels the image starts out white and opaque: 2 * 2 * 4 = 16 bytes of 0xff.
	base::Image white(2, 2, 4);
	ASSERT_NE(white.pixels, nullptr);
	EXPECT_EQ(white.bitsPerPixel, 32);
	EXPECT_EQ(white.size(), 16u);
	for(int i = 0; i < 16; ++i) EXPECT_EQ(white.pixels[i], 0xff);

	const unsigned char source[6] = { 1, 2, 3, 4, 5, 6 };
	base::Image image(3, 1, 2, source);
	base::Image copy(image);
	// The copy must have a buffer of its own, not share the pointer.
	ASSERT_NE(copy.pixels, image.pixels);
	EXPECT_EQ(memcmp(copy.pixels, source, 6), 0);
	EXPECT_EQ(copy.bitsPerPixel, 16);

	// The target had 16 bytes in another shape, so the assignment must take over the size as well
	// as the 6 bytes.
	white = image;
	EXPECT_EQ(white.width, 3);
	EXPECT_EQ(memcmp(white.pixels, source, 6), 0);

	base::Image moved(static_cast<base::Image&&>(copy));
	// A moved-from image is left without pixels, so the buffer has one owner.
	EXPECT_EQ(copy.pixels, nullptr);
	EXPECT_EQ(memcmp(moved.pixels, source, 6), 0);
	white = static_cast<base::Image&&>(moved);
	EXPECT_EQ(moved.pixels, nullptr);
	EXPECT_EQ(memcmp(white.pixels, source, 6), 0);

	base::Image empty;
	base::Image emptyCopy(empty);
	EXPECT_TRUE(emptyCopy.empty());
	// Sizes that cannot make a buffer give an empty image
	EXPECT_TRUE(base::Image(0, 5, 3).empty());
	EXPECT_TRUE(base::Image(-1, 5, 3).empty());
	// Here the sides are fine and the channel count is not: one to four are supported.
	EXPECT_TRUE(base::Image(4, 4, 5).empty());
}

TEST_F(ImageTest, LoadsEveryColourTypeAndDepthAsEightBitChannels) {
	// Covers each colour type at several depths, then transparency, then interlacing. The last
	// column is what the loader must return: 16-bit files come down to 8 bits a channel, and
	// palettes are expanded to colours.
	const PNGLayout layouts[] = {
		{ "rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, 4 },
		{ "rgb8", PNG_COLOR_TYPE_RGB, 8, false, 0, 3 },
		{ "grey8", PNG_COLOR_TYPE_GRAY, 8, false, 0, 1 },
		{ "greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0, 2 },
		{ "palette8", PNG_COLOR_TYPE_PALETTE, 8, false, 0, 3 },
		{ "palette8trns", PNG_COLOR_TYPE_PALETTE, 8, false, 5, 4 },
		{ "palette4trns", PNG_COLOR_TYPE_PALETTE, 4, false, 3, 4 },
		{ "palette1", PNG_COLOR_TYPE_PALETTE, 1, false, 0, 3 },
		{ "grey1", PNG_COLOR_TYPE_GRAY, 1, false, 0, 1 },
		{ "grey2", PNG_COLOR_TYPE_GRAY, 2, false, 0, 1 },
		{ "grey4", PNG_COLOR_TYPE_GRAY, 4, false, 0, 1 },
		{ "grey16", PNG_COLOR_TYPE_GRAY, 16, false, 0, 1 },
		{ "rgb16", PNG_COLOR_TYPE_RGB, 16, false, 0, 3 },
		{ "rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0, 4 },
		{ "greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 0, 2 },
		{ "greytrns", PNG_COLOR_TYPE_GRAY, 8, false, 1, 2 },
		{ "rgbtrns", PNG_COLOR_TYPE_RGB, 8, false, 1, 4 },
		{ "rgba8interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 0, 4 },
		{ "grey2interlaced", PNG_COLOR_TYPE_GRAY, 2, true, 0, 1 },
		{ "rgb16interlaced", PNG_COLOR_TYPE_RGB, 16, true, 0, 3 },
		{ "palette2interlacedtrns", PNG_COLOR_TYPE_PALETTE, 2, true, 2, 4 },
	};
	// Odd sizes: sub-byte rows end mid-byte and interlace passes are partly empty
	const int sizes[][2] = { { 13, 7 }, { 1, 1 }, { 3, 17 } };
	for(const PNGLayout& layout : layouts) {
		for(const auto& size : sizes) {
			SCOPED_TRACE(testing::Message() << layout.label << " " << size[0] << "x" << size[1]);
			std::string file = path(layout.label);
			// The expected pixels come from the sample formula, not from reading the file back.
			Bytes expected = writePNG(file, layout, size[0], size[1]);
			base::Image image = base::Image::loadPNG(file.c_str());
			ASSERT_NE(image.pixels, nullptr);
			EXPECT_EQ(image.width, size[0]);
			EXPECT_EQ(image.height, size[1]);
			EXPECT_EQ(image.bitsPerPixel, layout.expectedChannels * 8);
			// Sizes are settled first, so a wrong one stops here instead of in a long byte
			// comparison.
			ASSERT_EQ(image.size(), expected.size());
			EXPECT_EQ(Bytes(image.pixels, image.pixels + image.size()), expected);
		}
	}
}

TEST_F(ImageTest, SaveAndLoadKeepTheBytes) {
	for(int channels = 1; channels <= 4; ++channels) {
		SCOPED_TRACE(channels);
		Bytes source(37 * 11 * channels);
		// The i / 7 term keeps the pattern from simply repeating every 256 bytes. With 37 pixels a
		// row, three channels make 111 bytes, so padding rows to a multiple of four would shift
		// every later row.
		for(size_t i = 0; i < source.size(); ++i) source[i] = (unsigned char)(i * 31 + i / 7);
		base::Image image(37, 11, channels, source.data());
		std::string file = path("saved.png");
		ASSERT_EQ(image.savePNG(file.c_str()), 0);
		base::Image loaded = base::Image::loadPNG(file.c_str());
		ASSERT_NE(loaded.pixels, nullptr);
		EXPECT_EQ(loaded.width, 37);
		EXPECT_EQ(loaded.height, 11);
		EXPECT_EQ(loaded.bitsPerPixel, channels * 8);
		EXPECT_EQ(Bytes(loaded.pixels, loaded.pixels + loaded.size()), source);
	}
}

TEST_F(ImageTest, SaveRefusesEmptyImagesAndUnwritablePaths) {
	base::Image empty;
	std::string file = path("empty.png");
	// Empty images have a code of their own, -2, and are refused before a file is created. The
	// failures below return -1.
	EXPECT_EQ(empty.savePNG(file.c_str()), -2);
	EXPECT_NE(access(file.c_str(), F_OK), 0);

	base::Image image(2, 2, 3);
	EXPECT_EQ(image.savePNG(path("missing/folder.png").c_str()), -1);
	// Claims five channels, which the constructor would not accept, so the field is set by hand to
	// get as far as the save.
	image.bitsPerPixel = 40;
	captureOutput();
	EXPECT_EQ(image.savePNG(path("five.png").c_str()), -1);
	// Ends the capture and drops the text; only the return code matters here.
	capturedOutput();
}

TEST_F(ImageTest, UnreadableFilesGiveEmptyImages) {
	// A missing file is silent
	captureOutput();
	base::Image missing = base::Image::loadPNG(path("missing.png").c_str());
	EXPECT_TRUE(missing.empty());
	EXPECT_EQ(capturedOutput(), "");

	// Text, or a file too short to hold the signature
	writeFile(path("text.png"), Bytes({ 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n' }));
	// Three bytes of the eight a PNG signature takes.
	writeFile(path("short.png"), Bytes({ 0x89, 'P', 'N' }));
	for(const char* name : { "text.png", "short.png" }) {
		captureOutput();
		base::Image image = base::Image::loadPNG(path(name).c_str());
		EXPECT_TRUE(image.empty());
		EXPECT_EQ(image.width, 0);
		// Something that is not a PNG at all gets this fixed message, unlike the damaged files
		// further down, whose message names the file.
		EXPECT_EQ(capturedOutput(), "Invalid PNG image\n");
	}
}

TEST_F(ImageTest, MalformedFilesFailCleanlyWithAMessage) {
	const PNGLayout layout = { "good", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, 4 };
	std::string good = path("good.png");
	writePNG(good, layout, 64, 64);
	Bytes data = readFile(good);
	// Keeps the offsets used below inside the file, and keeps size() - 20 from wrapping.
	ASSERT_GT(data.size(), 100u);

	std::vector<std::pair<const char*, Bytes>> cases;
	// 8 bytes of signature and 25 of header chunk: length, type, 13 bytes of data and checksum.
	cases.push_back({ "header only", Bytes(data.begin(), data.begin() + 33) });
	cases.push_back({ "cut in the image data", Bytes(data.begin(), data.begin() + data.size() / 2) });
	Bytes corrupt = data;
	// Starts past the header and stops 20 bytes short of the end, which leaves the closing chunk
	// whole.
	for(size_t i = 60; i < corrupt.size() - 20; i += 37) corrupt[i] ^= 0x5a;
	cases.push_back({ "corrupt image data", corrupt });
	// Huge sizes with a correct checksum: the header alone must not make us allocate or overrun
	auto withSize = [&](unsigned w, unsigned h) {
		Bytes crafted = data;
		// The width follows the signature, chunk length and chunk type, 8 + 4 + 4 bytes in; the
		// height comes right after it. Both are stored high byte first.
		unsigned char* ihdr = &crafted[16];
		for(int i = 0; i < 4; ++i) {
			ihdr[i] = (unsigned char)(w >> (24 - 8 * i));
			ihdr[4 + i] = (unsigned char)(h >> (24 - 8 * i));
		}
		// The checksum covers the type and the 13 data bytes, 17 from offset 12, and is stored at
		// 29. Without a new one the file would be refused for its checksum and the size never
		// tested.
		uLong crc = crc32(0, &crafted[12], 17);
		for(int i = 0; i < 4; ++i) crafted[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
		return crafted;
	};
	// At four bytes a pixel this is 2^32 + 2^17 bytes, which 32 bits would cut to 131072, a buffer
	// far too small.
	cases.push_back({ "size that wraps 32 bits", withSize(0x8000, 0x8001) });
	cases.push_back({ "size beyond the limits", withSize(0x7fffffff, 1) });
	// A size that is legal in itself, 64 MB of pixels, but with data for only 64 x 64 behind it.
	cases.push_back({ "size larger than the data", withSize(4096, 4096) });

	for(const auto& c : cases) {
		SCOPED_TRACE(c.first);
		std::string file = path("bad.png");
		writeFile(file, c.second);
		captureOutput();
		base::Image image = base::Image::loadPNG(file.c_str());
		std::string out = capturedOutput();
		EXPECT_TRUE(image.empty());
		EXPECT_EQ(image.pixels, nullptr);
		EXPECT_EQ(image.width, 0);
		// The message must name the file, so that a bad one can be found among many.
		EXPECT_NE(out.find("Error: PNG " + file + ": "), std::string::npos) << out;
	}
}

// The pixels a header claims are believed only as far as the file's bytes could inflate to them: past
// that the file is refused by name, before memory is asked for them. The most compressible image a
// real encoder writes still loads
TEST_F(ImageTest, PixelsBeyondWhatTheFileCouldHoldAreNotAllocated) {
	const PNGLayout layout = { "good", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0, 4 };
	std::string good = path("good.png");
	writePNG(good, layout, 8, 8);
	Bytes crafted = readFile(good);
	unsigned char* ihdr = &crafted[16];
	// Writes width and height together: 16384 is 00 00 40 00. As RGBA that claims 1 GB from a file
	// made for 8 x 8 pixels.
	for(int i = 0; i < 4; ++i) ihdr[i] = ihdr[4 + i] = (unsigned char)(16384 >> (24 - 8 * i));
	uLong crc = crc32(0, &crafted[12], 17);
	for(int i = 0; i < 4; ++i) crafted[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
	std::string file = path("claims.png");
	writeFile(file, crafted);
	captureOutput();
	// Declared outside the watched call so that the result can still be examined after it.
	base::Image image;
	size_t largest = allocations::largestDuring([&] { image = base::Image::loadPNG(file.c_str()); });
	EXPECT_EQ(capturedOutput(), "Error: PNG " + file + ": 16384 x 16384 pixels cannot be held in its " + std::to_string(crafted.size()) + " bytes\n");
	EXPECT_TRUE(image.empty());
	// The bound of 1 MB is checked only where allocations can be observed; the message and the
	// empty image are checked everywhere.
	if(allocations::canWatch()) {
		EXPECT_LT(largest, (size_t)1 << 20);
	}

	// All one colour, as deflate packs best
	std::vector<unsigned char> black(4096 * 4096, 0);
	// 16 MB of equal bytes. Deflate reaches about 1032 to 1, so the file can be as small as some
	// 16 KB, and a limit set tighter than that ratio would refuse this honest image.
	base::Image flat(4096, 4096, 1, black.data());
	std::string packed = path("flat.png");
	ASSERT_EQ(flat.savePNG(packed.c_str()), 0);
	captureOutput();
	base::Image loaded = base::Image::loadPNG(packed.c_str());
	EXPECT_EQ(capturedOutput(), "");
	EXPECT_EQ(loaded.width, 4096) << readFile(packed).size() << " bytes";
}

TEST_F(ImageTest, ChunkLengthsFromTheFileAreBounded) {
	// A chunk declaring two gigabytes, and compressed text that inflates to 24 MB, after the header
	const PNGLayout layout = { "good", PNG_COLOR_TYPE_RGB, 8, false, 0, 3 };
	std::string good = path("good.png");
	writePNG(good, layout, 8, 8);
	Bytes data = readFile(good);
	// Inserts a chunk straight after the header chunk, which ends at byte 33. The declared length
	// is separate from the body so that it can lie, while the checksum is computed over the type
	// and the real body.
	auto withChunk = [&](const char* type, const Bytes& body, unsigned declared) {
		Bytes chunk;
		for(int i = 0; i < 4; ++i) chunk.push_back((unsigned char)(declared >> (24 - 8 * i)));
		chunk.insert(chunk.end(), type, type + 4);
		chunk.insert(chunk.end(), body.begin(), body.end());
		uLong crc = crc32(0, &chunk[4], (uInt)(4 + body.size()));
		for(int i = 0; i < 4; ++i) chunk.push_back((unsigned char)(crc >> (24 - 8 * i)));
		Bytes crafted(data.begin(), data.begin() + 33);
		crafted.insert(crafted.end(), chunk.begin(), chunk.end());
		crafted.insert(crafted.end(), data.begin() + 33, data.end());
		return crafted;
	};
	// Just below 2^31 - 1, the longest chunk PNG allows, so the length is legal in itself; only 16
	// bytes of body follow.
	Bytes huge = withChunk("tEXt", Bytes(16, 'a'), 0x7ffffff0u);
	// The keyword, its terminating zero, and a zero for the compression method; the packed text
	// goes behind them.
	Bytes text = { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0 };
	std::vector<unsigned char> zeros(24 << 20);
	// Holds the worst-case size until compress2 replaces it with the real one, and only that many
	// bytes are appended.
	uLongf packedSize = compressBound((uLong)zeros.size());
	Bytes packed(packedSize);
	ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), (uLong)zeros.size(), 1), Z_OK);
	text.insert(text.end(), packed.begin(), packed.begin() + packedSize);
	Bytes bomb = withChunk("zTXt", text, (unsigned)text.size());
	zeros = std::vector<unsigned char>();

	// Neither is read into memory: the text is of no use to an image
	auto peakMegabytes = [] {
		struct rusage usage;
		getrusage(RUSAGE_SELF, &usage);
		// Linux reports this peak in kilobytes, so the result is in megabytes.
		return usage.ru_maxrss / 1024;
	};
	struct Case { const char* name; Bytes file; bool loads; const char* message; };
	// The false length must fail with a message. The chunk with packed text is well formed, so it
	// must be passed over and the image still load.
	for(const Case& c : { Case{ "declared", huge, false, "Error: PNG " }, Case{ "inflated", bomb, true, "" } }) {
		SCOPED_TRACE(c.name);
		std::string file = path("chunk.png");
		writeFile(file, c.file);
		long before = peakMegabytes();
		captureOutput();
		base::Image image = base::Image::loadPNG(file.c_str());
		std::string out = capturedOutput();
		EXPECT_LT(peakMegabytes() - before, 8);
		EXPECT_EQ(image.empty(), !c.loads);
		EXPECT_NE(out.find(c.message), std::string::npos) << out;
	}
}
