#include "toolkitfixture.h"
#include <base/gui/iconlist.h>
#include <base/gui/renderer.h>
#include <vector>

using namespace gui;

namespace {
class ColourPickerTest : public ToolkitTest {
	protected:
	ColourPicker* picker(int x = 0, int y = 0) {
		ColourPicker* p = new ColourPicker(Rect(x, y, 176, 128), nullptr);
		root->getRootWidget()->add(p);
		p->initialise(root, PropertyMap());
		return p;
	}
};
}

TEST_F(ColourPickerTest, GeneratedImage) {
	const int a = 64, s = 8, width = a + 3 * s;
	std::vector<unsigned char> pixels((size_t)width * a * 4);
	ColourPicker::drawImage(a, pixels.data());
	auto at = [&](int x, int y) { return &pixels[((size_t)y * width + x) * 4]; };
	// Corners of the wheel's square are transparent; the centre is opaque white
	EXPECT_EQ(at(0, 0)[3], 0);
	EXPECT_EQ(at(32, 32)[0], 255);
	EXPECT_EQ(at(32, 32)[1], 255);
	EXPECT_EQ(at(32, 32)[3], 255);
	// Straight down is hue 0: red; the right-hand side a quarter of the way round: yellow-green
	EXPECT_EQ(at(32, 63)[0], 255);
	EXPECT_LT(at(32, 63)[1], 20);
	EXPECT_NEAR(at(63, 32)[0], 128, 8);
	EXPECT_EQ(at(63, 32)[1], 255);
	EXPECT_LT(at(63, 32)[2], 20);
	// Value strip white to black, alpha strip fading, checker squares
	EXPECT_EQ(at(a, 0)[0], 255);
	EXPECT_EQ(at(a, 63)[0], 3);
	EXPECT_EQ(at(a + s, 63)[3], 3);
	EXPECT_EQ(at(a + s, 63)[0], 255);
	EXPECT_EQ(at(a + 2 * s, 0)[0], 96);
	EXPECT_EQ(at(a + 2 * s + 4, 0)[0], 160);
	EXPECT_EQ(at(a + 2 * s + 4, 4)[0], 96);
}

TEST_F(ColourPickerTest, StartsWhiteAndPicksFromCentreEdgeAndBars) {
	ColourPicker* p = picker();
	EXPECT_EQ(p->getColour(), Colour(1, 1, 1, 1));
	Widget* wheel = p->getWidget<Icon>("wheel");
	ASSERT_TRUE(wheel);
	EXPECT_EQ(wheel->getColour(), 0xffffffffu);
	// Marker in the centre, black on the bright wheel; bar markers at the top
	Widget* marker = wheel->getWidget<Icon>("marker");
	EXPECT_EQ(marker->getPosition(), Point(63, 63));
	EXPECT_EQ(marker->getColour(), 0xff000000u);
	EXPECT_EQ(p->getWidget<Icon>("value")->getWidget<Icon>("marker")->getPosition(), Point(0, 0));

	std::vector<Colour> events;
	p->eventChanged.bind([&](const Colour& c) { events.push_back(c); });
	// The very edge of the wheel straight down: fully saturated red
	click(64, 127);
	ASSERT_EQ(events.size(), 1u);
	EXPECT_NEAR(p->getColour().r, 1, 0.01f);
	EXPECT_NEAR(p->getColour().g, 0, 0.03f);
	EXPECT_NEAR(p->getColour().b, 0, 0.03f);
	// Half down the value bar: half-bright red, the marker moved
	click(140, 64);
	EXPECT_NEAR(p->getColour().r, 0.5f, 0.01f);
	EXPECT_NEAR(p->getColour().g, 0, 0.03f);
	// The exact centre gives the grey of the current value, as a number
	click(64, 64);
	const Colour c = p->getColour();
	EXPECT_FALSE(c.r != c.r);
	EXPECT_NEAR(c.r, 0.5f, 0.01f);
	EXPECT_EQ(c.r, c.g);
	EXPECT_EQ(c.g, c.b);
	// Below the value bar's bottom: black; the hue is gone for good
	drag(Point(140, 64), Point(140, 400));
	EXPECT_EQ(p->getColour().r, 0.f);
	click(140, 10);
	EXPECT_EQ(p->getColour().r, p->getColour().g);
	// The alpha bar; a right-button drag changes nothing
	click(166, 32);
	EXPECT_NEAR(p->getColour().a, 0.75f, 0.01f);
	const size_t count = events.size();
	root->mouseEvent(Point(166, 100), 4, 0);
	root->mouseEvent(Point(166, 110), 4, 0);
	root->mouseEvent(Point(166, 110), 0, 0);
	EXPECT_EQ(events.size(), count);

	// A second picker shares the image and icon list
	const int images = root->getRenderer()->getImageCount();
	IconList* icons = root->getIconList("colourpicker");
	ColourPicker* q = picker(180, 0);
	EXPECT_EQ(root->getRenderer()->getImageCount(), images);
	EXPECT_EQ(q->getWidget<Icon>("wheel")->getIconList(), icons);
	// setColour fires nothing and places the wheel marker by hue and saturation
	q->setColour(Colour(0, 1, 0, 1));
	EXPECT_EQ(events.size(), count);
	Widget* qm = q->getWidget<Icon>("wheel")->getWidget<Icon>("marker");
	// A third of the way round: sin and cos of 120 degrees over the 128-pixel wheel, less one
	EXPECT_EQ(qm->getPosition().x, 118);
	EXPECT_NEAR(qm->getPosition().y, 31, 1);
}
