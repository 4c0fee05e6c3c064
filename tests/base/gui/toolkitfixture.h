#pragma once
// A root with the game's fonts, skins and templates (data/gui.xml without its widgets), and mouse
// and key input as the GUI component hands it over

#include "printed.h"
#include "rootfixture.h"
#include <base/framebuffer.h>
#include <base/gui/widgets.h>
#include <functional>

class ToolkitTest : public RootTest {
	protected:
	void SetUp() override {
		RootTest::SetUp();
		root->resize(320, 200);
		capture([&] { root->load(SAIL_SOURCE_DIR "/data/gui.xml", nullptr, gui::Root::LOAD_ALL & ~gui::Root::LOAD_WIDGETS); });
	}
	std::string capture(std::function<void()> f) {
		captureOutput();
		f();
		return capturedOutput();
	}
	/// Widgets of a GUI text, quietly; fails the test on any message
	gui::Widget* build(const char* xml) {
		gui::Widget* w = nullptr;
		std::string out = capture([&] { w = root->loadFromString(xml); });
		EXPECT_EQ(out, "Loading gui\n");
		return w;
	}
	void move(int x, int y, unsigned buttons = 0) { root->mouseEvent(Point(x, y), buttons, 0); }
	void press(int x, int y) { move(x, y); move(x, y, 1); }
	void release(int x, int y) { move(x, y, 0); }
	void click(int x, int y) {
		press(x, y);
		release(x, y);
	}
	void drag(Point from, Point to) {
		press(from.x, from.y);
		move(to.x, to.y, 1);
		release(to.x, to.y);
	}
	void wheel(int x, int y, int delta) { root->mouseEvent(Point(x, y), 0, delta); }
};

/// The root drawn into an offscreen 320 x 200 target over a sea-blue background and read back
class ToolkitRenderTest : public ToolkitTest {
	protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		target = new base::FrameBuffer(320, 200, base::Texture::RGBA8, base::Texture::NONE);
	}
	void TearDown() override {
		delete target;
		ToolkitTest::TearDown();
	}
	/// A frame, kept as a PNG when named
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
	unsigned rgb(int x, int y) { return readPixel(x, 199 - y) >> 8; }
	base::FrameBuffer* target = nullptr;
};
