#include "editor/gradientbox.h"
#include "base/gui/toolkitfixture.h"
#include <base/framebuffer.h>
#include <vector>

using editor::GradientBox;
using particle::Gradient;

namespace {
Gradient keys(std::initializer_list<std::pair<float, unsigned>> list) {
	Gradient g;
	for(auto& k: list) g.add(k.first, k.second);
	return g;
}

// A 200 x 20 editable box at (10, 10) of the root, recording what it reports
class GradientBoxTest : public ToolkitTest {
	protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		box = new GradientBox(Rect(10, 10, 200, 20), nullptr);
		root->getRootWidget()->add(box);
		box->eventKeySelected.bind([this](GradientBox*, int k) { selected.push_back(k); });
		box->eventKeyChanged.bind([this](GradientBox*, int k) { changed.push_back(k); });
		box->eventRangeChanged.bind([this](float a, float b) { ranges.push_back(a), ranges.push_back(b); });
	}
	void show(const Gradient& g) {
		box->setGradient(g);
		box->updateRange();
		box->rebuildMarkers();
		box->setEditable(true);
	}
	std::vector<float> times() const {
		std::vector<float> t;
		for(int i = 0; i < box->getGradient().size(); ++i) t.push_back(box->getGradient()[i].time);
		return t;
	}
	GradientBox* box = nullptr;
	std::vector<int> selected, changed;
	std::vector<float> ranges;
};
}

TEST_F(GradientBoxTest, RangeFollowsTheKeys) {
	struct Case {
		Gradient gradient;
		float min, max;
	} cases[] = {
		{Gradient(), 0, 1},
		{keys({{0.5f, 0xff0000ffu}}), 0, 1},
		{keys({{-2, 0xff0000ffu}}), -2, 1},
		{keys({{3, 0xff0000ffu}}), 0, 3},
		{keys({{0.2f, 0xff000000u}, {0.8f, 0xffffffffu}}), 0.2f, 0.8f},
	};
	for(const Case& c: cases) {
		box->setGradient(c.gradient);
		box->updateRange();
		EXPECT_FLOAT_EQ(box->getRangeMin(), c.min);
		EXPECT_FLOAT_EQ(box->getRangeMax(), c.max);
	}
	// Only changes are reported: the first two cases showed 0 to 1 already
	EXPECT_EQ(ranges, (std::vector<float>{-2, 1, 0, 3, 0.2f, 0.8f}));
	EXPECT_EQ(box->timeToPixel(0.8f), 199);	// the right edge stays inside
	EXPECT_EQ(box->timeToPixel(0.2f), 0);
	EXPECT_FLOAT_EQ(box->pixelToTime(100), 0.5f);
}

TEST_F(GradientBoxTest, EmptyGradientReadsNoKey) {
	// Every emitter's colour starts without keys, while a new box's selection is key 0
	show(Gradient());
	EXPECT_EQ(box->getSelectedKey(), 0);
	EXPECT_FALSE(box->hasSelectedKey());
	EXPECT_EQ(box->getWidgetCount(), 1);	// the selection marker alone, hidden
	EXPECT_FALSE(box->getWidget(0u)->isVisible());
	box->updateLayout();
	box->setKeyColour(0, 0xff00ff00u);
	EXPECT_EQ(box->setKeyTime(0, 0.5f), 0);
	box->onMouseMove(Point(40, 10), Point(50, 10), 1);	// a drag without a key
	EXPECT_EQ(box->getGradient().size(), 0);
	EXPECT_TRUE(changed.empty());
	root->draw(Point(320, 200));
}

TEST_F(GradientBoxTest, ClickAddsSelectsDragsAndRemovesKeys) {
	show(keys({{0, 0xff000000u}, {1, 0xffffffffu}}));
	ASSERT_EQ(box->getWidgetCount(), 3);
	// A click beside the keys adds one with the colour already shown there
	click(110, 20);
	EXPECT_EQ(times(), (std::vector<float>{0, 0.5f, 1}));
	EXPECT_EQ(box->getGradient()[1].value, 0xff7f7f7fu);
	EXPECT_EQ(box->getSelectedKey(), 1);
	EXPECT_EQ(box->getWidgetCount(), 4);
	EXPECT_EQ(selected, std::vector<int>{1});
	EXPECT_EQ(changed, std::vector<int>{1});
	EXPECT_EQ(box->getWidget(2u)->getPosition().x, 100);
	EXPECT_TRUE(box->getWidget(0u)->isVisible());

	// A click within 5 pixels of a key line selects that key
	selected.clear();
	changed.clear();
	click(14, 20);
	EXPECT_EQ(box->getSelectedKey(), 0);
	EXPECT_EQ(selected, std::vector<int>{0});
	EXPECT_EQ(box->getGradient().size(), 3);

	// Dragging the middle key past the last reorders the keys and keeps it selected; the range
	// follows at the release
	ranges.clear();
	press(110, 20);
	move(190, 20, 1);
	move(230, 20, 1);
	EXPECT_EQ(box->getSelectedKey(), 2);
	EXPECT_EQ(box->getGradient()[2].value, 0xff7f7f7fu);
	EXPECT_FLOAT_EQ(box->getGradient()[2].time, 1.1f);
	EXPECT_TRUE(ranges.empty());
	release(230, 20);
	EXPECT_EQ(ranges, (std::vector<float>{0, 1.1f}));

	// The right button removes the selected key and selects the one before it
	selected.clear();
	changed.clear();
	box->updateLayout();
	root->mouseEvent(Point(209, 20), 0, 0);
	root->mouseEvent(Point(209, 20), 4, 0);
	root->mouseEvent(Point(209, 20), 0, 0);
	EXPECT_EQ(box->getGradient().size(), 2);
	EXPECT_EQ(box->getSelectedKey(), 1);
	EXPECT_EQ(selected, std::vector<int>{1});
	EXPECT_EQ(changed, std::vector<int>{1});
	EXPECT_EQ(box->getWidgetCount(), 3);
	// Removing the first key while it is selected leaves none selected
	click(11, 20);
	root->mouseEvent(Point(11, 20), 4, 0);
	root->mouseEvent(Point(11, 20), 0, 0);
	EXPECT_EQ(box->getSelectedKey(), -1);
	EXPECT_FALSE(box->getWidget(0u)->isVisible());
}

TEST_F(GradientBoxTest, SwatchIgnoresTheMouse) {
	box->setGradient(keys({{0, 0xff000000u}}));
	box->updateRange();
	click(100, 20);
	EXPECT_EQ(box->getGradient().size(), 1);
	EXPECT_TRUE(selected.empty());
}

TEST_F(GradientBoxTest, MarkersContrastWithTheirKeys) {
	EXPECT_EQ(GradientBox::contrastColour(0xffffffffu), 0xff000000u);
	EXPECT_EQ(GradientBox::contrastColour(0xff00ff00u), 0xffffffffu);	// 510: just under
	EXPECT_EQ(GradientBox::contrastColour(0x0000ff02u), 0xff000000u);
	EXPECT_EQ(GradientBox::contrastColour(0xff202020u), 0xffffffffu);
	show(keys({{0, 0xffffffffu}, {1, 0xff000000u}}));
	EXPECT_EQ(box->getWidget(1u)->getColour(), 0xff000000u);
	EXPECT_EQ(box->getWidget(2u)->getColour(), 0xffffffffu);
	box->setKeyColour(1, 0xffffff00u);
	EXPECT_EQ(box->getWidget(2u)->getColour(), 0xff000000u);
}

TEST_F(GradientBoxTest, DrawsTheRampAcrossTheBox) {
	base::FrameBuffer target(320, 200, base::Texture::RGBA8, base::Texture::NONE);
	box->setRect(10, 10, 200, 20);
	show(keys({{0.2f, 0xff000000u}, {0.8f, 0xffff0000u}}));
	GradientBox* flat = new GradientBox(Rect(10, 40, 100, 10), nullptr);
	flat->setGradient(keys({{0.5f, 0xff00ff00u}}));
	root->getRootWidget()->add(flat);
	GradientBox* empty = new GradientBox(Rect(10, 60, 100, 10), nullptr);
	root->getRootWidget()->add(empty);
	target.bind();
	glClearColor(0, 0, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	root->draw(Point(320, 200));
	EXPECT_EQ(saveFrame(320, 200, "gradient_box.png"), 0);
	auto red = [&](int x, int y) { return (int)(readPixel(x, 199 - y) >> 24); };
	EXPECT_LT(red(12, 20), 30);
	EXPECT_NEAR(red(110, 20), 128, 12);
	EXPECT_GT(red(207, 20), 225);
	EXPECT_EQ(readPixel(60, 199 - 45) >> 8, 0x00ff00u);	// one key: one flat colour
	EXPECT_EQ(readPixel(60, 199 - 65) >> 8, 0xffffffu);	// no keys: white
}
