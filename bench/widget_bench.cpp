#include <base/gui/widget.h>
#include <base/gui/layout.h>
#include <benchmark/benchmark.h>

// Widget tree work that runs every step without drawing: a layout pass over a panel of rows,
// and picking the widget under a point in a grid of nested panels.

namespace {
void WidgetLayoutPass(benchmark::State& state) {
	const int rows = (int)state.range(0);
	gui::Widget panel(Rect(0, 0, 300, 20 * rows), nullptr);
	panel.pauseLayout();
	for(int i = 0; i < rows; ++i) {
		gui::Widget* row = new gui::Widget(Rect(0, 0, 10, 18), nullptr);
		row->setAnchor((uint8_t)0x03);	// stretched across
		row->add(new gui::Widget(Rect(0, 0, 16, 16), nullptr));
		panel.add(row);
	}
	panel.setLayout(new gui::VerticalLayout(2, 2));
	panel.resumeLayout(false);
	int width = 300;
	for(auto _ : state) {
		width = width == 300 ? 301 : 300;
		panel.setSize(width, 20 * rows);
		benchmark::DoNotOptimize(panel.getWidget(0u)->getSize());
	}
	state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(WidgetLayoutPass)->Arg(16)->Arg(256);

void WidgetPick(benchmark::State& state) {
	gui::Widget top(Rect(0, 0, 640, 640), nullptr);
	for(int y = 0; y < 16; ++y) {
		for(int x = 0; x < 16; ++x) {
			gui::Widget* cell = new gui::Widget(Rect(x * 40, y * 40, 38, 38), nullptr);
			for(int i = 0; i < 4; ++i) cell->add(new gui::Widget(Rect(i * 9, 0, 8, 8), nullptr));
			top.add(cell);
		}
	}
	int n = 0;
	for(auto _ : state) {
		Point p((n * 37) % 640, (n * 53) % 640);
		benchmark::DoNotOptimize(top.getWidgetAt(p, gui::Widget::staticType(), false, true, true));
		++n;
	}
}
BENCHMARK(WidgetPick);
}
