/*
 * Checks how the renderer stores images, reading their texels back from OpenGL. An image is an
 * index: small RGBA ones share an atlas texture with the blank image at index 0, and others get a
 * texture of their own or show one the caller supplies. The tests follow an index through adding,
 * updating, replacing and destroying, watching which texture it uses and who may delete that
 * texture. Later ones cover images loaded from files or generated from shapes and colours, and the
 * icon list that names rectangles within an image.
 */
#include "printed.h"
#include "renderfixture.h"
#include <base/gui/skin.h>
#include <base/gui/iconlist.h>
#include <base/gui/imagegenerator.h>
#include <base/image.h>
#include "tempdirectory.h"
#include <memory>
#include <string>
#include <vector>

using gui::Skin;
using gui::ImageGenerator;

namespace {
// Each value is one texel whose bytes lie in memory as R, G, B, A, so on a little-endian machine
// 0xff0000ff is opaque red. texels() puts red in the higher byte instead, so red and blue trade
// places between the two, while greens, greys and white read the same.
std::vector<unsigned> solid(int w, int h, unsigned rgbaBytes) {
	return std::vector<unsigned>((size_t)w * h, rgbaBytes);
}
}

// Adds a way to read an image back whether it sits in the atlas or in a texture of its own. The
// fixture's renderer is new for each test, so blank is at index 0 and the first image added gets
// index 1.
class RendererImages : public RendererTest {
	protected:
	// Texels of an image as 0xAARRGGBB, read from its texture
	std::vector<unsigned> texels(int image) {
		unsigned texture = renderer->getImageTexture(image);
		// The texture stays bound afterwards, so a test that goes on to work with another one has
		// to bind that itself.
		glBindTexture(GL_TEXTURE_2D, texture);
		int tw = 0, th = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
		// The whole texture is read because glGetTexImage() cannot fetch a part of it; the image's
		// cell is cut out below.
		std::vector<unsigned char> all((size_t)tw * th * 4);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
		// Starts as the full texture and relies on getAtlasCell() leaving it alone for an image
		// outside the atlas.
		Rect cell(0, 0, tw, th);
		renderer->getAtlasCell(image, cell);
		std::vector<unsigned> out;
		for(int y = cell.y; y < cell.bottom(); ++y) {
			for(int x = cell.x; x < cell.right(); ++x) {
				const unsigned char* p = &all[((size_t)y * tw + x) * 4];
				// Alpha is cast before the shift because a value of 128 or more moved up 24 bits
				// does not fit a signed int.
				out.push_back((unsigned)p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2]);
			}
		}
		return out;
	}
};

TEST_F(RendererImages, BlankIsTheFirstAtlasCell) {
	EXPECT_EQ(renderer->getImageCount(), 1);
	EXPECT_EQ(renderer->findImage("blank"), 0);
	EXPECT_EQ(renderer->getImageSize(0), Point(1, 1));
	Rect cell;
	ASSERT_TRUE(renderer->getAtlasCell(0, cell));
	// The blank cell takes the atlas corner, which is why the first cells placed in the tests
	// below start at x 1.
	EXPECT_EQ(cell, Rect(0, 0, 1, 1));
	EXPECT_EQ(texels(0), std::vector<unsigned>{ 0xffffffffu });
}

TEST_F(RendererImages, AtlasPlacesRightOfThenBelowEarlierCells) {
	std::vector<unsigned> wide = solid(200, 10, 0xff0000ff);
	std::vector<unsigned> small = solid(50, 20, 0xff00ff00);
	int a = renderer->addImage("a", 200, 10, 4, wide.data());
	int b = renderer->addImage("b", 50, 20, 4, small.data());
	int c = renderer->addImage("c", 50, 20, 4, small.data());
	// The temporary vector lives until the end of the full statement, so its pixels are still
	// valid during the call.
	int big = renderer->addImage("big", 300, 10, 4, solid(300, 10, 0).data());
	int grey = renderer->addImage("grey", 8, 8, 1, std::vector<unsigned char>(64, 7).data());
	// Worked positions: a covers x 1 to 200 and y 0 to 9. Below blank, b would start at (0, 1) and
	// run into it, so b goes to x 201 and ends at 250. Another 50 columns would pass the atlas
	// edge, so c drops to y 10, under a.
	struct { int image; Rect cell; } cases[] = {
		{ a, Rect(1, 0, 200, 10) },		// right of blank
		{ b, Rect(201, 0, 50, 20) },	// below blank would overlap a: right of a
		{ c, Rect(1, 10, 50, 20) },		// the row is full: below a
	};
	for(auto& k : cases) {
		Rect cell;
		ASSERT_TRUE(renderer->getAtlasCell(k.image, cell)) << k.image;
		EXPECT_EQ(cell, k.cell) << k.image;
	}
	Rect cell;
	EXPECT_FALSE(renderer->getAtlasCell(big, cell));	// larger than the atlas: a texture of its own
	EXPECT_FALSE(renderer->getAtlasCell(grey, cell));	// not RGBA
	EXPECT_NE(renderer->getImageTexture(big), renderer->getImageTexture(a));
	EXPECT_EQ(texels(b), small);
	// 8 x 8 texels: with no atlas cell, the image fills its whole texture.
	EXPECT_EQ(texels(grey).size(), 64u);
}

TEST_F(RendererImages, FullAtlasGivesOwnTextures) {
	std::vector<unsigned> quarter = solid(128, 128, 0xffffffff);
	Rect cell;
	int images[4];
	// A null name is accepted, and several images may go without one.
	for(int& i : images) i = renderer->addImage(nullptr, 128, 128, 4, quarter.data());
	EXPECT_TRUE(renderer->getAtlasCell(images[0], cell));
	EXPECT_TRUE(renderer->getAtlasCell(images[1], cell));
	// The first square sits beside blank at (1, 0) and this one directly under it. A square to
	// their right would start at x 129 and need 257 columns.
	EXPECT_EQ(cell, Rect(1, 128, 128, 128));
	// Blank's cell keeps the third from the left column, and the right one is a pixel short
	EXPECT_FALSE(renderer->getAtlasCell(images[2], cell));
	EXPECT_FALSE(renderer->getAtlasCell(images[3], cell));
}

TEST_F(RendererImages, NamesLookupsAndReferences) {
	int a = renderer->addImage("", 2, 2, 4, solid(2, 2, 0).data());
	int b = renderer->addImage("same", 2, 2, 4, solid(2, 2, 0).data());
	int c = renderer->addImage("same", 2, 2, 4, solid(2, 2, 0).data());
	EXPECT_FALSE(renderer->isImageNamed(a));
	// An empty name and a null one look up the same thing: the first image without a name.
	EXPECT_EQ(renderer->findImage(""), a);
	EXPECT_EQ(renderer->findImage(nullptr), a);
	// Names need not be unique. The lookup returns the earliest holder, so the later image is
	// reachable only by its index.
	EXPECT_EQ(renderer->findImage("same"), b);
	EXPECT_NE(b, c);
	EXPECT_EQ(renderer->findImage("other"), -1);
	EXPECT_STREQ(renderer->getImageName(b), "same");
	// Bad indices give an empty name or a zero size, so callers can ask without checking first.
	EXPECT_STREQ(renderer->getImageName(99), "");
	EXPECT_EQ(renderer->getImageSize(-1), Point(0, 0));
	renderer->addImageReference(b);
	renderer->addImageReference(b);
	EXPECT_EQ(renderer->releaseImageReference(b), 1);
	EXPECT_EQ(renderer->releaseImageReference(b), 0);
	// The count stops at zero; a release too many must not turn it negative.
	EXPECT_EQ(renderer->releaseImageReference(b), 0);
}

TEST_F(RendererImages, InvalidImagesAreRefused) {
	captureOutput();
	// The pixel pointer is null in these calls, so the size and channel checks have to come before
	// any read.
	EXPECT_EQ(renderer->addImage("zero", 0, 4, 4, nullptr), -1);
	EXPECT_FALSE(renderer->updateImage(0, -1, 4, 4, nullptr));
	EXPECT_FALSE(renderer->updateImage(0, 1, 1, 5, nullptr));
	std::string out = capturedOutput();
	EXPECT_NE(out.find("Error: Invalid image size 0 x 4\n"), std::string::npos);
	EXPECT_NE(out.find("Error: Invalid image channel count 5\n"), std::string::npos);
	// Well-formed sizes this time, but the indices 5 and -1 have no entry to change.
	EXPECT_FALSE(renderer->updateImage(5, 1, 1, 4, nullptr));
	EXPECT_FALSE(renderer->setImageTexture(-1, 1, 1, 0));
	// A channel count outside 1 to 4 makes no entry that would draw with no texture
	const unsigned char pixels[4 * 4 * 8] = {};
	for(int channels : { 0, -3, 5, 8 }) {
		// Capturing starts afresh for each count, so the comparison also proves that exactly one
		// message was printed.
		captureOutput();
		EXPECT_EQ(renderer->addImage("bad", 4, 4, channels, pixels), -1) << channels;
		EXPECT_EQ(capturedOutput(), "Error: Invalid image channel count " + std::to_string(channels) + "\n");
	}
	EXPECT_EQ(renderer->findImage("bad"), -1);
	// Still just blank: a refused image must not leave an entry behind.
	EXPECT_EQ(renderer->getImageCount(), 1);
	// Drawing an index past the end draws white rather than reading past the table
	begin();
	renderer->drawImage(42, Rect(0, 0, 10, 10), 0, 0xffffff, 1.f);
	// A negative index means no image and draws nothing, unlike one past the end, which falls back
	// to white.
	renderer->drawImage(-1, Rect(20, 0, 10, 10), 0, 0xffffff, 1.f);
	renderer->end();
	EXPECT_EQ(rgb(5, 5), 0xffffffu);
	EXPECT_EQ(rgb(25, 5), 0u);
}

TEST_F(RendererImages, DestroyedImagesDrawWhiteAndLoseTheirName) {
	std::vector<unsigned> red = solid(4, 4, 0xff0000ff);
	int atlas = renderer->addImage("red", 4, 4, 4, red.data());
	// Three channels keep this image out of the atlas, so the test destroys one image of each
	// storage kind. 4 * 4 * 3 = 48 bytes.
	int own = renderer->addImage("grey", 4, 4, 3, std::vector<unsigned char>(48, 0x40).data());
	// Blank can't be destroyed, since other images fall back to it. Indices outside the table are
	// ignored.
	renderer->destroyImage(0);
	renderer->destroyImage(-3);
	renderer->destroyImage(99);
	EXPECT_EQ(renderer->findImage("blank"), 0);
	renderer->destroyImage(atlas);
	renderer->destroyImage(own);
	EXPECT_EQ(renderer->findImage("red"), -1);
	EXPECT_EQ(renderer->findImage("grey"), -1);
	// A destroyed index stays usable and reports blank's size, which fits the white it draws.
	EXPECT_EQ(renderer->getImageSize(atlas), Point(1, 1));
	begin();
	renderer->drawImage(atlas, Rect(0, 0, 10, 10), 0, 0xffffff, 1.f);
	renderer->drawImage(own, Rect(20, 0, 10, 10), 0, 0xffffff, 1.f);
	renderer->end();
	EXPECT_EQ(rgb(5, 5), 0xffffffu);
	EXPECT_EQ(rgb(25, 5), 0xffffffu);
	// The freed cell takes a new image
	int next = renderer->addImage("next", 4, 4, 4, red.data());
	Rect cell;
	ASSERT_TRUE(renderer->getAtlasCell(next, cell));
	// The same place the destroyed red image had, right beside blank.
	EXPECT_EQ(cell, Rect(1, 0, 4, 4));
	// A destroyed index can be filled again
	EXPECT_TRUE(renderer->updateImage(atlas, 2, 2, 4, solid(2, 2, 0xff00ff00).data()));
	// Refilling the index must leave blank's texel untouched, as the next check confirms.
	EXPECT_EQ(texels(atlas), solid(2, 2, 0xff00ff00));
	EXPECT_EQ(texels(0), std::vector<unsigned>{ 0xffffffffu });
	// Destroying twice, or an image showing a caller's texture, deletes no texture but its own
	const unsigned blank = renderer->getImageTexture(0);
	// This index was destroyed above and now draws from blank's texture. Deleting whatever texture
	// it shows would take the atlas, and the images in it, along.
	renderer->destroyImage(own);
	EXPECT_TRUE(glIsTexture(blank));
	unsigned given = 0;
	glGenTextures(1, &given);
	// glGenTextures() only reserves a name. glIsTexture() reports true once the name has been
	// bound, so the check below needs this call.
	glBindTexture(GL_TEXTURE_2D, given);
	int lent = renderer->createImage("lent", 8, 8, given);
	renderer->destroyImage(lent);
	EXPECT_TRUE(glIsTexture(given));
	glDeleteTextures(1, &given);
}

TEST_F(RendererImages, UpdatesMoveBetweenAtlasAndOwnTextures) {
	int image = renderer->addImage("img", 4, 4, 4, solid(4, 4, 0xff0000ff).data());
	Rect cell;
	// Too wide for the atlas, so the image gives up its cell for a texture of its own while its
	// index stays the same.
	ASSERT_TRUE(renderer->updateImage(image, 300, 2, 4, solid(300, 2, 0xff00ff00).data()));
	EXPECT_FALSE(renderer->getAtlasCell(image, cell));
	EXPECT_EQ(renderer->getImageSize(image), Point(300, 2));
	unsigned own = renderer->getImageTexture(image);
	// 3 x 3 would fit the atlas again, but an image that has its own texture keeps it.
	ASSERT_TRUE(renderer->updateImage(image, 3, 3, 4, solid(3, 3, 0xffff0000).data()));
	EXPECT_EQ(renderer->getImageTexture(image), own);		// re-specified in place
	// Uploaded as 0xffff0000, bytes 0, 0, 255, 255, which is blue; texels() returns that as
	// 0xff0000ff.
	EXPECT_EQ(texels(image), solid(3, 3, 0xff0000ffu));

	int other = renderer->addImage("other", 4, 4, 4, solid(4, 4, 0).data());
	unsigned texture = 0;
	glGenTextures(1, &texture);
	// Handing over a texture takes the image out of the atlas. The size is the one the caller
	// states, and it is returned as given.
	EXPECT_TRUE(renderer->setImageTexture(other, 16, 8, texture));
	EXPECT_FALSE(renderer->getAtlasCell(other, cell));
	EXPECT_EQ(renderer->getImageTexture(other), texture);
	EXPECT_EQ(renderer->getImageSize(other), Point(16, 8));
	int created = renderer->createImage("made", 5, 6, texture);
	// Two images may show the same caller's texture.
	EXPECT_EQ(renderer->getImageTexture(created), texture);
}

TEST_F(RendererImages, DeletedRenderersReleaseTheTexturesTheyMade) {
	// Its atlas and the textures of large images go with it; a texture a caller gave stays the caller's
	int large = renderer->addImage("large", 300, 2, 4, solid(300, 2, 0xff00ff00).data());
	int grown = renderer->addImage("grown", 4, 4, 4, solid(4, 4, 0xff0000ff).data());
	// This image starts in the atlas and moves out, so its texture was made by an update rather
	// than by addImage(). The renderer has to release both kinds.
	ASSERT_TRUE(renderer->updateImage(grown, 260, 3, 4, solid(260, 3, 0xff0000ff).data()));
	unsigned given = 0;
	glGenTextures(1, &given);
	glBindTexture(GL_TEXTURE_2D, given);
	renderer->createImage("given", 8, 8, given);
	int replaced = renderer->addImage("replaced", 270, 1, 4, solid(270, 1, 0).data());
	const unsigned dropped = renderer->getImageTexture(replaced);
	ASSERT_TRUE(renderer->setImageTexture(replaced, 8, 8, given));
	// The names are noted while the renderer can still be asked; after its deletion only OpenGL
	// knows whether they exist.
	const unsigned made[3] = { renderer->getImageTexture(0), renderer->getImageTexture(large), renderer->getImageTexture(grown) };
	// Without this check, names that never were textures would pass the test after the deletion
	// too.
	for(unsigned t : made) ASSERT_TRUE(glIsTexture(t));
	delete renderer;
	// Cleared so that the fixture does not keep a pointer to the deleted renderer.
	renderer = nullptr;
	for(unsigned t : made) EXPECT_FALSE(glIsTexture(t));
	EXPECT_TRUE(glIsTexture(given));
	glDeleteTextures(1, &given);
	glDeleteTextures(1, &dropped);
}

// Adds a directory for tests that load images from disk.
class ImageFiles : public RendererImages {
	protected:
	// Must stay declared before dir: members are initialised in declaration order, and dir copies
	// its path.
	TempDirectory temp;
	std::string dir = temp.path;
};

TEST_F(ImageFiles, LoadsThroughThePathPrefix) {
	base::Image png(3, 2, 4);
	for(int i = 0; i < 6; ++i) ((unsigned*)png.pixels)[i] = 0xff00ff00;
	ASSERT_EQ(png.savePNG((dir + "/icon.png").c_str()), 0);
	// The prefix is put in front of the name as it is, so the slash has to be part of it.
	renderer->setImagePath((dir + "/").c_str());
	int image = renderer->loadImage("icon.png");
	// Above zero rules out both a failure, -1, and blank.
	ASSERT_GT(image, 0);
	EXPECT_STREQ(renderer->getImageName(image), "icon.png");
	EXPECT_EQ(renderer->getImageSize(image), Point(3, 2));
	EXPECT_EQ(texels(image), solid(3, 2, 0xff00ff00u));
	EXPECT_EQ(renderer->loadImage("missing.png"), -1);
	renderer->setImagePath("");
	// An image called "icon.png" is still registered, yet loading fails: loadImage() goes by the
	// file and does not fall back to an image already held under that name.
	EXPECT_EQ(renderer->loadImage("icon.png"), -1);
	// The longer path is a different name, so the same file becomes a second image.
	EXPECT_GT(renderer->loadImage((dir + "/icon.png").c_str()), image);
}

// ------------------------------------------------------------------------------------------

TEST_F(RendererImages, DefaultSkinFromTwoColours) {
	std::unique_ptr<Skin> skin(renderer->createDefaultSkin(0xff404040, 0xff808080));
	ASSERT_GE(skin->image, 0);
	EXPECT_EQ(renderer->findImage("default"), skin->image);
	EXPECT_EQ(renderer->getImageSize(skin->image), Point(8, 8));
	EXPECT_EQ(skin->getStateCount(), 4);
	EXPECT_EQ(skin->font, nullptr);
	EXPECT_EQ(skin->fontAlign, 5);
	// The four states lie in a 2 x 2 grid of 4 x 4 cells: normal, highlight, pressed, disabled.
	const Rect cells[4] = { Rect(0, 0, 4, 4), Rect(4, 0, 4, 4), Rect(0, 4, 4, 4), Rect(4, 4, 4, 4) };
	for(int i = 0; i < 4; ++i) {
		const Skin::State& s = skin->getStateRecord(i);
		EXPECT_EQ(s.rect, cells[i]);
		EXPECT_EQ(s.border.left + s.border.top + s.border.right + s.border.bottom, 8);
		EXPECT_EQ(s.foreColour, 0xffffffffu);
	}
	std::vector<unsigned> t = texels(skin->image);
	auto px = [&](int x, int y) { return t[y * 8 + x]; };
	EXPECT_EQ(px(0, 0), 0xff404040u);
	EXPECT_EQ(px(3, 3), 0xff404040u);
	EXPECT_EQ(px(1, 1), 0xff808080u);
	EXPECT_EQ(px(2, 2), 0xff808080u);
	// The shades are added per channel in decimal: 0x40 is 64, and 64 + 40 = 104 = 0x68. Pressed
	// gives 64 - 30 = 34 = 0x22.
	EXPECT_EQ(px(4, 0), 0xff686868u);		// highlight: line + 40
	EXPECT_EQ(px(0, 4), 0xff222222u);		// pressed: line - 30
	EXPECT_EQ(px(1, 5), 0xff626262u);		// pressed: fill - 30
	EXPECT_EQ(px(7, 7), 0xff040404u);		// disabled: line - 60
	// Disabled darkens its line by 60 but its fill only by 30: 128 - 30 = 98 = 0x62.
	EXPECT_EQ(px(5, 5), 0xff626262u);
}

TEST_F(RendererImages, ShadesClampAndKeepAlpha) {
	std::unique_ptr<Skin> skin(renderer->createDefaultSkin(0x80f00a10, 0x40101010));
	std::vector<unsigned> t = texels(skin->image);
	// Red 240 + 40 would be 280 and stops at 255, green 10 + 40 = 50 = 0x32, blue 16 + 40 = 56 =
	// 0x38. Without the cap, red would carry into the alpha byte.
	EXPECT_EQ(t[4], 0x80ff3238u);		// highlight line: red capped at 255
	// Red 240 - 60 = 180 = 0xb4; green and blue would fall below zero, and a borrow there would
	// spoil the channel above.
	EXPECT_EQ(t[7 * 8 + 7], 0x80b40000u);	// disabled line: floored at 0
	EXPECT_EQ(t[5 * 8 + 5], 0x40000000u);	// disabled fill
}

TEST_F(RendererImages, GeneratingUnderAnExistingNameReplacesPixels) {
	ImageGenerator gen;
	gen.kind = ImageGenerator::BOX;
	gen.radius = 2;
	gen.core = { 2, 2 };
	// Each pair is the line colour followed by the fill colour.
	gen.colours[0] = { 0xffff0000, 0xff0000ff };
	int first = renderer->generateImage("box", &gen);
	gen.colours[0] = { 0xff00ff00, 0xff0000ff };
	int second = renderer->generateImage("box", &gen);
	EXPECT_EQ(first, second);
	// Index 2 is column 2 of the top row, just past the two corner columns. It shows the second
	// call's line colour, so the pixels were replaced although the index stayed.
	EXPECT_EQ(texels(first)[2], 0xff00ff00u);	// top edge
	// Blank and one box: generating again under the same name adds no entry.
	EXPECT_EQ(renderer->getImageCount(), 2);
	gen.kind = 7;
	EXPECT_EQ(renderer->generateImage("bad", &gen), -1);
	gen.kind = ImageGenerator::GLYPHS;
	// Glyph cells need more room than three pixels, so this size is refused.
	gen.radius = 3;
	EXPECT_EQ(renderer->generateImage("glyphs", &gen), -1);
	EXPECT_EQ(renderer->generateImage("none", nullptr), -1);
	gen.kind = ImageGenerator::BOX;
	// A side is twice the radius plus the core: 2 * 100000 + 2 = 200002. The call has to fail with
	// a message instead of trying to build the image.
	gen.radius = 100000;
	captureOutput();
	EXPECT_EQ(renderer->generateImage("huge", &gen), -1);
	EXPECT_EQ(capturedOutput(), "Error: Invalid generated image size 200002 x 200002\n");
}

namespace {
// Cell k's mask of a generated box image: '#' line, '.' fill, ' ' outside
std::vector<std::string> maskOf(const std::vector<unsigned>& t, int width, int ox, int oy, int cw, int ch, unsigned line) {
	std::vector<std::string> rows;
	for(int y = 0; y < ch; ++y) {
		std::string row;
		for(int x = 0; x < cw; ++x) {
			unsigned p = t[(oy + y) * width + ox + x];
			// Outside is tested first, as a fully transparent pixel has the value 0. Whatever is
			// neither 0 nor the line colour counts as fill, so the line colour passed in must
			// match the cell.
			row += p == 0 ? ' ' : p == line ? '#' : '.';
		}
		rows.push_back(row);
	}
	return rows;
}
}

TEST_F(RendererImages, BoxCornersBySquareRoundAndChamfer) {
	ImageGenerator gen;
	gen.kind = ImageGenerator::BOX4;
	gen.radius = 3;
	gen.line.b = 1;
	gen.core = { 2, 1 };
	gen.corner[0] = ImageGenerator::ROUND;
	gen.corner[1] = ImageGenerator::CHAMFER;
	gen.corner[2] = ImageGenerator::SQUARE;
	gen.corner[3] = ImageGenerator::CHAMFER;
	// Line colours differ only in their lowest byte, 1 to 4, which makes it possible to tell which
	// cell a line pixel was drawn for.
	for(int k = 0; k < 4; ++k) gen.colours[k] = { 0xff000000u | (unsigned)(k + 1), 0xffffffff };
	int image = renderer->generateImage("corners", &gen);
	// A cell is 2 * 3 + 2 = 8 wide and 2 * 3 + 1 = 7 high, and the four states form a 2 x 2 grid.
	ASSERT_EQ(renderer->getImageSize(image), Point(16, 14));
	std::vector<unsigned> t = texels(image);
	std::vector<std::string> cell = maskOf(t, 16, 0, 0, 8, 7, 0xff000001);
	// Round top-left, chamfered top-right, square bottom-left, chamfered bottom-right
	std::vector<std::string> want = {
		"  ####  ",
		" #....# ",
		"#......#",
		"#......#",
		"#......#",
		"#.....# ",
		"######  ",
	};
	EXPECT_EQ(cell, want);
	// Every cell has the same shape in its own colours
	for(int k = 1; k < 4; ++k) {
		// Cell 3 starts at (8, 7). A line drawn in another cell's colour would come out as '.'
		// here and break the match.
		std::vector<std::string> other = maskOf(t, 16, (k & 1) * 8, (k / 2) * 7, 8, 7, 0xff000000u | (unsigned)(k + 1));
		EXPECT_EQ(other, cell) << k;
	}
}

TEST_F(RendererImages, GlyphSheetHasArrowsDiscAndCross) {
	ImageGenerator gen;
	gen.kind = ImageGenerator::GLYPHS;
	gen.radius = 12;
	int image = renderer->generateImage("glyphs", &gen);
	// For glyphs the radius is the side of a square cell: three across and two down gives 36 x 24.
	ASSERT_EQ(renderer->getImageSize(image), Point(36, 24));
	std::vector<unsigned> t = texels(image);
	// Turns a cell number and a position inside it into a sheet index: cell 4 is row 1, column 1,
	// so it begins at (12, 12).
	auto px = [&](int cell, int x, int y) { return t[(12 * (cell / 3) + y) * 36 + 12 * (cell % 3) + x]; };
	const unsigned on = 0xffffffff;
	// Up arrow: narrow at the top, wide at the bottom; down arrow mirrored
	int g = (6 - 1) / 2;
	// g is 2, so the tip is at row 4 of the cell. It is one pixel wide there, and three rows
	// further down the arrow has widened to reach x 3.
	EXPECT_EQ(px(0, 6, 6 - g), on);
	EXPECT_EQ(px(0, 5, 6 - g), 0u);
	EXPECT_EQ(px(0, 3, 6 - g + 3), on);
	EXPECT_EQ(px(1, 6, 6 + g), on);
	EXPECT_EQ(px(1, 3, 6 + g - 3), on);
	// Cells 2 and 3 are the same arrow turned sideways, pointing left with its tip at x 4 and
	// right with its tip at x 8.
	EXPECT_EQ(px(2, 6 - g, 6), on);
	EXPECT_EQ(px(2, 6 - g, 5), 0u);
	EXPECT_EQ(px(3, 6 + g, 6), on);
	// Disc of radius 3 around the centre
	EXPECT_EQ(px(4, 6, 6), on);
	EXPECT_EQ(px(4, 9, 6), on);
	EXPECT_EQ(px(4, 10, 6), 0u);
	// Three across and three down is about 4.2 from the centre, outside the radius, so a filled
	// square would fail here.
	EXPECT_EQ(px(4, 9, 9), 0u);
	// Cross: both diagonals, not the axes
	EXPECT_EQ(px(5, 6 + 3, 6 + 3), on);
	EXPECT_EQ(px(5, 6 - 3, 6 + 3), on);
	EXPECT_EQ(px(5, 6, 9), 0u);
	// Glyph edges are hard: a texel is either fully transparent or opaque white, with no blended
	// steps.
	for(int y = 0; y < 24; ++y) for(int x = 0; x < 36; ++x) EXPECT_TRUE(t[y * 36 + x] == 0 || t[y * 36 + x] == on);
}

// ------------------------------------------------------------------------------------------

TEST(IconList, NamesRectanglesAndRemoval) {
	gui::IconList icons;
	EXPECT_EQ(icons.addIcon("a", Rect(0, 0, 8, 8)), 0);
	EXPECT_EQ(icons.addIcon("b", Rect(8, 0, 8, 8)), 1);
	// A repeated name is accepted and gets its own index, but lookups by name find the first.
	EXPECT_EQ(icons.addIcon("a", Rect(16, 0, 8, 8)), 2);
	EXPECT_EQ(icons.getIconIndex("a"), 0);
	EXPECT_EQ(icons.getIconIndex(nullptr), -1);
	EXPECT_EQ(icons.getIconIndex("c"), -1);
	EXPECT_EQ(icons.getIconRect(-1), nullptr);
	EXPECT_EQ(icons.getIconRect(3), nullptr);
	// Index 5 and 7 have no icon. These calls must change nothing, which the counts and rectangles
	// below depend on.
	icons.setIconRect(5, Rect());
	icons.setIconName(5, "x");
	icons.removeIcon(7);
	icons.setIconRect(1, Rect(1, 2, 3, 4));
	icons.setIconName(1, "c");
	EXPECT_EQ(*icons.getIconRect(icons.getIconIndex("c")), Rect(1, 2, 3, 4));
	// Removing an icon moves the later ones down, so the second "a" goes from index 2 to 1.
	// Indices a caller kept from before a removal may then mean another icon.
	icons.removeIcon(0);
	EXPECT_EQ(icons.getIconCount(), 2);
	EXPECT_EQ(icons.getIconIndex("a"), 1);
	EXPECT_EQ(*icons.getIconRect(1), Rect(16, 0, 8, 8));
	std::string longName(80, 'n');
	int i = icons.addIcon(longName.c_str(), Rect());
	// Names are cut to 63 characters, so two long names that differ only after that point become
	// the same.
	EXPECT_EQ(std::string(icons.getIconName(i)), longName.substr(0, 63));
	icons.setImage(4);
	EXPECT_EQ(icons.getImage(), 4);
	icons.clear();
	EXPECT_EQ(icons.getIconCount(), 0);
}
