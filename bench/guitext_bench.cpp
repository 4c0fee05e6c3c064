#include <base/gui/font.h>
#include "benchcontext.h"
#include "guibench.h"
#include <benchmark/benchmark.h>

// Lines of text turned into a frame's vertices and indices, without handing them to GL (the
// software rasteriser would swamp the figure): ours through the 2D renderer's batches, Dear
// ImGui's through its draw list, the same line at the same font size.

namespace {
const char* LINE = "The quick brown fox jumps over the lazy dog 0123456789";
const int TEXT_SIZE = 12;

void GUIText_base(benchmark::State& state) {
	benchGLContext();
	static BatchOnlyRenderer* renderer = new BatchOnlyRenderer();
	static gui::Font* font = new gui::Font("DejaVu Sans", TEXT_SIZE);
	const int lines = (int)state.range(0);
	size_t vertices = 0;
	for(auto _ : state) {
		renderer->begin(Point(640, 480), Point(640, 480));
		for(int i = 0; i < lines; ++i) renderer->drawText(Point(0, (i * 14) % 480), font, TEXT_SIZE, 0xffffffff, LINE);
		vertices = renderer->vertices();
		renderer->end();
	}
	state.counters["vertices"] = (double)vertices;
	state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(GUIText_base)->Name("GUIText/base")->Arg(1000)->ArgName("lines")->Unit(benchmark::kMicrosecond);

void GUIText_imgui(benchmark::State& state) {
	// A context of its own, so the other Dear ImGui cases keep their fonts and state
	// Both sides use 16-bit indices and start a new draw past 65,536 vertices
	static ImGuiContext* context = createImGuiContext(640, 480, TEXT_SIZE, ImGuiBackendFlags_RendererHasVtxOffset);
	ImGuiContextScope scope(context);
	const int lines = (int)state.range(0);
	int vertices = 0;
	for(auto _ : state) {
		ImGui::GetIO().DeltaTime = 1.f / 60;
		ImGui::NewFrame();
		ImDrawList* list = ImGui::GetForegroundDrawList();
		for(int i = 0; i < lines; ++i) list->AddText(ImVec2(0, (float)((i * 14) % 480)), 0xffffffff, LINE);
		ImGui::Render();
		vertices = ImGui::GetDrawData()->TotalVtxCount;
	}
	state.counters["vertices"] = (double)vertices;
	state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(GUIText_imgui)->Name("GUIText/imgui")->Arg(1000)->ArgName("lines")->Unit(benchmark::kMicrosecond);
}
