#include <base/colour.h>
#include <gtest/gtest.h>

TEST(Colour, FromPackedIgnoresTopByte) {
	Colour c(0x7fff8000u, 0.25f);
	EXPECT_EQ(c, Colour(1, 128 / 255.f, 0, 0.25f));
	c.setRGB(0xffff8000u);
	EXPECT_EQ(c, Colour(1, 128 / 255.f, 0, 1));
}

TEST(Colour, PackingTruncatesAndStaysUnsigned) {
	struct { Colour c; unsigned rgb, argb; } cases[] = {
		{Colour(1, 1, 1, 1), 0xffffff, 0xffffffff},
		{Colour(0.5f, 0, 1, 0.5f), 0x7f00ff, 0x7f7f00ff}, // 0.5 contributes 127
		{Colour(0, 0, 0, 0.99f), 0, 0xfc000000},
		{Colour::transparent, 0, 0},
		{Colour::orange, 0xff7f00, 0xffff7f00},
	};
	for(auto& t : cases) {
		EXPECT_EQ(t.c.toRGB(), t.rgb);
		EXPECT_EQ(t.c.toARGB(), t.argb);
	}
	// Channels above 1 are added, not masked: a red of 2 spills into the alpha byte
	EXPECT_EQ(Colour(2, 0, 0, 0).toRGB(), 510u << 16);
	// Round trip of every byte value
	for(unsigned v = 0; v < 256; ++v) EXPECT_EQ(Colour(v * 0x010101u).toRGB(), v * 0x010101u) << v;
}

TEST(Colour, NamedConstants) {
	EXPECT_EQ(Colour(), Colour::white);
	EXPECT_EQ(Colour::pink, Colour(1, 0, 0.5f, 1));
	EXPECT_EQ(Colour::grey.toRGB(), 0x7f7f7fu);
}
