#include <base/gui/renderer.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/game.h>
#include <base/opengl.h>
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <cstdlib>

// One GUI frame through the 2D renderer in a real offscreen context (Mesa's software renderer):
// many small skinned boxes and captions of two textures, batched, uploaded and drawn at 64 x 64,
// so the counters show how well requests batch; the software rasteriser takes much of the time.

namespace {
struct Context {
	base::Game* game;
	gui::Renderer* renderer;
	gui::Font* font;
	gui::Skin* skin;
	Context() {
		game = benchGLContext();
		renderer = new gui::Renderer();
		font = new gui::Font("DejaVu Sans", 12);
		skin = renderer->createDefaultSkin(0xff404040, 0xff808080);
		skin->font = font;
		skin->fontSize = 12;
		skin->fontAlign = 15;
	}
};

Context& context() {
	static Context c;
	return c;
}

void GUIFrame(benchmark::State& state) {
	Context& c = context();
	const int widgets = (int)state.range(0);
	const bool captions = state.range(1) != 0;
	for(auto _ : state) {
		c.renderer->begin(Point(640, 480), Point(64, 64));
		for(int i = 0; i < widgets; ++i) {
			Rect r((i * 37) % 600, (i * 23) % 450, 40, 20);
			c.renderer->drawSkin(c.skin, r, 0xffffffff, i & 3, captions ? "Button" : nullptr);
		}
		c.renderer->end();
	}
	state.counters["draws"] = c.renderer->getDrawCount();
	state.SetItemsProcessed(state.iterations() * widgets);
}
BENCHMARK(GUIFrame)->ArgsProduct({ { 100, 1000 }, { 0, 1 } })->ArgNames({ "widgets", "captions" })->Unit(benchmark::kMicrosecond);

void GUITextDrawn(benchmark::State& state) {
	Context& c = context();
	const char* line = "The quick brown fox jumps over the lazy dog 0123456789";
	const int lines = (int)state.range(0);
	for(auto _ : state) {
		c.renderer->begin(Point(640, 480), Point(64, 64));
		for(int i = 0; i < lines; ++i) c.renderer->drawText(Point(0, (i * 14) % 480), c.font, 12, 0xffffffff, line);
		c.renderer->end();
	}
	state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(GUITextDrawn)->Arg(100)->Arg(1000)->ArgName("lines")->Unit(benchmark::kMicrosecond);
}
