/*
 * Measures scrolling, rebuilding and drawing of large lists, trees and tables. The cases share one
 * lazily built context holding the GL context, the GUI root and the row texts. A case creates its
 * widget from a template, adds it to the root and fills it, moves the scrollbar in the timed loop,
 * and deletes the widget afterwards. The tree rebuild differs in that it makes its nodes inside
 * the loop. The ImGui case takes the same texts but runs in an ImGui context of its own.
 */
#include <base/gui/root.h>
#include <base/gui/renderer.h>
#include <base/gui/listbox.h>
#include <base/gui/table.h>
#include <base/gui/treeview.h>
#include <base/gui/scrollbar.h>
#include <base/game.h>
#include "benchcontext.h"
#include "guibench.h"
#include <backends/imgui_impl_opengl3.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

// Lists, trees and tables at scale, in a real offscreen context (Mesa's software renderer draws
// the frames at 64 x 64). The list box is compared with Dear ImGui's list clipper over the same
// 100,000 rows of text: both show the rows meeting a 400-pixel view of 20-pixel rows and scroll
// one row per frame; every 500th frame jumps to the end and back. Both draw through OpenGL in
// the same context: ImGui through its own OpenGL 3 back end, scaled to the same small target.

namespace {
const int ROWS = 100000;

// The sizes here are repeated as plain numbers in the cases: 20-pixel rows give the scroll step of
// 20, and the 400-pixel view gives 400 / 20 = 20 visible rows and the ImGui window's height.
// Change them together. The table's data pane is 380 high because its header takes the first 20.
const char* GUI = R"(<gui width="640" height="480">
	<font name="text" source="DejaVu Sans" size="14"/>
	<skin name="list"><state name="normal" forecolour="0xe8eef4"/><state name="selected" forecolour="0xf2c46b"/><font name="text" size="14" align="left middle"/></skin>
	<skin name="block"><state name="normal" forecolour="0xffffff"/></skin>
	<template name="bar" class="Scrollbar" skin="block" rect="0 0 12 400"><widget name="_block" skin="block" rect="0 0 12 24"/></template>
	<template name="list" class="Listbox" skin="list" rect="0 0 300 400">
		<widget name="_client" skin="block" rect="0 0 288 400" anchor="lrtb"/>
		<widget template="bar" name="_scroll" rect="288 0 12 400" anchor="rtb"/>
		<widget class="Label" name="_item" skin="list" rect="0 0 288 20" anchor="lr"/>
	</template>
	<template name="tree" class="TreeView" skin="list" rect="0 0 300 400">
		<widget name="_client" skin="block" rect="0 0 288 400" anchor="lrtb"/>
		<widget template="bar" name="_scroll" rect="288 0 12 400" anchor="rtb"/>
		<widget name="_expand" skin="block" rect="1 2 16 16"/>
		<widget class="Label" name="_item" skin="list" rect="0 0 200 20" anchor="lr"/>
	</template>
	<template name="scrollpane" class="Scrollpane" skin="block" rect="0 0 300 380">
		<widget name="_client" skin="block" rect="0 0 288 380" anchor="lrtb"/>
		<widget template="bar" name="_vscroll" rect="288 0 12 380" anchor="rtb"/>
	</template>
	<template name="table" class="Table" skin="list" rect="0 0 300 400">
		<widget name="_header" skin="block" rect="0 0 300 20" anchor="lr"/>
		<widget class="Label" name="_headeritem" skin="list" rect="0 0 80 20"/>
		<widget template="scrollpane" name="_data" rect="0 20 300 380" anchor="lrtb"/>
	</template>
</gui>)";

struct Context {
	base::Game* game;
	gui::Root* root;
	std::vector<std::string> texts;
	Context() {
		// The GL context is made before the root and before any drawing, so cases that need OpenGL
		// call context() first.
		game = benchGLContext();
		root = new gui::Root(640, 480);
		root->loadFromString(GUI, nullptr, gui::Root::LOAD_ALL);
		char text[32];
		// 100,000 rows in full, 2,000 in quick mode. Other cases take their row count from
		// texts.size(), so the two modes stay consistent.
		const int rows = (int)benchSize(ROWS, 2000);
		for(int i = 0; i < rows; ++i) {
			snprintf(text, sizeof text, "Row %d", i);
			texts.push_back(text);
		}
	}
	void frame() { root->draw(Point(64, 64)); }
};

// Built on the first call, which the cases make before their timed loops, so loading the GUI is
// not measured.
Context& context() {
	static Context c;
	return c;
}

void ListScroll_base(benchmark::State& state) {
	Context& c = context();
	gui::Listbox* list = c.root->createWidget<gui::Listbox>("list");
	c.root->getRootWidget()->add(list, 0, 0);
	for(const std::string& t : c.texts) list->addItem(t.c_str());
	gui::Scrollbar* bar = list->getScrollbar();
	// Read after the items are added and kept for the whole run, so the list must not change size
	// during the loop.
	const int end = bar->getRange().y;
	c.frame();		// the first frame makes the font's texture
	int frame = 0, s = 0;
	for(auto _ : state) {
		// A jump costs two frames in one iteration, one at the end and one back at the top, and
		// the ImGui loop does the same with its two passes. Keep them equal or the averages stop
		// being comparable.
		if(++frame % 500 == 0) {
			bar->setValue(end);
			c.frame();
			bar->setValue(0);
			s = 0;
		}
		else s = s + 20 > end ? 0 : s + 20;
		bar->setValue(s);
		c.frame();
	}
	state.counters["rowwidgets"] = list->getCacheSize();
	state.counters["visible"] = 400 / 20;
	state.counters["draws"] = c.root->getRenderer()->getDrawCount();
	// The root is shared, so a widget left in it would be drawn in the frames of later cases,
	// including the empty one.
	delete list;
}

// The list's own work per frame without drawing: scrolling, refilling and placing row widgets
void ListScrollWidgets_base(benchmark::State& state) {
	Context& c = context();
	gui::Listbox* list = c.root->createWidget<gui::Listbox>("list");
	c.root->getRootWidget()->add(list, 0, 0);
	for(const std::string& t : c.texts) list->addItem(t.c_str());
	gui::Scrollbar* bar = list->getScrollbar();
	const int end = bar->getRange().y;
	int frame = 0, s = 0;
	for(auto _ : state) {
		// Follows the same path of scroll positions as the drawn case, so the difference between
		// the two is roughly the cost of the frames.
		if(++frame % 500 == 0) {
			bar->setValue(end);
			bar->setValue(0);
			s = 0;
		}
		else s = s + 20 > end ? 0 : s + 20;
		bar->setValue(s);
	}
	state.counters["rowwidgets"] = list->getCacheSize();
	delete list;
}

// A frame of nothing but the root, for the renderer's fixed cost in this context
void EmptyFrame_base(benchmark::State& state) {
	Context& c = context();
	for(auto _ : state) c.frame();
}

void ListScroll_imgui(benchmark::State& state) {
	Context& c = context();
	// A context of its own for this run, current only while it runs
	ImGuiContext* own = ImGui::CreateContext();
	ImGuiContextScope scope(own);
	ImGuiIO& io = ImGui::GetIO();
	io.DisplaySize = ImVec2(640, 480);
	// Layout stays at 640 x 480 while the framebuffer becomes 64 x 48, so the clipper still sees a
	// full-size window.
	io.DisplayFramebufferScale = ImVec2(0.1f, 0.1f);
	// No settings file is read or written, so a run can't be affected by an earlier one.
	io.IniFilename = nullptr;
	ImGui_ImplOpenGL3_Init("#version 130");
	const float rowHeight = 20;
	const int rows = (int)c.texts.size();
	// 100,000 rows give 1,999,600, which a float holds exactly, as it does every multiple of 20
	// below it.
	const float end = rows * rowHeight - 400;
	int frame = 0;
	float s = 0;
	int selected = 3;
	for(auto _ : state) {
		bool jump = ++frame % 500 == 0;
		for(int pass = 0; pass < (jump ? 2 : 1); ++pass) {
			// Between jumps the position climbs from 20 to at most 499 * 20 = 9,980. Even 2,000
			// rows end at 39,600, so the wrap to 0 matters only for much shorter lists.
			float scroll = s + rowHeight > end ? 0 : s + rowHeight;
			if(jump) scroll = pass == 0 ? end : 0;
			s = scroll;
			// A fixed step keeps ImGui's time independent of how long the frames really take.
			io.DeltaTime = 1.f / 60;
			// The back end's new frame comes before ImGui's own, as it makes the GL objects that
			// the frame needs.
			ImGui_ImplOpenGL3_NewFrame();
			ImGui::NewFrame();
			ImGui::SetNextWindowPos(ImVec2(0, 0));
			ImGui::SetNextWindowSize(ImVec2(300, 400));
			ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
			ImGui::BeginChild("rows", ImVec2(0, 0));
			ImGui::SetScrollY(scroll);
			ImGuiListClipper clipper;
			// Giving the row height spares the clipper from submitting a first row to measure it.
			clipper.Begin(rows, rowHeight);
			while(clipper.Step()) {
				for(int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
					// The height of 16 plus ImGui's default vertical item spacing of 4 makes the
					// 20 pixels promised to the clipper; a mismatch would shift the rows. The
					// label is also the ID, kept distinct by its row number. No mouse input is fed
					// in, so selected stays at 3.
					if(ImGui::Selectable(c.texts[i].c_str(), selected == i, 0, ImVec2(0, rowHeight - 4))) selected = i;
				}
			}
			ImGui::EndChild();
			ImGui::End();
			ImGui::Render();
			ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
		}
	}
	// The back end keeps its state in the ImGui context, so it must shut down before that context
	// is destroyed.
	ImGui_ImplOpenGL3_Shutdown();
	ImGui::DestroyContext(own);
}

void TreeRebuild_base(benchmark::State& state) {
	Context& c = context();
	gui::TreeView* tree = c.root->createWidget<gui::TreeView>("tree");
	c.root->getRootWidget()->add(tree, 0, 0);
	tree->showRoot(false);
	char text[32];
	const int folders = (int)benchSize(1000, 20);
	for(auto _ : state) {
		// 100,000 nodes: 1,000 folders of 99 files each under the hidden root
		gui::TreeNode* top = new gui::TreeNode("fleet");
		gui::TreeNode* last = nullptr;
		for(int f = 0; f < folders; ++f) {
			snprintf(text, sizeof text, "Folder %d", f);
			gui::TreeNode* folder = top->addChild(text);
			for(int i = 0; i < 99; ++i) {
				snprintf(text, sizeof text, "File %d", i);
				last = folder->addChild(text);
			}
		}
		tree->setRootNode(top);
		// last is the bottom node, "File 98" of the final folder, so the frame below is drawn from
		// the far end of the tree. Building, attaching, scrolling and drawing are all timed.
		tree->scrollToNode(last);
		c.frame();
	}
	state.counters["rows"] = tree->getRootNode()->getVisibleRows();
	state.counters["rowwidgets"] = tree->getPoolSize();
	delete tree;
}

void TreeScroll_base(benchmark::State& state) {
	Context& c = context();
	gui::TreeView* tree = c.root->createWidget<gui::TreeView>("tree");
	c.root->getRootWidget()->add(tree, 0, 0);
	gui::TreeNode* top = tree->getRootNode();
	for(int f = 0; f < (int)benchSize(1000, 20); ++f) {
		gui::TreeNode* folder = top->addChild("Folder");
		for(int i = 0; i < 99; ++i) folder->addChild("File");
	}
	tree->expandAll();
	gui::Scrollbar* bar = tree->getScrollbar();
	// Keep this between expandAll and the range read: end is taken once, and the loop relies on it
	// for its wrap.
	tree->updateRows();
	const int end = bar->getRange().y;
	int s = 0;
	for(auto _ : state) {
		s = s + 20 > end ? 0 : s + 20;
		bar->setValue(s);
		c.frame();
	}
	state.counters["rows"] = top->getVisibleRows();
	delete tree;
}

void TableDraw_base(benchmark::State& state) {
	Context& c = context();
	gui::Table* table = c.root->createWidget<gui::Table>("table");
	c.root->getRootWidget()->add(table, 0, 0);
	table->addColumn("goods", "Goods", 120);
	table->addColumn("price", "Price", 80);
	table->addColumn("legal", "Legal", 80);
	// Quick mode uses the number of texts, 2,000, and full mode 10,000 of the 100,000, so texts[i]
	// is in range either way.
	const int rows = (int)benchSize(10000, (int64_t)c.texts.size());
	// One row is a single Any holding a list of three cells: text, an integer from 0 to 96, and a
	// boolean that is false on rows 0, 3, 6 and so on.
	for(int i = 0; i < rows; ++i) table->addRow(gui::Any(gui::Table::Cells({ gui::Any(c.texts[i].c_str()), gui::Any(i % 97), gui::Any(i % 3 != 0) })));
	// Drawn before the range is read and outside the loop, so first-frame work is not timed.
	c.frame();
	// One row further down each frame through the data pane
	gui::Scrollbar* bar = table->getDataPane()->getVerticalScrollbar();
	const int end = bar->getRange().y;
	int s = 0;
	for(auto _ : state) {
		s = s + 20 > end ? 0 : s + 20;
		bar->setValue(s);
		c.frame();
	}
	state.counters["cells"] = 30000;
	delete table;
}
}

// The part before the slash pairs rivals, so both ListScroll cases need the same prefix and unit.
BENCHMARK(ListScroll_base)->Name("ListScroll/base")->Unit(benchmark::kMicrosecond);
BENCHMARK(ListScrollWidgets_base)->Name("ListScrollWidgets/base")->Unit(benchmark::kMicrosecond);
BENCHMARK(EmptyFrame_base)->Name("EmptyFrame/base")->Unit(benchmark::kMicrosecond);
BENCHMARK(ListScroll_imgui)->Name("ListScroll/imgui")->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeRebuild_base)->Name("TreeRebuild/base")->Unit(benchmark::kMillisecond);
BENCHMARK(TreeScroll_base)->Name("TreeScroll/base")->Unit(benchmark::kMicrosecond);
BENCHMARK(TableDraw_base)->Name("TableDraw/base")->Unit(benchmark::kMicrosecond);
