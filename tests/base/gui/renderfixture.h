#pragma once
// A renderer over the 64 x 64 test window, with pixel reads in GUI coordinates (y down)

#include <base/gui/renderer.h>
#include <base/gui/font.h>
#include "glfixture.h"
#include <initializer_list>

class RendererTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		renderer = new gui::Renderer();
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	void TearDown() override {
		delete renderer;
		delete font;
		GLTest::TearDown();
	}
	void begin(int size = WIDTH) {
		renderer->begin(Point(size, size), Point(WIDTH, HEIGHT));
	}
	/// 0xRRGGBBAA at a GUI pixel
	unsigned at(int x, int y) {
		return readPixel(x, HEIGHT - 1 - y);
	}
	/// Red, green and blue of a GUI pixel as 0xRRGGBB
	unsigned rgb(int x, int y) {
		return at(x, y) >> 8;
	}
	struct Expected {
		int x, y;
		unsigned rgb;
	};
	void expectPixels(std::initializer_list<Expected> pixels) {
		for(const Expected& p : pixels) EXPECT_EQ(rgb(p.x, p.y), p.rgb) << p.x << "," << p.y;
	}
	const gui::Font* dejaVu() {
		if(!font) font = new gui::Font("DejaVu Sans", 12);
		return font;
	}

	gui::Renderer* renderer = nullptr;
	gui::Font* font = nullptr;
};
