/*
 * Checks the GUI renderer from outside: a test issues draw requests between begin() and end(),
 * then reads pixels back with rgb() or asks getDrawCount() how many draws the frame took. Pixels
 * show where a shape landed and in which order, while the count shows how requests were merged
 * into batches. Clips and transforms act on the requests that follow them, so their place in the
 * sequence is part of each test. Rectangles are x, y, width, height, which puts the last covered
 * pixel at x + width - 1.
 */
#include "renderfixture.h"
#include <base/gui/skin.h>
#include <base/gui/iconlist.h>
#include <base/shader.h>
#include <cmath>
#include <memory>
#include <vector>

using gui::Skin;

namespace {
// 4 x 4 RGBA: red, green over blue, white in 2 x 2 quadrants
std::vector<unsigned char> quadrants() {
	// Row by row, so the index is the quadrant's row times two plus its column: texel (3, 1) gives
	// (1 / 2) * 2 + 3 / 2 = 1, green.
	const unsigned colours[4] = { 0xff0000, 0x00ff00, 0x0000ff, 0xffffff };
	std::vector<unsigned char> p(64);
	for(int y = 0; y < 4; ++y) {
		for(int x = 0; x < 4; ++x) {
			unsigned c = colours[(y / 2) * 2 + x / 2];
			unsigned char* o = &p[(y * 4 + x) * 4];
			// Red needs no mask because the table's colours have an empty top byte. Alpha is
			// written separately as opaque.
			o[0] = c >> 16; o[1] = c >> 8 & 0xff; o[2] = c & 0xff; o[3] = 0xff;
		}
	}
	return p;
}

// A one-state skin over an image cell
Skin* cellSkin(int image, const Rect& cell, short border = 0) {
	// The caller owns the result; the tests here put it straight into a unique_ptr. An image of -1
	// makes a skin that draws no background, which the text tests use to get a caption alone.
	Skin* skin = new Skin(0);
	skin->setState(0, cell, Skin::Border { border, border, border, border }, 0xffffffff, 0xffffffff, Point());
	skin->image = image;
	return skin;
}
}

TEST_F(RendererTest, RectanglesBlendOverTheTarget) {
	begin();
	renderer->drawRect(Rect(10, 10, 20, 20), 0xffff0000);
	// Alpha 0x80 is 128 of 255, so full blue over black comes out near 128. The check allows 2
	// either way for rounding.
	renderer->drawRect(Rect(40, 10, 10, 10), 0x800000ff);
	renderer->drawRect(Rect(0, 40, 10, 10), 0x0000ff00);	// transparent: nothing
	renderer->end();
	EXPECT_EQ(rgb(10, 10), 0xff0000u);
	EXPECT_EQ(rgb(29, 29), 0xff0000u);
	EXPECT_EQ(rgb(30, 30), 0u);
	EXPECT_EQ(rgb(9, 10), 0u);
	EXPECT_NEAR((int)(rgb(45, 15) & 0xff), 128, 2);
	EXPECT_EQ(rgb(5, 45), 0u);
	// All the rectangles of the frame share one draw, although their colours differ.
	EXPECT_EQ(renderer->getDrawCount(), 1);
}

TEST_F(RendererTest, LogicalSizeScalesToTheViewport) {
	// The GUI is 32 units across the 64 pixel target, so one unit covers two pixels: the clip's
	// right edge at 8 falls on pixel 16, and the rectangle's bottom at 16 on pixel 32.
	begin(32);
	renderer->pushClip(Rect(0, 0, 8, 32));
	renderer->drawRect(Rect(0, 0, 16, 16), 0xff00ff00);
	renderer->popClip();
	renderer->end();
	EXPECT_EQ(rgb(15, 31), 0x00ff00u);	// GUI (7, 15)
	EXPECT_EQ(rgb(16, 5), 0u);			// clipped at GUI x 8
	// The clip reaches down to GUI y 32, so only the rectangle's own bottom edge can keep this
	// pixel dark.
	EXPECT_EQ(rgb(5, 32), 0u);
}

TEST_F(RendererTest, EmptyFrameLeavesStateUntouched) {
	// These three settings are the reverse of what a frame that draws leaves behind, so finding
	// them unchanged shows that end() did no state setup at all.
	glEnable(GL_DEPTH_TEST);
	glDisable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	begin();
	renderer->pushClip(Rect(0, 0, 10, 10));
	renderer->drawRect(Rect(20, 20, 5, 5), 0xffffffff);	// outside the clip
	renderer->popClip();
	renderer->drawRect(Rect(70, 0, 5, 5), 0xffffffff);	// outside the GUI
	Point two[2] = { Point(1, 1), Point(20, 20) };
	// Shapes without extent count as nothing drawn: a line of no points, a polygon of two, and a
	// null skin even when it comes with a caption.
	renderer->drawLine(0, two, 1, Point(), 0xffffffff);
	renderer->drawPolygon(2, two, Point(), 0xffffffff);
	renderer->drawSkin(nullptr, Rect(0, 0, 10, 10), 0xffffffff, 0, "x");
	renderer->end();
	EXPECT_EQ(renderer->getDrawCount(), 0);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	int program = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ(program, 0);
}

TEST_F(RendererTest, FrameSetsAndRestoresState) {
	// Depth testing is turned on first to show that a frame with content switches it off and
	// leaves it off. Code that draws depth-tested geometry after the GUI has to enable it again.
	glEnable(GL_DEPTH_TEST);
	begin();
	renderer->drawRect(Rect(0, 0, 4, 4), 0xffffffff);
	renderer->end();
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	unsigned char depthWrites = 0;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
	// Depth writes must be on again after the frame, since glClear() obeys the same mask and would
	// otherwise leave the depth buffer as it was.
	EXPECT_TRUE(depthWrites);
	EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
}

TEST_F(RendererTest, GUIWithoutAreaDrawsNothing) {
	// A GUI size of zero gives no scale to map onto the viewport, so the whole frame has to be
	// dropped.
	renderer->begin(Point(0, 0), Point(WIDTH, HEIGHT));
	renderer->drawRect(Rect(0, 0, 4, 4), 0xffffffff);
	renderer->end();
	EXPECT_EQ(renderer->getDrawCount(), 0);
	// Requests outside a frame are dropped
	renderer->drawRect(Rect(0, 0, 4, 4), 0xffffffff);
	// An end() without a matching begin() must also pass without drawing what was requested before
	// it.
	renderer->end();
	EXPECT_EQ(rgb(1, 1), 0u);
}

TEST_F(RendererTest, NestedClipsCutEachOther) {
	begin();
	renderer->pushClip(Rect(10, 10, 30, 30));
	// The two clips meet in x 20 to 39 and y 10 to 24. The pixels tested below are two opposite
	// corners of that area and one neighbour beyond each of its four sides.
	renderer->pushClip(Rect(20, 0, 40, 25));
	renderer->drawRect(Rect(0, 0, 64, 64), 0xffffffff);
	renderer->popClip();
	renderer->pushClip(Rect(0, 0, 0, 0));	// an empty clip hides everything under it
	renderer->drawRect(Rect(0, 0, 64, 64), 0xffff0000);
	// Popping goes back one level at a time: first the empty clip, then the outer one from the top
	// of the test.
	renderer->popClip();
	renderer->popClip();
	renderer->end();
	expectPixels({ { 20, 10, 0xffffff }, { 39, 24, 0xffffff }, { 19, 15, 0 }, { 40, 15, 0 }, { 25, 25, 0 }, { 25, 9, 0 } });
}

TEST_F(RendererTest, TransformMovesAndScalesRequests) {
	begin();
	// Scale 2, then move by (10, 20): the square from 0 to 5 lands on x 10 to 19 and y 20 to 29.
	renderer->setTransform(gui::Transform2D(2, 0, 0, 2, 10, 20));
	renderer->drawRect(Rect(0, 0, 5, 5), 0xff00ff00);
	// The clip passes through the current transform too: x is 10 * 2 + 10 = 30 and y is 0 * 2 + 20
	// = 20, with both sides doubled to 10.
	renderer->pushClip(Rect(10, 0, 5, 5));		// (30, 20, 10, 10) on screen
	renderer->drawRect(Rect(0, 0, 64, 64), 0xffff0000);
	renderer->popClip();
	// A default transform is the identity. setTransform() replaces the current one rather than
	// adding to it.
	renderer->setTransform(gui::Transform2D());
	renderer->end();
	expectPixels({ { 10, 20, 0x00ff00 }, { 19, 29, 0x00ff00 }, { 20, 30, 0 }, { 30, 20, 0xff0000 }, { 39, 29, 0xff0000 }, { 40, 29, 0 } });
}

TEST_F(RendererTest, SameTextureMergesAcrossOtherTexturesUnlessItWouldCover) {
	const gui::Font* f = dejaVu();
	std::unique_ptr<Skin> skin(renderer->createDefaultSkin(0xff404040, 0xff808080));
	begin();
	renderer->drawSkin(skin.get(), Rect(0, 0, 10, 10), 0xffffffff, 0, nullptr);
	renderer->drawText(Point(20, 0), f, 12, 0xffffffff, "Hi");
	// This skin touches nothing of the text between, so it can join the first skin's batch without
	// changing the picture: one draw for the skins, one for the text.
	renderer->drawSkin(skin.get(), Rect(40, 0, 10, 10), 0xffffffff, 0, nullptr);
	renderer->end();
	EXPECT_EQ(renderer->getDrawCount(), 2);

	begin();
	renderer->drawSkin(skin.get(), Rect(0, 0, 10, 10), 0xffffffff, 0, nullptr);
	renderer->drawText(Point(20, 0), f, 12, 0xffffffff, "Hi");
	renderer->drawRect(Rect(18, 0, 20, 10), 0xffff0000);	// over the text: must draw after it
	renderer->end();
	// Moving the rectangle into the first skin's batch would put it under the text. Keeping the
	// requested order costs a third draw.
	EXPECT_EQ(renderer->getDrawCount(), 3);
	EXPECT_EQ(rgb(21, 5), 0xff0000u);
}

TEST_F(RendererTest, ClipChangesOnlySplitBatchesWhenTheyShowDifferently) {
	begin();
	renderer->drawRect(Rect(0, 0, 10, 10), 0xffffffff);
	renderer->pushClip(Rect(0, 20, 64, 20));
	renderer->drawRect(Rect(5, 25, 10, 10), 0xffffffff);		// wholly inside: shares the batch
	renderer->drawRect(Rect(30, 10, 10, 20), 0xff00ff00);		// cut by the clip: a batch of its own
	renderer->popClip();
	renderer->end();
	// The clip spans y 20 to 39. The rectangle at y 25 to 34 looks the same with or without it,
	// while the one at y 10 to 29 loses its upper half and needs the clip applied.
	EXPECT_EQ(renderer->getDrawCount(), 2);
	EXPECT_EQ(rgb(35, 15), 0u);
	EXPECT_EQ(rgb(35, 25), 0x00ff00u);
	EXPECT_EQ(rgb(10, 30), 0xffffffu);
}

TEST_F(RendererTest, ManyQuadsSpillIntoFurtherBatches) {
	begin();
	// The squares run through a 64 x 64 grid again and again, reaching (63, 63) first at i = 4095.
	// At four vertices each, 16384 of them fill the first batch and the other 3616 go into the
	// second.
	for(int i = 0; i < 20000; ++i) renderer->drawRect(Rect(i % 64, (i / 64) % 64, 1, 1), 0xff0000ff);
	renderer->end();
	EXPECT_EQ(renderer->getDrawCount(), 2);		// 80000 vertices do not fit 16-bit indices
	EXPECT_EQ(rgb(63, 63), 0x0000ffu);
}

TEST_F(RendererTest, NinePartKeepsBordersAndShrinksThem) {
	std::unique_ptr<Skin> skin(renderer->createDefaultSkin(0xff404040, 0xff808080));
	begin();
	renderer->drawSkin(skin.get(), Rect(10, 10, 30, 20), 0xffffffff, 0, nullptr);
	// State 3 is the disabled one. The borders must shrink to fit three pixels; at full size they
	// would spill over to x 53, which is checked to stay empty.
	renderer->drawSkin(skin.get(), Rect(50, 10, 3, 3), 0xffffffff, 3, nullptr);	// narrower than its borders
	renderer->end();
	EXPECT_EQ(rgb(10, 20), 0x404040u);		// outer border column: line colour
	EXPECT_EQ(rgb(11, 20), 0x808080u);
	EXPECT_EQ(rgb(25, 20), 0x808080u);		// stretched centre
	// The right edge is at 10 + 30 - 1 = 39, so the border column there must keep its width while
	// the centre stretches.
	EXPECT_EQ(rgb(39, 20), 0x404040u);
	EXPECT_EQ(rgb(25, 10), 0x404040u);
	EXPECT_EQ(rgb(50, 10), 0x040404u);		// disabled state's line
	EXPECT_EQ(rgb(53, 10), 0u);
}

TEST_F(RendererTest, SkinWithoutBordersStretchesItsCell) {
	unsigned pixels[4] = { 0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff };	// bytes R, G, B, A
	int image = renderer->addImage("quad", 2, 2, 4, pixels);
	// The cell is the green texel at the top right. Its neighbours are red and white, so sampling
	// beyond the cell would show in the corner pixels tested below.
	std::unique_ptr<Skin> skin(cellSkin(image, Rect(1, 0, 1, 1)));
	std::unique_ptr<Skin> none(cellSkin(-1, Rect(0, 0, 1, 1)));
	begin();
	renderer->drawSkin(skin.get(), Rect(0, 0, 20, 20), 0xffffffff, 0, nullptr);
	renderer->drawSkin(none.get(), Rect(30, 0, 20, 20), 0xffffffff, 0, nullptr);
	renderer->end();
	EXPECT_EQ(rgb(0, 0), 0x00ff00u);
	EXPECT_EQ(rgb(19, 19), 0x00ff00u);
	EXPECT_EQ(rgb(35, 5), 0u);
}

TEST_F(RendererTest, TextDrawsAndReturnsThePen) {
	const gui::Font* f = dejaVu();
	begin();
	// The number after the string limits how many characters are drawn, and 0 means all of them.
	// The result is the pen position after the last one.
	Point end = renderer->drawText(Point(2, 2), "Hello", 0, f, 12, 0xffffffff);
	Point lf = renderer->drawText(Point(5, 40), "\n\n", 0, f, 12, 0xffffffff);
	// Fully transparent text is skipped outright, so the pen comes back where it started instead
	// of after "Hi".
	Point hidden = renderer->drawText(Point(5, 50), "Hi", 0, f, 12, 0x00ffffff);
	Point partial = renderer->drawText(Point(0, 30), "Hello", 2, f, 12, 0xffffffff);
	renderer->end();
	int line = f->getLineHeight(12);
	EXPECT_EQ(end, Point(2 + f->getTextSize("Hello", 12).x, 2));
	// Each line break sends the pen back to the starting x and down by one line height.
	EXPECT_EQ(lf, Point(5, 40 + 2 * line));
	EXPECT_EQ(hidden, Point(5, 50));
	EXPECT_EQ(partial, Point(f->getTextSize("He", 12).x, 30));
	int lit = 0;
	for(int y = 2; y < 2 + line; ++y) for(int x = 2; x < end.x; ++x) lit += rgb(x, y) != 0;
	// A loose lower limit: it shows that glyphs were drawn without depending on their exact shape.
	EXPECT_GT(lit, 20);
	for(int x = 0; x < 64; ++x) EXPECT_EQ(rgb(x, 50 + line / 2), 0u) << x;
}

TEST_F(RendererTest, TextStopsAtTheClipBottom) {
	const gui::Font* f = dejaVu();
	int line = f->getLineHeight(12);
	begin();
	// The second line starts at y = line, still two units above the clip's bottom. The third would
	// start at 2 * line, below it, so the pen stays at the start of that line and "ef" is never
	// added to x.
	renderer->pushClip(Rect(0, 0, 64, line + 2));
	Point end = renderer->drawText(Point(3, 0), "ab\ncd\nef", 0, f, 12, 0xffffffff);
	renderer->popClip();
	renderer->end();
	EXPECT_EQ(end, Point(3, 2 * line));
}

TEST_F(RendererTest, CaptionSitsAtTwiceTheTextOffset) {
	const gui::Font* f = dejaVu();
	std::unique_ptr<Skin> plain(cellSkin(-1, Rect()));
	plain->font = const_cast<gui::Font*>(f);
	plain->fontSize = 12;
	// A copy, so the two skins differ in the text offset and nothing else.
	Skin shifted(*plain);
	shifted.getStateRecord(0).textPos = Point(1, 1);

	std::vector<unsigned> first, second;
	auto capture = [&](const Skin* skin, std::vector<unsigned>& out) {
		// Without clearing, the second capture would still contain the first caption.
		glClear(GL_COLOR_BUFFER_BIT);
		begin();
		Point pen = renderer->drawText(Rect(4, 4, 50, 20), "W", 0, skin, 0);
		renderer->end();
		// The returned pen counts the offset once, while the pixel comparison below finds the
		// glyphs moved by twice as much.
		EXPECT_EQ(pen.x, 4 + skin->getState(0).textPos.x + f->getTextSize("W", 12).x);
		for(int y = 0; y < 30; ++y) for(int x = 0; x < 30; ++x) out.push_back(rgb(x, y));
	};
	capture(plain.get(), first);
	capture(&shifted, second);
	int lit = 0;
	// Stops at 28 so that the shifted pixel, two further right and down, stays inside the 30 x 30
	// capture.
	for(int y = 0; y < 28; ++y) {
		for(int x = 0; x < 28; ++x) {
			EXPECT_EQ(first[y * 30 + x], second[(y + 2) * 30 + x + 2]) << x << "," << y;
			lit += first[y * 30 + x] != 0;
		}
	}
	// Two blank captures would match as well, so some glyph pixels must be present.
	EXPECT_GT(lit, 5);
}

TEST_F(RendererTest, CaptionAlignsInItsRectangle) {
	const gui::Font* f = dejaVu();
	std::unique_ptr<Skin> skin(cellSkin(-1, Rect()));
	skin->font = const_cast<gui::Font*>(f);
	skin->fontSize = 12;
	Point size = f->getTextSize("ab", 12);
	// The low two bits align across (1 left, 2 right, 3 centre) and the next two down (4 top, 8
	// bottom, 12 middle), so 5 is top left. The halves in the last case are divided as integers: a
	// width of 15 starts at 30 - 7 = 23 and ends at 38, and folding the terms together could be a
	// pixel off.
	struct { int align; Point pen; } cases[] = {
		{ 5, Point(10 + size.x, 10) },
		{ 2 | 8, Point(50, 40 - size.y) },
		{ 3 | 12, Point(10 + 20 - size.x / 2 + size.x, 10 + 15 - size.y / 2) },
	};
	for(auto& c : cases) {
		skin->fontAlign = c.align;
		begin();
		EXPECT_EQ(renderer->drawText(Rect(10, 10, 40, 30), "ab", 0, skin.get(), 0), c.pen) << c.align;
		renderer->end();
	}
}

TEST_F(RendererTest, SeparateLinesDoNotJoin) {
	Point a[2] = { Point(5, 10), Point(20, 10) };
	Point b[2] = { Point(40, 50), Point(60, 50) };
	begin();
	renderer->drawLine(2, a, 1, Point(), 0xffffffff);
	renderer->drawLine(2, b, 1, Point(), 0xffffffff);
	renderer->drawLine(2, a, 0, Point(0, 20), 0xffff0000);		// width 0 draws one pixel wide
	renderer->end();
	// Three separate lines in one draw, which is why the gaps between them need checking.
	EXPECT_EQ(renderer->getDrawCount(), 1);
	// A line on a pixel boundary lights the row on either side
	auto lit = [&](int x, int y) { return rgb(x, y - 1) | rgb(x, y); };
	EXPECT_EQ(lit(12, 10), 0xffffffu);
	EXPECT_EQ(lit(50, 50), 0xffffffu);
	// The offset moves the line to y 30, where it ends at x 20, left of the area that must stay
	// dark below.
	EXPECT_EQ(lit(12, 30), 0xff0000u);
	// The invisible joint from (20, 10) to (40, 50) passes (30, 30)
	for(int y = 27; y <= 33; ++y) for(int x = 27; x <= 33; ++x) EXPECT_EQ(rgb(x, y), 0u) << x << "," << y;
}

TEST_F(RendererTest, PolygonsFillAsFansInEitherWinding) {
	// With culling on, a polygon whose winding is not taken care of would vanish. The square and
	// the triangle run in opposite directions, so both cases are covered.
	glEnable(GL_CULL_FACE);
	Point square[4] = { Point(0, 0), Point(20, 0), Point(20, 20), Point(0, 20) };
	Point reversed[3] = { Point(40, 0), Point(40, 20), Point(60, 0) };
	begin();
	renderer->drawPolygon(4, square, Point(10, 10), 0xff00ffff);
	renderer->drawPolygon(3, reversed, Point(), 0xff00ffff);
	renderer->end();
	EXPECT_EQ(rgb(42, 2), 0x00ffffu);
	EXPECT_EQ(rgb(12, 12), 0x00ffffu);
	EXPECT_EQ(rgb(28, 28), 0x00ffffu);
	EXPECT_EQ(rgb(31, 31), 0u);
	EXPECT_EQ(rgb(5, 5), 0u);
}

TEST_F(RendererTest, ImagesTintRotateAndShade) {
	int image = renderer->addImage("quad", 4, 4, 4, quadrants().data());
	begin();
	// The tint here is plain RGB, with opacity as a separate factor. The gradient form further
	// down takes two colours with their own alpha and a flag for vertical.
	renderer->drawImage(image, Rect(0, 0, 20, 20), 0, 0xffffff, 1.f);
	renderer->drawImage(image, Rect(30, 0, 20, 20), (float)M_PI, 0xffffff, 1.f);
	renderer->drawImage(image, Rect(0, 30, 20, 20), 0, 0x00ff00, 1.f);
	renderer->drawImage(0, Rect(30, 30, 30, 10), 0xffff0000, 0xff0000ff, false);
	renderer->drawImage(0, Rect(30, 44, 10, 20), 0xffff0000, 0xff0000ff, true);
	renderer->end();
	EXPECT_EQ(rgb(1, 1), 0xff0000u);
	EXPECT_EQ(rgb(18, 1), 0x00ff00u);
	EXPECT_EQ(rgb(1, 18), 0x0000ffu);
	EXPECT_EQ(rgb(31, 1), 0xffffffu);		// half a turn: white top left
	EXPECT_EQ(rgb(48, 18), 0xff0000u);
	EXPECT_EQ(rgb(1, 31), 0u);				// red times green tint
	EXPECT_EQ(rgb(18, 31), 0x00ff00u);
	// Pixel centre 31.5 lies 1.5 of 30 along the gradient, so red is about 255 * 0.95 = 242, just
	// above the limit of 240.
	EXPECT_GT(rgb(31, 35) >> 16, 0xf0u);		// horizontal gradient: red to blue
	EXPECT_GT(rgb(59, 35) & 0xff, 0xf0u);
	EXPECT_GT(rgb(35, 44) >> 16, 0xf0u);		// vertical gradient
	EXPECT_GT(rgb(35, 63) & 0xff, 0xf0u);
}

TEST_F(RendererTest, RotatedImagesAreBoundedByAllFourCorners) {
	begin();
	renderer->pushClip(Rect(0, 0, 25, 64));
	// A diamond around (30, 30): its top and bottom corners lie right of the clip, its left corner inside
	renderer->drawImage(0, Rect(20, 20, 20, 20), (float)M_PI / 4, 0xff0000, 1.f);
	renderer->popClip();
	renderer->drawImage(0, Rect(0, 50, 10, 10), 0, 0x00ff00, 2.f);		// alpha beyond 1 is opaque
	renderer->end();
	// The diamond's top and bottom corners both have x 30, beyond the clip's edge at 25. Bounds
	// taken from those two alone would discard an image that is partly visible.
	EXPECT_EQ(rgb(22, 30), 0xff0000u);
	EXPECT_EQ(rgb(26, 30), 0u);
	EXPECT_EQ(rgb(5, 55), 0x00ff00u);
}

TEST_F(RendererTest, IconsDrawTheirCellOfTheImage) {
	unsigned pixels[4] = { 0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff };
	gui::IconList icons;
	icons.setImage(renderer->addImage("icons", 2, 2, 4, pixels));
	icons.addIcon("green", Rect(1, 0, 1, 1));
	icons.addIcon("blue", Rect(0, 1, 1, 1));
	begin();
	renderer->drawIcon(&icons, icons.getIconIndex("blue"), Rect(0, 0, 10, 10), 0, 0xffffffff);
	// Index 1 is blue, drawn at half strength. Index 2 is one past the end and, like a missing
	// list, draws nothing.
	renderer->drawIcon(&icons, 1, Rect(10, 0, 10, 10), 0, 0x80ffffff);
	renderer->drawIcon(&icons, 2, Rect(20, 0, 10, 10), 0, 0xffffffff);
	renderer->drawIcon(nullptr, 0, Rect(30, 0, 10, 10), 0, 0xffffffff);
	renderer->end();
	EXPECT_EQ(rgb(5, 5), 0x0000ffu);
	EXPECT_NEAR((int)(rgb(15, 5) & 0xff), 128, 2);
	EXPECT_EQ(rgb(25, 5), 0u);
	EXPECT_EQ(rgb(35, 5), 0u);
}

TEST_F(RendererTest, DrawingLeavesTheEngineShaderRecordTrue) {
	base::Shader* scene = base::Shader::createInternal("attribute vec4 vertex;\nvoid main() { gl_Position = vertex; }\n",
		"void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
	ASSERT_TRUE(scene->isCompiled());
	// Bound before the GUI frame, so the renderer has to switch away from a shader the engine
	// believes is current.
	scene->bind();
	begin();
	renderer->drawRect(Rect(10, 10, 20, 20), 0xffff0000);
	renderer->end();
	EXPECT_EQ(rgb(15, 15), 0xff0000u);
	// The next scene frame binds its shader again and must get its own program back
	scene->bind();
	GLint program = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	EXPECT_EQ((unsigned)program, scene->getHandle());
	// The GUI frame leaves culling on, which could drop the quad whatever its shader does.
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	drawFullScreenQuad();
	EXPECT_EQ(rgb(15, 15), 0x00ff00u);
	// The scene's shader must not be the bound one when it is deleted.
	base::Shader::getNullShader().bind();
	delete scene;
}
