#include "toolkitfixture.h"
#include <base/framebuffer.h>

using namespace gui;

namespace {
class GuiRenderTest : public ToolkitTest {
	protected:
	/// Draws the root into an offscreen target over a sea-blue background
	void SetUp() override {
		ToolkitTest::SetUp();
		target = new base::FrameBuffer(320, 200, base::Texture::RGBA8, base::Texture::NONE);
	}
	void TearDown() override {
		delete target;
		ToolkitTest::TearDown();
	}
	void drawFrame(const char* png = nullptr) {
		target->bind();
		glClearColor(0.25f, 0.375f, 0.5f, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		root->draw(Point(320, 200));
		if(png) {
			EXPECT_EQ(saveFrame(320, 200, png), 0);
		}
	}
	/// 0xRRGGBB at a GUI pixel (y down)
	unsigned rgb(int x, int y) {
		return readPixel(x, 199 - y) >> 8;
	}
	static int channel(unsigned rgb, int shift) { return (int)(rgb >> shift & 0xff); }
	base::FrameBuffer* target = nullptr;
};
}

TEST_F(GuiRenderTest, SkinnedWindowButtonAndCaption) {
	build(R"(<gui>
		<widget template="window" name="w" rect="10 10 220 170"><property caption="Cargo hold"/>
			<widget template="checkbox" name="check" rect="0 0 140 20"><property caption="Keep course" checked="1"/></widget>
			<widget template="progressbar" name="load" rect="0 28 200 16"><property value="0.6"/></widget>
			<widget class="Label" skin="none" rect="0 52 200 40"><property wrap="1" caption="Rum, cloth and spice fill sixty parts of the hold."/></widget>
			<widget template="button" name="ok" rect="104 100 96 24"><property caption="Sell"/></widget>
		</widget>
		<widget template="button" name="alone" rect="240 160 70 28"><property caption="Map"/></widget>
	</gui>)");
	drawFrame("gui_render.png");
	// Button fill left of its caption: the normal state's colour
	EXPECT_EQ(rgb(247, 174), 0x2b4560u);
	// The window's translucent navy panel over the sea
	unsigned panel = rgb(14, 150);
	EXPECT_NEAR(channel(panel, 16), 24, 4);
	EXPECT_NEAR(channel(panel, 0), 50, 4);
	// Brass caption text somewhere on the caption bar
	int brass = 0;
	for(int y = 12; y < 34; ++y) {
		for(int x = 14; x < 120; ++x) {
			unsigned c = rgb(x, y);
			if(channel(c, 16) > 180 && channel(c, 8) > 140 && channel(c, 0) < 140) ++brass;
		}
	}
	EXPECT_GT(brass, 20);
	// Outside everything: the background
	EXPECT_EQ(rgb(300, 20), 0x406080u);

	// Held down, the button shows its pressed state
	move(250, 174);
	move(250, 174, 1);
	drawFrame("gui_render_pressed.png");
	EXPECT_EQ(rgb(247, 174), 0xc8902fu);
	EXPECT_EQ(root->getWidget<Widget>("alone")->getState(), 2);
}
