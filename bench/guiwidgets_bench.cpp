/*
 * Compares the CPU cost of a GUI frame between the engine's widgets and Dear ImGui, and times the
 * wrapping of one long caption. The engine's cases share a single widget tree, built on first use
 * and kept for the life of the process, so each case must leave it as the others expect. The Dear
 * ImGui case keeps its own context and makes it current only while it runs. Both button cases use
 * the same captions, button size and mouse path.
 */
#include <base/gui/root.h>
#include <base/gui/widgets.h>
#include <base/gui/layout.h>
#include "benchcontext.h"
#include "guibench.h"
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

// A frame of 1,000 captioned, skinned buttons: layout, picking under a moving mouse and building
// the draw lists, without the GL draw. Ours runs the game's templates from data/gui.xml; Dear ImGui
// builds the same grid of buttons with its own widgets at the same font size.
// Also one word-wrapped caption of 10 KB laid out and drawn each frame.

namespace {
const int BUTTONS = 1000;
// Used by the Dear ImGui side only. 24 buttons of 80 with gaps of 2 take 1966 of the 2000 width; a
// 25th would need 2048.
const int COLUMNS = 24;
const int WIDGET_TEXT_SIZE = 14;
const Point GUI_SIZE(2000, 1100);

std::vector<std::string> captions() {
	std::vector<std::string> list;
	for(int i = 0; i < BUTTONS; ++i) list.push_back("Button " + std::to_string(i));
	return list;
}

struct Ours {
	gui::Root* root;
	gui::Widget* panel;
	Ours() {
		benchGLContext();
		root = new gui::Root(GUI_SIZE.x, GUI_SIZE.y, new BatchOnlyRenderer());
		// Every load flag but LOAD_WIDGETS: the panel and its buttons are made here instead, from
		// the loaded skins and templates.
		root->load(SAIL_SOURCE_DIR "/data/gui.xml", nullptr, gui::Root::LOAD_ALL & ~gui::Root::LOAD_WIDGETS);
		panel = new gui::Widget(Rect(0, 0, GUI_SIZE.x, GUI_SIZE.y - 100), root->getSkin("none"));
		// Layout stays paused until all the buttons, the layout and the parent are in place, then
		// resumes once.
		panel->pauseLayout();
		std::vector<std::string> names = captions();
		for(const std::string& caption : names) {
			gui::Button* b = root->createWidget<gui::Button>("button");
			b->setSize(80, 20);
			b->setCaption(caption.c_str());
			panel->add(b);
		}
		panel->setLayout(new gui::FlowLayout(2, 2));
		root->getRootWidget()->add(panel);
		panel->resumeLayout(true);
	}
};

Ours& oursOnce() {
	static Ours o;
	return o;
}

void ButtonsFrame_base(benchmark::State& state) {
	Ours& ours = oursOnce();
	int frame = 0;
	for(auto _ : state) {
		++frame;
		ours.root->mouseEvent(Point((frame * 37) % 1900, (frame * 23) % 1000), 0, 0);
		// Asked for explicitly, since nothing in the panel changes between frames, while Dear
		// ImGui places its buttons anew in each.
		ours.panel->updateLayout();
		ours.root->draw(Point(0, 0));
	}
	state.SetItemsProcessed(state.iterations() * BUTTONS);
}
BENCHMARK(ButtonsFrame_base)->Name("ButtonsFrame/base")->Unit(benchmark::kMicrosecond);

struct Theirs {
	std::vector<std::string> labels = captions();
	ImGuiContext* context = createImGuiContext((float)GUI_SIZE.x, (float)GUI_SIZE.y, WIDGET_TEXT_SIZE);
};

void ButtonsFrame_imgui(benchmark::State& state) {
	// Static, so the captions and the font atlas are made once, before the timed loop.
	static Theirs theirs;
	ImGuiContextScope scope(theirs.context);
	ImGuiIO& io = ImGui::GetIO();
	int frame = 0;
	for(auto _ : state) {
		++frame;
		io.DeltaTime = 1.f / 60;
		// The same path as the engine's case: frame 1 is at (37, 23), frame 52 at (24, 196).
		io.MousePos = ImVec2((float)((frame * 37) % 1900), (float)((frame * 23) % 1000));
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2((float)GUI_SIZE.x, (float)GUI_SIZE.y - 100));
		ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
		ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2, 2));
		for(int i = 0; i < BUTTONS; ++i) {
			// Button 0 and every 24th after it start a new row; the others continue the current
			// one.
			if(i % COLUMNS) ImGui::SameLine();
			ImGui::Button(theirs.labels[i].c_str(), ImVec2(80, 20));
		}
		ImGui::PopStyleVar();
		ImGui::End();
		ImGui::Render();
		benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
	}
	state.SetItemsProcessed(state.iterations() * BUTTONS);
}
BENCHMARK(ButtonsFrame_imgui)->Name("ButtonsFrame/imgui")->Unit(benchmark::kMicrosecond);

void WrappedCaption(benchmark::State& state) {
	Ours& ours = oursOnce();
	static gui::Label* label = nullptr;
	static std::string text;
	if(!label) {
		const char* words[] = { "the", "sea", "was", "calm", "and", "our", "ship", "sailed", "east", "past", "islands", "towns", "and", "reefs" };
		for(int i = 0; text.size() < 10240; ++i) text += std::string(words[(i * 7) % 14]) + (i % 11 == 10 ? ". " : " ");
		label = new gui::Label(Rect(0, 0, 600, 3000), ours.root->getSkin("none"));
		ours.root->getRootWidget()->add(label);
	}
	// The panel is hidden so that its thousand buttons are not drawn into this figure; the end of
	// the case swaps the two back for whichever case runs next.
	ours.panel->setVisible(false);
	label->setVisible(true);
	for(auto _ : state) {
		// The text is the same each time, so wrapping is switched off and on again around it to
		// make every iteration a real change of the label.
		label->setWordWrap(false);
		label->setCaption(text.c_str());
		label->setWordWrap(true);
		ours.root->draw(Point(0, 0));
	}
	// Breaks lie between lines, so 3 breaks mean 4 lines.
	state.counters["lines"] = (double)label->getBreaks().size() + 1;
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
	ours.panel->setVisible(true);
	label->setVisible(false);
}
BENCHMARK(WrappedCaption)->Unit(benchmark::kMicrosecond);
}
