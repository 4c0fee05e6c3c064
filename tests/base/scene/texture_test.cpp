/*
 * Tests texture creation, upload, replacement and readback against a real GL context, after
 * checking size and format queries without one. The GL tests largely share a pattern: build known
 * pixels, create the texture, read the image back from GL and compare, then call destroy() by
 * hand. The fixture's helpers bind the texture they query. Its teardown fails a test that leaves a
 * GL error behind, so calls expected to be refused must return false without raising one. Printed
 * errors are checked by starting the capture before the failing call.
 */
#include "printed.h"
#include "glfixture.h"
#include <base/texture.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

using base::Texture;

TEST(TextureFormats, DataSizesAndKeywords) {
	struct Case { Texture::Format format; int w, h, d; size_t size; };
	// Sizes are tightly packed, with no row padding. Block formats round up to 4 x 4 blocks: BC1
	// at 5 x 5 needs 2 * 2 blocks of 8 bytes = 32, BC3 at 1 x 1 still takes a whole 16-byte block,
	// and BC4 at 8 x 4 x 2 has 2 blocks in each of 2 slices = 32. NONE and values outside the
	// format range give 0.
	const Case cases[] = {
		{ Texture::BC1, 5, 5, 1, 32 }, { Texture::BC3, 1, 1, 1, 16 }, { Texture::BC4, 8, 4, 2, 32 },
		{ Texture::RGB16F, 2, 2, 1, 24 }, { Texture::RGB8, 3, 3, 1, 27 }, { Texture::R5G6B5, 3, 1, 1, 6 },
		{ Texture::R11G11B10F, 2, 1, 1, 8 }, { Texture::D24S8, 2, 2, 1, 16 }, { Texture::RGBA32F, 1, 1, 3, 48 },
		{ Texture::NONE, 4, 4, 1, 0 }, { (Texture::Format)24, 4, 4, 1, 0 }, { (Texture::Format)-1, 4, 4, 1, 0 },
	};
	for(const Case& c : cases) EXPECT_EQ(Texture::getDataSize(c.format, c.w, c.h, c.d), c.size) << c.format;

	for(int f = 0; f < Texture::FORMAT_COUNT; ++f) {
		const char* name = Texture::getFormatName((Texture::Format)f);
		EXPECT_EQ(Texture::getFormatFromName(name), (Texture::Format)f) << name;
		// Compressed formats must stay together at 5 to 9; this fails if the enum is reordered.
		EXPECT_EQ(Texture::isCompressed((Texture::Format)f), f >= 5 && f <= 9);
	}
	EXPECT_STREQ(Texture::getFormatName(Texture::R11G11B10F), "R11G11B10F");
	EXPECT_EQ(Texture::getFormatFromName("rgba8"), Texture::NONE);
	EXPECT_EQ(Texture::getDataType(Texture::NONE), 0u);
	EXPECT_EQ(Texture::getDataType(Texture::R5G6B5), (unsigned)GL_UNSIGNED_SHORT_5_6_5);
	EXPECT_EQ(Texture::getDataType(Texture::R11G11B10F), (unsigned)GL_UNSIGNED_INT_10F_11F_11F_REV);
	EXPECT_EQ(Texture::getInternalFormat(Texture::D24S8), (unsigned)GL_DEPTH24_STENCIL8);
	EXPECT_EQ(Texture::getPixelFormat(Texture::BC2), 0u);
}

TEST(TextureFormats, ChannelCountsOutsideOneToFourMakeNothing) {
	// No context here: a GL call would crash
	for(int channels : { 0, 5, -1 }) {
		Texture t = Texture::createFromChannels(4, 4, channels, nullptr, false);
		EXPECT_EQ(t.getHandle(), 0u);
		EXPECT_EQ(t.getFormat(), Texture::NONE);
	}
	Texture none;
	none.destroy(); // a default record makes no GL call
	EXPECT_EQ(none.getType(), Texture::TEX2D);
}

class TextureGL : public GLTest {
	protected:
	int level(const Texture& t, int lvl, unsigned what, unsigned target = 0) {
		GLint v = -1;
		t.bind();
		glGetTexLevelParameteriv(target ? target : t.getTarget(), lvl, what, &v);
		return v;
	}
	int parameter(const Texture& t, unsigned what) {
		GLint v = -1;
		t.bind();
		glGetTexParameteriv(t.getTarget(), what, &v);
		return v;
	}
	template<class T> std::vector<T> read(const Texture& t, unsigned format, unsigned type, size_t count, int lvl = 0) {
		// count is in elements of T, not pixels. The tail catches row padding: with a pack
		// alignment of 4, a 3 x 3 RGB image would be written as 12 + 12 + 9 = 33 bytes instead of
		// 27.
		std::vector<T> out(count + 16, T(0x5a)); // a tail that must stay untouched
		t.bind();
		glGetTexImage(t.getTarget(), lvl, format, type, out.data());
		for(size_t i = count; i < out.size(); ++i) EXPECT_EQ(out[i], T(0x5a)) << "read past the image";
		out.resize(count);
		return out;
	}
	void TearDown() override {
		EXPECT_EQ(base::drainGLErrors(__FILE__, __LINE__), 0);
		GLTest::TearDown();
	}
};

// Distinct, finite test pixels for each data type
static std::vector<unsigned char> pattern(Texture::Format format, size_t bytes) {
	std::vector<unsigned char> data(bytes);
	unsigned type = Texture::getDataType(format);
	// The last condition is the widest, so k runs once per byte; the guards in the wider cases
	// stop a value from being written past the end.
	for(size_t k = 0; k * 4 < bytes || k * 2 < bytes || k < bytes; ++k) {
		switch(type) {
		// Values start at -1 and rise by 0.25. Staying finite matters because the tests compare
		// raw bytes, and a NaN need not survive conversion bit for bit.
		case GL_FLOAT: if((k + 1) * 4 <= bytes) { float v = k * 0.25f - 1; memcpy(&data[k * 4], &v, 4); } break;
		case GL_HALF_FLOAT:
		case GL_UNSIGNED_SHORT_5_6_5: if((k + 1) * 2 <= bytes) {
			// 0x3c00 is 1.0 as a half float, and adding k changes only low mantissa bits for small
			// images. The 5-6-5 values just wrap around in 16 bits.
			uint16_t v = type == GL_HALF_FLOAT ? uint16_t(0x3c00 + k) : uint16_t(k * 0x0841 + 3);
			memcpy(&data[k * 2], &v, 2);
		} break;
		case GL_UNSIGNED_INT_10F_11F_11F_REV: if((k + 1) * 4 <= bytes) {
			// Each field has its exponent in the high bits: red 0x3c0 is 1.0 with k varying its
			// 6-bit mantissa, green 0x380 is 0.5, and blue 0x1e0, one mantissa bit shorter, is
			// 1.0.
			uint32_t v = (0x3c0u | (k & 63)) | 0x380u << 11 | 0x1e0u << 22;
			memcpy(&data[k * 4], &v, 4);
		} break;
		case GL_UNSIGNED_INT_24_8: if((k + 1) * 4 <= bytes) { uint32_t v = (uint32_t)k * 0x01020304u + 7; memcpy(&data[k * 4], &v, 4); } break;
		default: if(k < bytes) data[k] = (unsigned char)(k * 37 + 11); break;
		}
	}
	return data;
}

TEST_F(TextureGL, EveryUncompressedColourFormatRoundTrips) {
	// 3 x 2 pixels: rows of 8-bit formats are not a multiple of 4 bytes
	for(int f = Texture::R8; f <= Texture::R5G6B5; ++f) {
		auto format = (Texture::Format)f;
		if(Texture::isCompressed(format)) continue;
		size_t bytes = Texture::getDataSize(format, 3, 2, 1);
		std::vector<unsigned char> data = pattern(format, bytes);
		Texture t = Texture::create2D(3, 2, format, data.data());
		ASSERT_NE(t.getHandle(), 0u) << Texture::getFormatName(format);
		EXPECT_EQ(t.getFormat(), format);
		EXPECT_EQ(t.getWidth(), 3);
		EXPECT_EQ(t.getDepth(), 1);
		std::vector<unsigned char> back = read<unsigned char>(t, Texture::getPixelFormat(format), Texture::getDataType(format), bytes);
		EXPECT_EQ(back, data) << Texture::getFormatName(format);
		t.destroy();
	}
}

TEST_F(TextureGL, CompressedFormatsUploadAndDecode) {
	// Both endpoints are 0xf800, pure red in 5-6-5 with the low byte first. Equal endpoints select
	// BC1's three-colour mode, where index 3 would be transparent black, so the zero indices also
	// keep alpha at 255.
	const unsigned char red565[8] = { 0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0 };             // colour block, all colour 0
	const unsigned char alpha4[8] = { 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88 };  // explicit alpha 0x88
	const unsigned char level200[8] = { 200, 200, 0, 0, 0, 0, 0, 0 };                   // interpolated channel
	const unsigned char level50[8] = { 50, 50, 0, 0, 0, 0, 0, 0 };
	struct Case { Texture::Format format; std::vector<unsigned char> block; unsigned read; std::vector<unsigned char> pixel; };
	// In BC2 and BC3 the alpha block comes before the colour block, so the order of the arguments
	// is the order in memory; BC5 puts red first, then green.
	auto join = [](const unsigned char* a, const unsigned char* b) {
		std::vector<unsigned char> v(a, a + 8);
		if(b) v.insert(v.end(), b, b + 8);
		return v;
	};
	const Case cases[] = {
		{ Texture::BC1, join(red565, nullptr), GL_RGBA, { 255, 0, 0, 255 } },
		{ Texture::BC2, join(alpha4, red565), GL_RGBA, { 255, 0, 0, 0x88 } },
		{ Texture::BC3, join(level200, red565), GL_RGBA, { 255, 0, 0, 200 } },
		{ Texture::BC4, join(level200, nullptr), GL_RED, { 200 } },
		{ Texture::BC5, join(level200, level50), GL_RG, { 200, 50 } },
	};
	for(const Case& c : cases) {
		ASSERT_EQ(c.block.size(), Texture::getDataSize(c.format, 4, 4, 1));
		Texture t = Texture::create2D(4, 4, c.format, c.block.data());
		ASSERT_NE(t.getHandle(), 0u);
		EXPECT_EQ(level(t, 0, GL_TEXTURE_COMPRESSED), 1) << Texture::getFormatName(c.format);
		EXPECT_EQ(level(t, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), (int)c.block.size());
		std::vector<unsigned char> back = read<unsigned char>(t, c.read, GL_UNSIGNED_BYTE, 16 * c.pixel.size());
		for(int p = 0; p < 16; ++p) {
			std::vector<unsigned char> px(back.begin() + p * c.pixel.size(), back.begin() + (p + 1) * c.pixel.size());
			EXPECT_EQ(px, c.pixel) << Texture::getFormatName(c.format) << " pixel " << p;
		}
		t.destroy();
	}
}

TEST_F(TextureGL, DepthFormatsRoundTrip) {
	const uint16_t d16[4] = { 0, 0x8000, 0xffff, 0x4000 };
	// D24 is also fed 32-bit words, scaled over the whole unsigned range, so 0x80000000 reads back
	// as about 0.5. The 1e-4 tolerance used below covers the 16-bit case, whose step is about
	// 1.5e-5.
	const uint32_t d32[4] = { 0, 0x80000000u, 0xffffffffu, 0x40000000u };
	const float expected[4] = { 0, 0.5f, 1, 0.25f };
	struct Case { Texture::Format format; const void* data; };
	const Case cases[] = { { Texture::D16, d16 }, { Texture::D24, d32 }, { Texture::D32, d32 } };
	for(const Case& c : cases) {
		Texture t = Texture::create2D(2, 2, c.format, c.data);
		ASSERT_NE(t.getHandle(), 0u);
		std::vector<float> back = read<float>(t, GL_DEPTH_COMPONENT, GL_FLOAT, 4);
		for(int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], expected[i], 1e-4) << Texture::getFormatName(c.format) << " " << i;
		t.destroy();
	}
	std::vector<unsigned char> ds = pattern(Texture::D24S8, 16);
	Texture t = Texture::create2D(2, 2, Texture::D24S8, ds.data());
	EXPECT_EQ(read<unsigned char>(t, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 16), ds);
	EXPECT_EQ(Texture::wrap(t.getHandle(), Texture::TEX2D).getFormat(), Texture::D24S8);
	t.destroy();
}

TEST_F(TextureGL, RowsUploadUnskewedWhateverTheUnpackAlignment) {
	// A 3-pixel RGB row is 9 bytes; with alignment 4 left in force GL would step 12 bytes a row
	// and skew the image. The upload has to set its own alignment.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	unsigned char rgb[27];
	for(int i = 0; i < 27; ++i) rgb[i] = (unsigned char)i;
	Texture t = Texture::create2D(3, 3, Texture::RGB8, rgb);
	std::vector<unsigned char> back = read<unsigned char>(t, GL_RGB, GL_UNSIGNED_BYTE, 27);
	EXPECT_EQ(back, std::vector<unsigned char>(rgb, rgb + 27));

	unsigned char row[6] = { 100, 101, 102, 103, 104, 105 };
	// Set again so that the region upload is tested without relying on what create2D() left
	// behind.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	EXPECT_TRUE(t.setSubData(1, 1, 2, 1, Texture::RGB8, row));
	back = read<unsigned char>(t, GL_RGB, GL_UNSIGNED_BYTE, 27);
	// Pixel (1, 1) starts at (1 * 3 + 1) * 3 = 12 and two pixels end at 17; byte 18 opens the next
	// row and must keep its old value.
	EXPECT_EQ(back[12], 100);
	EXPECT_EQ(back[17], 105);
	EXPECT_EQ(back[18], 18);
	t.destroy();
}

TEST_F(TextureGL, LevelSizesFiltersAndLayers) {
	const void* none[9] = {};
	// Null level pointers allocate storage without data. Each side halves until it reaches 1 and
	// stays there, so 256 x 64 has 9 levels and the highest index is 8.
	Texture t = Texture::create(Texture::TEX2D, 256, 64, 1, Texture::RGBA8, none, 9);
	const int widths[9] = { 256, 128, 64, 32, 16, 8, 4, 2, 1 };
	const int heights[9] = { 64, 32, 16, 8, 4, 2, 1, 1, 1 };
	for(int i = 0; i < 9; ++i) {
		EXPECT_EQ(level(t, i, GL_TEXTURE_WIDTH), widths[i]) << i;
		EXPECT_EQ(level(t, i, GL_TEXTURE_HEIGHT), heights[i]) << i;
	}
	EXPECT_EQ(parameter(t, GL_TEXTURE_MAX_LEVEL), 8);
	EXPECT_EQ(parameter(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
	t.destroy();

	Texture single = Texture::create2D(8, 8, Texture::RGBA8);
	EXPECT_EQ(parameter(single, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
	single.setFilter(Texture::NEAREST);
	EXPECT_EQ(parameter(single, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
	EXPECT_EQ(parameter(single, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
	single.setFilter(Texture::ANISOTROPIC);
	EXPECT_EQ(parameter(single, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
	single.setWrap(Texture::CLAMP, Texture::BORDER, Texture::REPEAT);
	EXPECT_EQ(parameter(single, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
	EXPECT_EQ(parameter(single, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_BORDER);
	single.destroy();

	Texture array2D = Texture::create(Texture::ARRAY2D, 64, 64, 8, Texture::R8, none, 3);
	// Layers are not halved with the mip level: at level 2 the width has gone from 64 to 16 while
	// the depth is still 8. In a 1D array the height plays that part.
	for(int i = 0; i < 3; ++i) EXPECT_EQ(level(array2D, i, GL_TEXTURE_DEPTH), 8) << i;
	EXPECT_EQ(level(array2D, 2, GL_TEXTURE_WIDTH), 16);
	array2D.destroy();
	Texture array1D = Texture::create(Texture::ARRAY1D, 64, 5, 1, Texture::R8, none, 3);
	EXPECT_EQ(level(array1D, 2, GL_TEXTURE_HEIGHT), 5);
	EXPECT_EQ(level(array1D, 2, GL_TEXTURE_WIDTH), 16);
	array1D.destroy();

	Texture mipped = Texture::create2D(256, 64, Texture::RGBA8, nullptr, true);
	// The automatic chain ends when the shorter side reaches 1: 64 takes 6 halvings, and 256 / 64
	// = 4 is the width left there. The explicit chain above went on to 1 x 1.
	EXPECT_EQ(parameter(mipped, GL_TEXTURE_MAX_LEVEL), 6);
	EXPECT_EQ(level(mipped, 6, GL_TEXTURE_WIDTH), 4);
	EXPECT_EQ(level(mipped, 6, GL_TEXTURE_HEIGHT), 1);
	mipped.destroy();
}

TEST_F(TextureGL, CubeMapFacesFromOnePointer) {
	unsigned char faces[6 * 4 * 4];
	// Each 2 x 2 RGBA face takes 16 bytes, one after another, filled with 10, 50, 90 up to 210 so
	// that swapped faces show.
	for(int f = 0; f < 6; ++f) memset(faces + f * 16, 10 + f * 40, 16);
	Texture cube = Texture::create(Texture::CUBE, 2, 2, 1, Texture::RGBA8, faces, false);
	ASSERT_NE(cube.getHandle(), 0u);
	EXPECT_EQ(parameter(cube, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
	for(int f = 0; f < 6; ++f) {
		unsigned char px[16] = {};
		// Reads the texture that parameter() bound above; a cube map is read one face at a time,
		// so read(), which passes the texture's own target, does not fit.
		glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
		EXPECT_EQ(px[15], 10 + f * 40) << "face " << f;
	}
	EXPECT_EQ(Texture::wrap(cube.getHandle(), Texture::CUBE).getWidth(), 2);
	// Cube maps cannot be re-specified as one image: say so instead of claiming success
	EXPECT_FALSE(cube.setData(2, 2, Texture::RGBA8, faces));
	EXPECT_FALSE(cube.setLayerData(2, 2, 0, Texture::RGBA8, faces));
	cube.destroy();
}

TEST_F(TextureGL, ReplacingLevelsLayersAndRegions) {
	unsigned char layer[4 * 4];
	memset(layer, 77, sizeof layer);
	Texture array = Texture::create(Texture::ARRAY2D, 4, 4, 3, Texture::R8, (const void*)nullptr, false);
	EXPECT_TRUE(array.setLayerData(4, 4, 2, Texture::R8, layer));
	std::vector<unsigned char> back = read<unsigned char>(array, GL_RED, GL_UNSIGNED_BYTE, 48);
	EXPECT_EQ(back[32], 77);
	EXPECT_EQ(back[47], 77);
	EXPECT_FALSE(array.setLayerData(4, 4, 0, Texture::RG8, layer)); // format differs
	EXPECT_FALSE(array.setSubData(0, 0, 1, 1, Texture::R8, layer)); // not 2D
	array.destroy();

	Texture rows = Texture::create(Texture::ARRAY1D, 4, 3, 1, Texture::R8, (const void*)nullptr, false);
	// A layer of a 1D array is one row, so height 1 is passed and layer 1 covers bytes 4 to 7.
	EXPECT_TRUE(rows.setLayerData(4, 1, 1, Texture::R8, layer));
	back = read<unsigned char>(rows, GL_RED, GL_UNSIGNED_BYTE, 12);
	EXPECT_EQ(back[4], 77);
	EXPECT_EQ(back[7], 77);
	rows.destroy();

	Texture flat = Texture::create2D(2, 2, Texture::RGBA8);
	EXPECT_FALSE(flat.setLayerData(2, 2, 0, Texture::RGBA8, layer)); // a 2D texture has no layers
	EXPECT_FALSE(flat.setSubData(0, 0, 1, 1, Texture::RGB8, layer));
	EXPECT_TRUE(flat.setData(4, 4, Texture::R8, layer)); // re-specified, the record keeps its size
	EXPECT_EQ(level(flat, 0, GL_TEXTURE_WIDTH), 4);
	EXPECT_EQ(flat.getWidth(), 2);
	flat.destroy();

	Texture line = Texture::create(Texture::TEX1D, 4, 1, 1, Texture::R8, (const void*)nullptr, false);
	EXPECT_TRUE(line.setData(4, 1, Texture::R8, layer));
	EXPECT_EQ(read<unsigned char>(line, GL_RED, GL_UNSIGNED_BYTE, 4)[3], 77);
	line.destroy();

	Texture compressed = Texture::create2D(8, 8, Texture::BC1);
	const unsigned char green[8] = { 0xe0, 0x07, 0xe0, 0x07, 0, 0, 0, 0 };
	// Offsets and size fall on 4 x 4 block boundaries, as GL requires for compressed regions. The
	// corner pixel (7, 7) lies in the replaced block, and + 1 picks its green byte.
	EXPECT_TRUE(compressed.setSubData(4, 4, 4, 4, Texture::BC1, green));
	back = read<unsigned char>(compressed, GL_RGBA, GL_UNSIGNED_BYTE, 8 * 8 * 4);
	EXPECT_EQ(back[(7 * 8 + 7) * 4 + 1], 255);
	compressed.destroy();
}

TEST_F(TextureGL, SoftwareMipmapsAverageEveryChannel) {
	// 4 x 2 RGB: bytes per pixel come from the pixel format, not from the texture's depth
	const unsigned char rgb[24] = {
		0, 10, 20,   4, 14, 24,   100, 0, 0,   200, 0, 0,
		8, 18, 28,   12, 22, 33,  0, 0, 0,     100, 3, 255,
	};
	Texture t = Texture::create2D(4, 2, Texture::RGB8, rgb);
	t.bind();
	// Two levels, 4 x 2 and 2 x 1: building stops once the shorter side is 1.
	EXPECT_EQ(t.buildMipmaps(GL_RGB, rgb), 2);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
	std::vector<unsigned char> level1 = read<unsigned char>(t, GL_RGB, GL_UNSIGNED_BYTE, 6, 1);
	// Each value is the truncated mean of a 2 x 2 block: the first blue is (20 + 24 + 28 + 33) / 4
	// = 26.25, stored as 26, and 255 / 4 gives 63.
	const unsigned char expected[6] = { 6, 16, 26, 100, 0, 63 };
	EXPECT_EQ(level1, std::vector<unsigned char>(expected, expected + 6));
	t.destroy();

	unsigned char big[16 * 16 * 4] = {};
	Texture square = Texture::create2D(16, 16, Texture::RGBA8, big);
	square.bind();
	EXPECT_EQ(square.buildMipmaps(GL_RGBA, big), 5);
	captureOutput();
	EXPECT_EQ(square.buildMipmaps(GL_DEPTH_COMPONENT, big), 1);
	EXPECT_EQ(capturedOutput(), "Error: Cannot build mipmaps for pixel format 0x1902\n");
	square.destroy();
}

TEST_F(TextureGL, InvalidFormatsWrapAndUnits) {
	captureOutput();
	Texture bad = Texture::create2D(4, 4, (Texture::Format)24);
	Texture none = Texture::create2D(4, 4, Texture::NONE);
	EXPECT_EQ(capturedOutput(), "Error: Invalid texture format 24\nError: Invalid texture format 0\n");
	EXPECT_EQ(bad.getHandle(), 0u);
	EXPECT_EQ(none.getFormat(), Texture::NONE);

	GLuint name = 0;
	glGenTextures(1, &name);
	glBindTexture(GL_TEXTURE_2D, name);
	// GL_RGBA4 is a valid GL format without a counterpart in the enum: sizes are still read from
	// GL, while the format is NONE.
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	Texture wrapped = Texture::wrap(name, Texture::TEX2D);
	EXPECT_EQ(wrapped.getFormat(), Texture::NONE); // not in the table
	EXPECT_EQ(wrapped.getWidth(), 8);
	EXPECT_EQ(wrapped.getHeight(), 4);
	EXPECT_EQ(wrapped.getDepth(), 0);
	glDeleteTextures(1, &name);

	Texture a = Texture::create2D(1, 1, Texture::RGBA8);
	Texture b = Texture::create2D(1, 1, Texture::RGBA8);
	base::FixedFunctionMaterial m;
	m.textures[0] = a;
	m.textures[2] = b;
	// Filling units 0 and 2 involves switching the active unit, which must be back at 0 afterwards
	// because later GL calls act on whichever unit is active.
	m.apply();
	GLint active = 0, bound = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	EXPECT_EQ(active, GL_TEXTURE0);
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	b.bind(3);
	// GL_TEXTURE_BINDING_2D reports the active unit's binding, so unit 3 is selected for the query
	// and 0 put back for the checks below.
	glActiveTexture(GL_TEXTURE3);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	glActiveTexture(GL_TEXTURE0);
	EXPECT_EQ((unsigned)bound, b.getHandle());
	base::FixedFunctionMaterial().apply();
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	a.destroy();
	EXPECT_FALSE(glIsTexture(a.getHandle()) && a.getHandle());
	EXPECT_EQ(a.getHandle(), 0u);
	b.destroy();
}

TEST_F(TextureGL, VolumesAndCompressedLevels) {
	unsigned char voxels[4 * 4 * 4];
	for(int i = 0; i < 64; ++i) voxels[i] = (unsigned char)i;
	const void* levels3D[1] = { voxels };
	Texture volume = Texture::create(Texture::TEX3D, 4, 4, 4, Texture::R8, levels3D, 1);
	EXPECT_EQ(level(volume, 0, GL_TEXTURE_DEPTH), 4);
	unsigned char slice[16];
	memset(slice, 200, sizeof slice);
	// Slice 3 starts at 3 * 16 = 48, so byte 47 must keep its old value.
	EXPECT_TRUE(volume.setLayerData(4, 4, 3, Texture::R8, slice));
	std::vector<unsigned char> back = read<unsigned char>(volume, GL_RED, GL_UNSIGNED_BYTE, 64);
	EXPECT_EQ(back[47], 47);
	EXPECT_EQ(back[48], 200);
	volume.destroy();

	// Three BC1 levels of 8 x 8, 4 x 4 and 2 x 2: one block each below the first
	const unsigned char red[8] = { 0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0 };
	unsigned char first[32];
	for(int b = 0; b < 4; ++b) memcpy(first + b * 8, red, 8);
	const void* blocks[3] = { first, red, red };
	Texture chain = Texture::create(Texture::TEX2D, 8, 8, 1, Texture::BC1, blocks, 3);
	EXPECT_EQ(level(chain, 1, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), 8);
	EXPECT_EQ(level(chain, 2, GL_TEXTURE_WIDTH), 2);
	back = read<unsigned char>(chain, GL_RGBA, GL_UNSIGNED_BYTE, 2 * 2 * 4, 2);
	EXPECT_EQ(back[0], 255);
	EXPECT_EQ(back[15], 255);
	chain.destroy();
}
