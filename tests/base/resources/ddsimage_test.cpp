/*
 * Checks DDSImage from three sides: files it wrote itself, files assembled byte by byte from a raw
 * header, and single compressed blocks whose decoded pixels are worked out by hand. The fixture
 * builds headers, fills images with repeatable random bytes and captures what a load prints,
 * because a failed load shows only as an image of format NONE with a message. Later tests cover
 * decompressing, flipping and moving images. Several of them compare two routes to the same pixels
 * instead of stored results.
 */
#include "printed.h"
#include <base/ddsimage.h>
#include <base/random.h>
#include "scratchdirectory.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

typedef std::vector<unsigned char> Bytes;
using base::DDSImage;

// The header and file helpers do not go through DDSImage::save, so the loader is tested against
// the file layout and not just against its own writer.
class DDSImageTest : public ScratchDirectoryTest {
protected:

	// Stores the low byte first, whatever the host order: 124 becomes 7c 00 00 00. The caller must
	// have sized the buffer to hold offset + 4 bytes.
	static void put32(Bytes& b, size_t offset, uint32_t v) {
		for(int i = 0; i < 4; ++i) b[offset + i] = (unsigned char)(v >> (8 * i));
	}
	// A header as other tools write it; offsets count from the magic
	static Bytes header(int width, int height, uint32_t pfFlags, const char* fourCC, uint32_t bits, uint32_t mipCount = 0, uint32_t caps2 = 0, uint32_t depth = 0) {
		// 4 bytes of magic and 124 of header. Whatever is not set below stays zero, including the
		// colour masks at 92 to 104, which a test has to add itself.
		Bytes b(128, 0);
		memcpy(b.data(), "DDS ", 4);
		put32(b, 4, 124);
		put32(b, 8, 0x1007);
		// Height comes before width in the file, the reverse of the parameter order.
		put32(b, 12, height);
		put32(b, 16, width);
		put32(b, 24, depth);
		put32(b, 28, mipCount);
		put32(b, 76, 32);
		put32(b, 80, pfFlags);
		if(fourCC) memcpy(&b[84], fourCC, 4);
		put32(b, 88, bits);
		put32(b, 108, 0x1000);
		put32(b, 112, caps2);
		return b;
	}
	void writeFile(const std::string& p, const Bytes& head, size_t dataBytes) {
		FILE* f = fopen(p.c_str(), "wb");
		fwrite(head.data(), 1, head.size(), f);
		// Byte i is i * 13 + i / 256, cut to 8 bits. The second term is needed because 13 * i
		// alone repeats every 256 bytes; with it byte 0 is 0 and byte 256 is 1, so data read from
		// a wrong offset shows up.
		for(size_t i = 0; i < dataBytes; ++i) fputc((int)(i * 13 + i / 256), f);
		fclose(f);
	}
	// The messages are handed back through out only when asked for; otherwise they are swallowed
	// so that expected errors do not clutter the test log.
	DDSImage loadQuietly(const std::string& p, std::string* out = nullptr) {
		captureOutput();
		DDSImage image = DDSImage::load(p.c_str());
		std::string text = capturedOutput();
		if(out) *out = text;
		return image;
	}

	// The same seed on two images of equal layout gives equal bytes, which the flip comparison
	// depends on. The image must have been created already.
	static void fill(DDSImage& image, int seed) {
		base::seedRandom(seed);
		for(int n = 0; n <= image.mipmaps; ++n) {
			for(int s = 0; s < image.surfaces(); ++s) {
				for(size_t i = 0; i < image.levelSize(n); ++i) image.level(n, s)[i] = (unsigned char)base::random();
			}
		}
	}
	// Returns a copy, so a level saved this way can still be compared after the image has been
	// flipped or decompressed.
	static Bytes levelBytes(const DDSImage& image, int n, int s) {
		return Bytes(image.level(n, s), image.level(n, s) + image.levelSize(n));
	}
	// Decodes one 4 x 4 block. The value of the decoded format doubles as its channel count, so
	// BC1, which decodes to RGB8, gets 16 * 3 = 48 bytes and BC2 gets 64.
	static Bytes decode(int format, const Bytes& block) {
		Bytes out(16 * (DDSImage::decodedFormat(format)));
		DDSImage::decodeLevel(format, block.data(), 4, 4, 1, out.data());
		return out;
	}
	// Sixteen 3-bit indices, pixel p taking p % 8
	static void packChannelIndices(unsigned char* b) {
		// 16 indices of 3 bits fill 48 bits, or 6 bytes, lowest bits first. Pixels 0, 1 and 2 put
		// 0, 1 << 3 and 2 << 6 into the first byte, making 0x88. The shift goes up to 45, hence
		// the 64-bit type.
		uint64_t bits = 0;
		for(int p = 0; p < 16; ++p) bits |= (uint64_t)(p % 8) << (3 * p);
		for(int i = 0; i < 6; ++i) b[i] = (unsigned char)(bits >> (8 * i));
	}
};

}

TEST_F(DDSImageTest, EveryFormatAndTypeSurvivesSaveAndLoad) {
	const DDSImage::Type types[] = { DDSImage::FLAT, DDSImage::CUBE_MAP, DDSImage::VOLUME };
	// Walks the formats by their numeric value, so the enumeration has to stay contiguous from R8
	// to BC5.
	for(int format = DDSImage::R8; format <= DDSImage::BC5; ++format) {
		for(DDSImage::Type type : types) {
			for(int mipmaps : { 0, 3 }) {
				SCOPED_TRACE(testing::Message() << "format " << format << " type " << type << " mipmaps " << mipmaps);
				DDSImage image;
				// A width of 13 leaves a partly used block column, and three halvings bring 13 to
				// 6, 3 and 1. Depth 5 is passed for every type, but only a volume keeps it; the
				// others must report 1.
				ASSERT_TRUE(image.create((DDSImage::Format)format, type, 13, 8, 5, mipmaps));
				fill(image, format * 7 + type + mipmaps);
				std::string file = path("round.dds");
				ASSERT_TRUE(image.save(file.c_str()));
				std::string out;
				DDSImage loaded = loadQuietly(file, &out);
				// mipmaps counts the levels below the full size, so the 3 printed here means four
				// stored levels.
				EXPECT_EQ(out, "DDS: " + std::to_string(image.surfaces()) + " surfaces, " + std::to_string(mipmaps) + " mipmaps\n");
				ASSERT_EQ(loaded.format, format);
				EXPECT_EQ(loaded.type, type);
				EXPECT_EQ(loaded.mipmaps, mipmaps);
				EXPECT_EQ(loaded.width, 13);
				EXPECT_EQ(loaded.height, 8);
				EXPECT_EQ(loaded.depth, type == DDSImage::VOLUME ? 5 : 1);
				for(int n = 0; n <= mipmaps; ++n) {
					for(int s = 0; s < image.surfaces(); ++s) EXPECT_EQ(levelBytes(loaded, n, s), levelBytes(image, n, s));
				}
			}
		}
	}
	DDSImage empty;
	EXPECT_FALSE(empty.save(path("empty.dds").c_str()));
	// A refused save must not leave an empty file behind.
	EXPECT_NE(access(path("empty.dds").c_str(), F_OK), 0);
}

TEST_F(DDSImageTest, ReadsFilesOfOtherToolsByTheirPixelFormat) {
	// A DXT5 mip chain: 256, 128, ..., 1
	writeFile(path("dxt5.dds"), header(256, 256, 4, "DXT5", 0, 9), 87408);
	DDSImage bc3 = loadQuietly(path("dxt5.dds"));
	// The header's 9 counts every level, so mipmaps is 8. The data length is exact: 65536 + 16384
	// + 4096 + 1024 + 256 + 64 bytes, then 16 for each of the three last levels, since even one
	// pixel takes a whole block.
	EXPECT_EQ(bc3.format, DDSImage::BC3);
	EXPECT_EQ(bc3.mipmaps, 8);
	EXPECT_EQ(bc3.levelSize(8), 16u);

	// Cube faces go to level * 6 + face, stored face by face in the file
	writeFile(path("cube.dds"), header(4, 4, 0x40, nullptr, 24, 3, 0xfe00), 6 * (48 + 12 + 3));
	std::string out;
	DDSImage cube = loadQuietly(path("cube.dds"), &out);
	ASSERT_EQ(cube.type, DDSImage::CUBE_MAP);
	EXPECT_EQ(cube.format, DDSImage::RGB8);
	EXPECT_EQ(cube.mipmaps, 2);
	// One face takes 48 + 12 + 3 = 63 bytes, so the offset is 4 * 63 + 48 = 300. The byte written
	// there is 300 * 13 + 1 = 3901, which is 61 in 8 bits, and it must turn up in level 1, face 4,
	// at index 10.
	size_t offset = 4 * 63 + 48;	// face 4 after four whole faces and level 0
	EXPECT_EQ(cube.data[1 * 6 + 4][0], (unsigned char)(offset * 13 + offset / 256));

	// Flags and bit count must fit together: 0x41 is accepted with 32 bits but not with 24, and a
	// FourCC flag joined by another bit is refused even for a known code.
	struct Case { const char* label; uint32_t flags; const char* fourCC; uint32_t bits; int format; } cases[] = {
		{ "DXT1", 4, "DXT1", 0, DDSImage::BC1 }, { "DXT3", 4, "DXT3", 0, DDSImage::BC2 }, { "ATI1", 4, "ATI1", 0, DDSImage::BC4 },
		{ "ATI2", 4, "ATI2", 0, DDSImage::BC5 }, { "RGBA", 0x41, nullptr, 32, DDSImage::RGBA8 }, { "RGBX", 0x40, nullptr, 32, DDSImage::RGBA8 },
		{ "RGB", 0x40, nullptr, 24, DDSImage::RGB8 }, { "luminance", 0x20000, nullptr, 8, DDSImage::R8 }, { "alpha", 0x2, nullptr, 8, DDSImage::R8 },
		{ "luminance alpha", 0x20001, nullptr, 16, DDSImage::RG8 },
		{ "RGB 16 bits", 0x40, nullptr, 16, DDSImage::NONE }, { "unknown FourCC", 4, "DX10", 0, DDSImage::NONE },
		{ "FourCC with more flags", 5, "DXT1", 0, DDSImage::NONE }, { "RGBA 24 bits", 0x41, nullptr, 24, DDSImage::NONE },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.label);
		// 256 bytes is exactly an 8 x 8 image at 32 bits. The smaller formats leave bytes over, so
		// trailing data must not count as an error.
		writeFile(path("format.dds"), header(8, 8, c.flags, c.fourCC, c.bits), 256);
		std::string out;
		DDSImage image = loadQuietly(path("format.dds"), &out);
		EXPECT_EQ(image.format, c.format);
		EXPECT_EQ(image.mipmaps, 0);	// a stored count of 0 is one level
		// Relies on NONE having the value 0.
		if(!c.format) {
			EXPECT_EQ(image.data, nullptr);
			// Position 0 means that the message starts with this text and nothing was printed
			// before it.
			EXPECT_EQ(out.find("Error: DDS " + path("format.dds") + ": unsupported "), 0u) << out;
		}
	}
	writeFile(path("dx10.dds"), header(8, 8, 4, "DX10", 0), 256);
	loadQuietly(path("dx10.dds"), &out);
	EXPECT_NE(out.find("unsupported FourCC 'DX10'"), std::string::npos) << out;
}

TEST_F(DDSImageTest, BlueFirstMasksAreReadAsRedFirst) {
	Bytes head = header(2, 1, 0x41, nullptr, 32);
	// Red in the third byte of each pixel and blue in the first. The stored 3, 2, 1, 4 must
	// therefore load as 1, 2, 3, 4, with green and alpha staying where they are.
	put32(head, 92, 0xff0000);
	put32(head, 96, 0xff00);
	put32(head, 100, 0xff);
	put32(head, 104, 0xff000000);
	// The pixels are appended to the header itself because their values matter here, so writeFile
	// is asked for no pattern bytes.
	head.insert(head.end(), { 3, 2, 1, 4, 30, 20, 10, 40 });
	writeFile(path("bgra.dds"), head, 0);
	DDSImage image = loadQuietly(path("bgra.dds"));
	ASSERT_EQ(image.format, DDSImage::RGBA8);
	EXPECT_EQ(levelBytes(image, 0, 0), Bytes({ 1, 2, 3, 4, 10, 20, 30, 40 }));

	// Red-first masks, or none, keep the stored order
	put32(head, 92, 0xff);
	// Only the red and blue masks change; green and alpha are the same as before, so the exchange
	// must hang on these two.
	put32(head, 100, 0xff0000);
	writeFile(path("rgba.dds"), head, 0);
	EXPECT_EQ(levelBytes(loadQuietly(path("rgba.dds")), 0, 0), Bytes({ 3, 2, 1, 4, 30, 20, 10, 40 }));
}

TEST_F(DDSImageTest, AnotherToolReadsWhatWeWrite) {
	// (asked for its version: another program can go by the same name)
	if(system("convert -version 2>/dev/null | grep -q ImageMagick") != 0) GTEST_SKIP() << "ImageMagick is not installed";
	struct Case { DDSImage::Format format; const char* map; int channels; } cases[] = {
		{ DDSImage::RGBA8, "RGBA", 4 }, { DDSImage::RGB8, "RGB", 3 }, { DDSImage::R8, "R", 1 }, { DDSImage::BC3, "RGBA", 4 },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.map);
		DDSImage image;
		ASSERT_TRUE(image.create(c.format, DDSImage::FLAT, 8, 4, 1, 0));
		fill(image, c.format);
		ASSERT_TRUE(image.save(path("ours.dds").c_str()));
		std::string command = "convert " + path("ours.dds") + " -depth 8 " + (c.channels == 1 ? "gray" : c.map) + ":" + path("theirs.raw");
		ASSERT_EQ(system(command.c_str()), 0);
		// The compressed file has been written by now, so the image can be decoded in place for a
		// comparison pixel by pixel. Uncompressed formats pass through unchanged.
		image.decompress();
		FILE* f = fopen(path("theirs.raw").c_str(), "rb");
		ASSERT_NE(f, nullptr);
		// One byte more than expected, so output that is too long gives a wrong size below instead
		// of being cut to fit.
		Bytes theirs(image.levelSize(0) + 1);
		theirs.resize(fread(theirs.data(), 1, theirs.size(), f));
		fclose(f);
		Bytes ours = levelBytes(image, 0, 0);
		ASSERT_EQ(theirs.size(), ours.size());
		// Decoders may round interpolated block colours either way
		int tolerance = DDSImage::isCompressed(c.format) ? 1 : 0;
		for(size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(theirs[i], ours[i], tolerance) << "byte " << i;
	}
}

TEST_F(DDSImageTest, MalformedFilesFailWithAMessage) {
	// BC1 takes 8 bytes for 16 pixels, so one 16 x 16 level is 128 bytes.
	size_t dxt1 = 16 * 16 / 2;
	// Each row breaks one thing. Five mip levels need 128 + 32 + 8 + 8 + 8 = 184 bytes but get
	// 128, and a cube gets five faces of six. The 32768-sided volume needs 2^47 bytes, which is 0
	// in 32 bits and would pass a narrow size check. 16 pixels allow five levels; the row asking
	// for six supplies 256 bytes where 192 would do, so only the count can be at fault.
	struct Case { const char* label; Bytes head; size_t dataBytes; const char* message; } cases[] = {
		{ "wrong magic", Bytes({ 'P', 'N', 'G', ' ', 0, 0, 0, 0 }), 0, "not a DDS file" },
		{ "header cut short", [] { Bytes h = header(16, 16, 4, "DXT1", 0); h.resize(60); return h; }(), 0, "truncated header" },
		{ "data one byte short", header(16, 16, 4, "DXT1", 0), dxt1 - 1, "truncated" },
		{ "missing mip levels", header(16, 16, 4, "DXT1", 0, 5), dxt1, "truncated" },
		{ "missing cube faces", header(16, 16, 4, "DXT1", 0, 1, 0x200), dxt1 * 5, "truncated" },
		{ "huge width", header(0x7fffffff, 16, 4, "DXT1", 0), dxt1, "invalid size" },
		{ "zero height", header(16, 0, 4, "DXT1", 0), dxt1, "invalid size" },
		{ "huge depth", header(16, 16, 4, "DXT1", 0, 0, 0x200000, 0xffffffff), dxt1, "invalid size" },
		{ "size that wraps 32 bits", header(32768, 32768, 0x41, nullptr, 32, 0, 0x200000, 32768), dxt1, "truncated" },
		{ "more mip levels than halvings", header(16, 16, 4, "DXT1", 0, 6), dxt1 * 2, "mip levels" },
		{ "mip count near overflow", header(16, 16, 4, "DXT1", 0, 0xffffffff), dxt1 * 2, "mip levels" },
		{ "header size field", [] { Bytes h = header(16, 16, 4, "DXT1", 0); put32(h, 4, 4000); return h; }(), dxt1, "wrong header size" },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.label);
		writeFile(path("bad.dds"), c.head, c.dataBytes);
		std::string out;
		DDSImage image = loadQuietly(path("bad.dds"), &out);
		// Format, data pointer and message are checked together: a failed load must not hand back
		// a half-filled image.
		EXPECT_EQ(image.format, DDSImage::NONE);
		EXPECT_EQ(image.data, nullptr);
		EXPECT_EQ(out.find("Error: DDS " + path("bad.dds") + ": "), 0u) << out;
		EXPECT_NE(out.find(c.message), std::string::npos) << out;
	}
	// A missing file is silent
	std::string out;
	EXPECT_EQ(loadQuietly(path("missing.dds"), &out).format, DDSImage::NONE);
	EXPECT_EQ(out, "");
}

TEST_F(DDSImageTest, DecodesHandBuiltBlocksInBothEndpointOrders) {
	// Copies the four pixels of row y out of a decoded block.
	auto row = [](const Bytes& pixels, int channels, int y) { return Bytes(pixels.begin() + y * 4 * channels, pixels.begin() + (y + 1) * 4 * channels); };

	// BC1, red over blue: four colours; pixel x of every row takes index x
	Bytes fourColour = decode(DDSImage::BC1, { 0x00, 0xf8, 0x1f, 0x00, 0xe4, 0xe4, 0xe4, 0xe4 });
	// Red, 0xf800, is the larger endpoint as a number, which selects four colours. 0xe4 holds the
	// indices 0, 1, 2, 3 from its low bits up. Index 2 is two thirds red and one third blue, 170,
	// 0, 85, and index 3 the reverse.
	for(int y = 0; y < 4; ++y) EXPECT_EQ(row(fourColour, 3, y), Bytes({ 255, 0, 0, 0, 0, 255, 170, 0, 85, 85, 0, 170 }));
	// Blue over red: three colours and transparent black
	Bytes threeColour = decode(DDSImage::BC1, { 0x1f, 0x00, 0x00, 0xf8, 0xe4, 0xe4, 0xe4, 0xe4 });
	// With the smaller endpoint first, index 2 is the midpoint, 255 / 2 cut to 127, and index 3 is
	// black.
	EXPECT_EQ(row(threeColour, 3, 2), Bytes({ 0, 0, 255, 255, 0, 0, 127, 0, 127, 0, 0, 0 }));
	// Truncating expansion of 5-6-5 (10, 20, 5) against black
	uint16_t c = 10 << 11 | 20 << 5 | 5;
	Bytes odd = decode(DDSImage::BC1, { (unsigned char)c, (unsigned char)(c >> 8), 0, 0, 0xe4, 0, 0, 0 });
	// 10 * 255 / 31 gives 82, 20 * 255 / 63 gives 80 and 5 * 255 / 31 gives 41, fractions dropped.
	// Two thirds of these are 54, 53, 27 and one third 27, 26, 13. Rounding to nearest would fail
	// on most of them.
	EXPECT_EQ(row(odd, 3, 0), Bytes({ 82, 80, 41, 0, 0, 0, 54, 53, 27, 27, 26, 13 }));
	EXPECT_EQ(row(odd, 3, 1), Bytes({ 82, 80, 41, 82, 80, 41, 82, 80, 41, 82, 80, 41 }));

	// BC2: 4-bit alpha times 17; its colour part keeps four colours in either endpoint order
	Bytes bc2 = decode(DDSImage::BC2, { 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x1f, 0x00, 0x00, 0xf8, 0xe4, 0xe4, 0xe4, 0xe4 });
	// The low half of each alpha byte is the earlier pixel: 0x10 then 0x32 give 0, 1, 2, 3, or 0,
	// 17, 34 and 51.
	EXPECT_EQ(row(bc2, 4, 0), Bytes({ 0, 0, 255, 0, 255, 0, 0, 17, 85, 0, 170, 34, 170, 0, 85, 51 }));
	EXPECT_EQ(bc2[15 * 4 + 3], 255);

	// Interpolated channels: pixel p takes index p % 8
	struct ChannelCase { unsigned char a, b; unsigned char values[8]; } channels[] = {
		{ 200, 100, { 200, 100, 185, 171, 157, 142, 128, 114 } },
		{ 100, 200, { 100, 200, 120, 140, 160, 180, 0, 255 } },
		{ 7, 7, { 7, 7, 7, 7, 7, 7, 0, 255 } },
	};
	// 200 over 100 gives six steps in sevenths: (6 * 200 + 100) / 7 is 185. 100 under 200 gives
	// four steps in fifths, (4 * 100 + 200) / 5 is 120, and then fixed 0 and 255. Equal endpoints
	// belong to the second kind.
	for(const ChannelCase& cc : channels) {
		SCOPED_TRACE(testing::Message() << (int)cc.a << " " << (int)cc.b);
		Bytes alpha(8);
		alpha[0] = cc.a;
		alpha[1] = cc.b;
		packChannelIndices(&alpha[2]);
		Bytes bc4 = decode(DDSImage::BC4, alpha);
		Bytes bc3Block = alpha;
		// The channel block comes first and the colour block second. All colour indices are 0, so
		// each pixel is red and a mix-up of the two halves shows.
		bc3Block.insert(bc3Block.end(), { 0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0 });
		Bytes bc3 = decode(DDSImage::BC3, bc3Block);
		Bytes bc5Block = alpha;
		Bytes flat = { 40, 40, 0, 0, 0, 0, 0, 0 };
		// The second block holds the second channel, a constant 40, so exchanged channels would be
		// noticed.
		bc5Block.insert(bc5Block.end(), flat.begin(), flat.end());
		Bytes bc5 = decode(DDSImage::BC5, bc5Block);
		for(int p = 0; p < 16; ++p) {
			EXPECT_EQ(bc4[p], cc.values[p % 8]) << p;
			EXPECT_EQ(bc3[p * 4 + 3], cc.values[p % 8]) << p;
			EXPECT_EQ(bc3[p * 4], 255) << p;
			EXPECT_EQ(bc5[p * 2], cc.values[p % 8]) << p;
			EXPECT_EQ(bc5[p * 2 + 1], 40) << p;
		}
	}
}

TEST_F(DDSImageTest, DecompressCoversEdgeBlocksAndEveryLevel) {
	DDSImage image;
	ASSERT_TRUE(image.create(DDSImage::BC1, DDSImage::FLAT, 6, 5, 1, 2));
	// Every block red over blue, all pixels index 1 (blue), except index 0 (red) in the last block
	for(int n = 0; n <= 2; ++n) {
		for(size_t b = 0; b < image.levelSize(n); b += 8) {
			const unsigned char block[8] = { 0x00, 0xf8, 0x1f, 0x00, 0x55, 0x55, 0x55, 0x55 };
			memcpy(image.level(n) + b, block, 8);
			// The index bytes follow the four endpoint bytes, so only these are cleared. A level
			// with a single block is its own last block and turns red altogether.
			if(b + 8 == image.levelSize(n)) memset(image.level(n) + b + 4, 0, 4);
		}
	}
	image.decompress();
	ASSERT_EQ(image.format, DDSImage::RGB8);
	ASSERT_EQ(image.levelSize(0), 6u * 5 * 3);
	const unsigned char* pixels = image.level(0);
	for(int y = 0; y < 5; ++y) {
		for(int x = 0; x < 6; ++x) {
			// The block at (4, 4) reaches past the 6 x 5 image; only pixels (4, 4) and (5, 4) of
			// it may be written.
			bool lastBlock = x >= 4 && y >= 4;
			EXPECT_EQ(pixels[(y * 6 + x) * 3], lastBlock ? 255 : 0) << x << "," << y;
			EXPECT_EQ(pixels[(y * 6 + x) * 3 + 2], lastBlock ? 0 : 255) << x << "," << y;
		}
	}
	// Level 2 is one pixel taken from one whole block.
	EXPECT_EQ(levelBytes(image, 2, 0), Bytes({ 255, 0, 0 }));
	// Uncompressed images are left alone
	image.decompress();
	EXPECT_EQ(image.format, DDSImage::RGB8);
}

TEST_F(DDSImageTest, FlipExchangesRowsOfUncompressedLevels) {
	DDSImage image;
	ASSERT_TRUE(image.create(DDSImage::RGBA8, DDSImage::VOLUME, 2, 3, 2, 0));
	// Each byte holds its own offset, so a value tells where it came from. A row is 8 bytes and a
	// slice 24.
	for(size_t i = 0; i < image.levelSize(0); ++i) image.level(0)[i] = (unsigned char)i;
	ASSERT_TRUE(image.flip());
	const unsigned char* p = image.level(0);
	for(int z = 0; z < 2; ++z) {
		const int expectedRows[3] = { 2, 1, 0 };
		// Rows are exchanged within a slice and slices keep their place: the first row of slice 1
		// must start with 24 + 16 = 40.
		for(int y = 0; y < 3; ++y) EXPECT_EQ(p[z * 24 + y * 8], z * 24 + expectedRows[y] * 8);
	}
}

TEST_F(DDSImageTest, FlippedBlocksDecodeToFlippedPixels) {
	// Heights up to 3 sit inside one block, where only the used rows may change places: at 3, rows
	// 0 and 2 swap and row 1 stays. The others are whole blocks.
	const int heights[] = { 1, 2, 3, 4, 8, 12 };
	for(int format = DDSImage::BC1; format <= DDSImage::BC5; ++format) {
		for(int height : heights) {
			for(DDSImage::Type type : { DDSImage::FLAT, DDSImage::VOLUME }) {
				SCOPED_TRACE(testing::Message() << "format " << format << " height " << height << " type " << type);
				DDSImage blocks, pixels;
				// Random bytes are valid blocks of every format; the whole mip chain goes through flip
				int mipmaps = height == 8 ? 3 : 0;
				ASSERT_TRUE(blocks.create((DDSImage::Format)format, type, 7, height, 3, mipmaps));
				ASSERT_TRUE(pixels.create((DDSImage::Format)format, type, 7, height, 3, mipmaps));
				fill(blocks, format * 100 + height);
				// Same seed and layout as above, so both images start out identical. One is
				// decoded and then flipped, the other flipped and then decoded, and the two must
				// meet.
				fill(pixels, format * 100 + height);
				pixels.decompress();
				ASSERT_TRUE(pixels.flip());
				ASSERT_TRUE(blocks.flip());
				blocks.decompress();
				for(int n = 0; n <= mipmaps; ++n) EXPECT_EQ(levelBytes(blocks, n, 0), levelBytes(pixels, n, 0)) << "level " << n;
			}
		}
	}
}

TEST_F(DDSImageTest, FlipRefusesBlockLevelsThatCannotBeFlippedInPlace) {
	DDSImage image;
	ASSERT_TRUE(image.create(DDSImage::BC3, DDSImage::FLAT, 8, 12, 1, 1));	// level 1 is 6 rows high
	fill(image, 5);
	// Level 1 cannot be flipped because its first block would need rows 5, 4, 3 and 2, which come
	// from two blocks with different endpoints. Level 0 could be, yet it must stay untouched, so
	// the refusal has to come before any level is changed.
	Bytes before = levelBytes(image, 0, 0);
	captureOutput();
	EXPECT_FALSE(image.flip());
	EXPECT_EQ(capturedOutput(), "Error: DDS flip: level 1 is 6 rows high, not a multiple of 4\n");
	EXPECT_EQ(levelBytes(image, 0, 0), before);
}

TEST_F(DDSImageTest, FlipSwapsTheVerticalCubeFaces) {
	DDSImage image;
	ASSERT_TRUE(image.create(DDSImage::R8, DDSImage::CUBE_MAP, 1, 1, 1, 0));
	// Faces of one pixel have no rows to exchange, so what changes here is the order of the faces:
	// 2 and 3 trade places.
	for(int f = 0; f < 6; ++f) image.level(0, f)[0] = (unsigned char)f;
	ASSERT_TRUE(image.flip());
	const unsigned char expected[6] = { 0, 1, 3, 2, 4, 5 };
	for(int f = 0; f < 6; ++f) EXPECT_EQ(image.level(0, f)[0], expected[f]);
}

TEST_F(DDSImageTest, MoveTakesTheLevels) {
	DDSImage image;
	ASSERT_TRUE(image.create(DDSImage::BC1, DDSImage::CUBE_MAP, 8, 8, 1, 3));
	// Comparing this pointer after each move shows that the levels change owner and are not
	// copied.
	unsigned char** data = image.data;
	DDSImage moved(static_cast<DDSImage&&>(image));
	EXPECT_EQ(image.format, DDSImage::NONE);
	EXPECT_EQ(image.data, nullptr);
	EXPECT_EQ(moved.data, data);
	DDSImage assigned;
	assigned = static_cast<DDSImage&&>(moved);
	EXPECT_EQ(assigned.data, data);
	EXPECT_EQ(assigned.mipmaps, 3);
	// Sizes that make no image
	EXPECT_FALSE(assigned.create(DDSImage::BC1, DDSImage::FLAT, 0, 4, 1, 0));
	// 4 x 4 halves twice, to 2 and 1, so a third extra level is one too many.
	EXPECT_FALSE(assigned.create(DDSImage::BC1, DDSImage::FLAT, 4, 4, 1, 3));
	// A failed create also drops the levels the image held before.
	EXPECT_EQ(assigned.data, nullptr);
}
