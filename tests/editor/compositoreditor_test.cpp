/*
 * Drives the compositor editor with the game's own data files and checks three things: the graphs
 * it builds and prints, the messages it gives while compiling, and the widgets it shows. The
 * fixture makes a resource hub, a gui root and an editor for each test, and the tests share its
 * helpers. A typical test adds compositors to the hub, links nodes in the graph view, raises the
 * view's change event, and then looks at the captured output and at the chain the editor holds.
 * Printed graphs are parsed back and compared with what was printed. The later tests press buttons
 * and select list rows through their events, and measure widget rectangles after a graph has been
 * laid out.
 */
#include "printed.h"
#include "editor/compositoreditor.h"
#include "glfixture.h"
#include <base/compositor.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/compositorpass.h>
#include <base/resources.h>
#include <base/xml.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/font.h>
#include <base/gui/label.h>
#include <base/gui/listbox.h>
#include <base/gui/scalebox.h>
#include <base/gui/skin.h>
#include <base/gui/spinbox.h>
#include <base/gui/textbox.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using base::Compositor;
using base::CompositorGraph;
using editor::CompositorEditor;
using editor::CompositorNode;

namespace {

class CompositorEditorTest : public GLTest {
	protected:
	// The order matters: the base fixture first, then the resources, then the root with the gui
	// file's contents, and last the editor, which is constructed on that root and loads its layout
	// into it.
	void SetUp() override {
		GLTest::SetUp();
		hub = new base::Resources();
		hub->addPath(SAIL_SOURCE_DIR "/data");
		root = new gui::Root(900, 600);
		capture([&] {
			ASSERT_TRUE(hub->loadResourceFile(SAIL_SOURCE_DIR "/data/compositor.xml"));
			// Masking out LOAD_WIDGETS takes what else the gui file holds but leaves its widgets
			// out, so the tests find the editor's widgets in the root and not the game's.
			root->load(SAIL_SOURCE_DIR "/data/gui.xml", nullptr, gui::Root::LOAD_ALL & ~gui::Root::LOAD_WIDGETS);
		});
		editor = new CompositorEditor(root);
		std::string out = capture([&] { ASSERT_TRUE(editor->load(SAIL_SOURCE_DIR "/data/editor/compositor.xml")); });
		// Searching for "rror" matches both "Error" and "error", so a complaint from the layout
		// loader is caught in either spelling.
		EXPECT_EQ(out.find("rror"), std::string::npos) << out;
		view = editor->getGraphEditor();
		ASSERT_TRUE(view);
	}
	// Takes things down in the reverse order of SetUp: the editor was built on root, so it goes
	// before it, and the base fixture, set up first, is torn down last.
	void TearDown() override {
		delete editor;
		delete root;
		delete hub;
		GLTest::TearDown();
	}
	// Runs f and returns what was printed meanwhile. An ASSERT inside f returns from f alone, so
	// the capture is still closed and the caller carries on with the text collected so far.
	std::string capture(std::function<void()> f) {
		captureOutput();
		f();
		return capturedOutput();
	}
	// Finds a graph's row by comparing the text of its name, and gives -1 when no row has it.
	// Callers use the result as an index into getGraphRows and as an item index in the list box
	// alike.
	int row(const char* name) const {
		for(size_t i = 0; i < editor->getGraphRows().size(); ++i) if(strcmp(editor->getGraphRows()[i].name, name) == 0) return (int)i;
		return -1;
	}
	// The index follows the order of the view's children. In a graph opened or newly made here,
	// child 0 is the output node, which the tests rely on.
	CompositorNode* node(int index) const { return gui::Widget::cast<CompositorNode>(view->getWidget((unsigned)index)); }
	/// The graph that the reader makes of printed text
	CompositorGraph* reread(const std::string& text) {
		// The text may be a bare graph element or one wrapped in another element, so both are
		// tried, the wrapper's first graph winning. Compositor names are resolved against hub, so
		// hub must hold the compositors before this is called. The result is null when no graph is
		// found, and otherwise stays owned by the fixture.
		base::XML document = base::XML::parse(text.c_str());
		if(document == "graph") return owned.emplace_back(base::Resources::readCompositorGraph(hub, document)).get();
		for(const base::XMLElement& e : document) {
			if(e == "graph") return owned.emplace_back(base::Resources::readCompositorGraph(hub, e)).get();
		}
		return nullptr;
	}
	/// A compositor drawing into its own buffer "o" and handing it on
	Compositor* source(const char* name, base::Texture::Format format = base::Texture::RGBA8) {
		// One name, "o", ties the parts together: the buffer, the pass target and the output. It
		// takes output index 0, so an output added later by a test gets index 1. The returned
		// pointer lets a test add connectors after the compositor is in the hub.
		Compositor* c = new Compositor(name);
		c->addRelativeBuffer("o", 1, 1, format);
		c->addPass("o", new base::CompositorPassClear(base::CompositorPassClear::COLOUR, 0xff0000u, 1.f));
		c->addOutput("o");
		hub->compositors.add(name, c);
		return c;
	}
	// Raises the event the view gives on an edit. The tests alter links or compositors directly
	// and then call this inside capture, since the compile messages they check are printed during
	// this call.
	void changed() { view->eventChanged(view); }

	base::Resources* hub = nullptr;
	gui::Root* root = nullptr;
	CompositorEditor* editor = nullptr;
	// Borrowed from editor and not deleted here, so it must not be used once the editor is gone.
	nodegraph::NodeEditor* view = nullptr;
	// Graphs made by reread. They are held by pointer so that the raw pointers handed out stay
	// valid when the vector grows.
	std::vector<std::unique_ptr<CompositorGraph>> owned;
};

TEST_F(CompositorEditorTest, TheGameGraphSurvivesARoundTripThroughTheEditor) {
	int main = row("Main");
	ASSERT_GE(main, 0);
	// Kept as the reference for the comparison: both the graph rebuilt from the view and the one
	// read back from text are held against it.
	CompositorGraph* original = editor->getGraphRows()[main].info.graph;
	std::string out = capture([&] { editor->selectGraph(main); });
	EXPECT_NE(out.find("[Compiling compositor graph: Main]\nCompiled succesfully\n"), std::string::npos) << out;
	ASSERT_TRUE(editor->getChain());
	EXPECT_TRUE(editor->getChain()->isBuilt());

	// Shown as four nodes, the output locked, laid out right to left from the output at the origin side:
	// the sea's reflection feeds the scene, the scene the final image
	ASSERT_EQ(view->getWidgetCount(), 4);
	EXPECT_FALSE(node(0)->isDeletable());
	EXPECT_STREQ(node(1)->getCaption(), "reflection");
	EXPECT_STREQ(node(2)->getCaption(), "scene");
	// Side 1 stands for a node's outputs and side 0 for its inputs, as in the connector loops of
	// the last test.
	EXPECT_EQ(node(1)->countLinks(1, -1), 1);
	EXPECT_EQ(node(2)->countLinks(1, -1), 1);
	EXPECT_LT(node(1)->getPosition().x, node(2)->getPosition().x);
	EXPECT_LT(node(2)->getPosition().x, node(3)->getPosition().x);
	EXPECT_LT(node(3)->getPosition().x, node(0)->getPosition().x);

	CompositorGraph* built = editor->buildGraph();
	std::string text = capture([&] { editor->printGraph(built); });
	EXPECT_NE(text.find("key=\"image\""), std::string::npos) << text;
	// The same checks run twice, once on the graph built from the view and once on its printed
	// text read back, so a difference in the second round alone points to printing or reading.
	for(CompositorGraph* g : { built, reread(text) }) {
		ASSERT_TRUE(g);
		ASSERT_EQ(g->getNodeCount(), original->getNodeCount());
		// Nodes are compared by position as well as identity, because the links checked below
		// refer to their ends by node index.
		for(int i = 0; i < g->getNodeCount(); ++i) EXPECT_EQ(g->getNode(i), original->getNode(i)) << i;
		ASSERT_EQ(g->getLinks().size(), original->getLinks().size());
		for(size_t i = 0; i < g->getLinks().size(); ++i) {
			const auto& a = g->getLinks()[i];
			const auto& b = original->getLinks()[i];
			EXPECT_EQ(a.a, b.a);
			EXPECT_EQ(a.b, b.b);
			// The output's one unnamed input reads back as a link by names
			if(b.output >= 0) {
				EXPECT_EQ(a.output, b.output);
				EXPECT_EQ(a.input, b.input);
			}
		}
	}
}

TEST_F(CompositorEditorTest, AliasesKeysAndConnectorNamesInPrintedGraphs) {
	Compositor* a = source("a");
	a->addOutput("p");
	Compositor* b = new Compositor("b");
	b->addInput("o");
	b->addInput("q");
	hub->compositors.add("b", b);
	editor->fillLists(hub);
	CompositorGraph graph;
	// The nodes are 0 the output, 1 a, 2 b and 3 a again. A name alone cannot tell the two a's
	// apart, so the second is printed under an alias made of name and index, "a~3", with
	// compositor="a" saying what it stands for.
	graph.addNode(Compositor::getOutput());
	graph.addNode(a);
	graph.addNode(b);
	graph.addNode(a);
	// Both ends are called "o", so this link prints as a single key="o". The next one joins "p" to
	// "q" and needs sa and sb to name its two ends.
	graph.link(1, 2, "o");
	graph.link(3, 2, "p", "q");
	std::string text = capture([&] { editor->printGraph(&graph); });
	for(const char* part : { "name=\"a~3\"", "compositor=\"a\"", "key=\"o\"", "a=\"a~3\"", "sa=\"p\"", "sb=\"q\"" }) {
		EXPECT_NE(text.find(part), std::string::npos) << part << text;
	}
	CompositorGraph* back = reread(text);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->getNodeCount(), 4);
	EXPECT_EQ(back->findNode(a, 1), 2);	// the alias is made first on reading
	ASSERT_EQ(back->getLinks().size(), 2u);
	// The connectors were printed as names and must come back as indices: "p" is a's second output
	// and "q" is b's second input, so both are 1.
	EXPECT_EQ(back->getLinks()[1].output, 1);
	EXPECT_EQ(back->getLinks()[1].input, 1);

	// New connectors take the base name, then numbered ones
	EXPECT_EQ(editor->addConnector(false), nullptr);
	Compositor* fresh = editor->newCompositor();
	EXPECT_STREQ(editor->addConnector(false), "input");
	EXPECT_STREQ(editor->addConnector(false), "input.0");
	EXPECT_STREQ(editor->addConnector(false), "input.1");
	EXPECT_STREQ(editor->addConnector(true), "output");
	EXPECT_EQ(fresh->getInputs().size(), 3u);
}

TEST_F(CompositorEditorTest, BrokenGraphsAreReportedAndTheWorkingChainStays) {
	Compositor* a = source("a");
	// c reads a's buffer into one of its own and draws into the output through "s"
	Compositor* c = new Compositor("c");
	c->addRelativeBuffer("o", 1, 1, base::Texture::RGBA8);
	c->addPass("s", new base::CompositorPassClear(base::CompositorPassClear::COLOUR, 0xff0000u, 1.f));
	// Connector indices follow the order of adding: input "o" is 0 and "back" is 1, output "s" is
	// 0 and "back" is 1. The links below are made by these numbers.
	c->addInput("o");
	c->addInput("back");
	c->addOutput("s");
	c->addOutput("back");
	hub->compositors.add("c", c);
	editor->fillLists(hub);
	editor->newGraph();
	// A new graph is not empty: it starts with the output node, which is the one taken as out.
	ASSERT_EQ(view->getWidgetCount(), 1);
	CompositorNode* out = node(0);
	CompositorNode* na = editor->createGraphNode(a, 1);
	CompositorNode* nc = editor->createGraphNode(c, 2);
	ASSERT_TRUE(na && nc);
	view->link(na, 0, nc, 0);
	view->link(nc, 0, out, 0);
	// c's input "back" is left open: the chain runs, and the window says what it lacks
	std::string printed = capture([&] { changed(); });
	const char* lacking = "Warning: Compiled with 1 problem; the game runs it so: Compositior c input 'back' not connected\n";
	EXPECT_NE(printed.find(lacking), std::string::npos) << printed;
	EXPECT_EQ(printed.find("Compiled succesfully"), std::string::npos) << printed;
	// Remembered so that the refused edits below can be shown to leave this very chain in place,
	// not an equal one built anew.
	base::CompositorChain* working = editor->getChain();
	ASSERT_TRUE(working);
	gui::Label* status = editor->getStatus();
	ASSERT_TRUE(status);
	EXPECT_TRUE(status->isVisible());
	// The caption carries no line end while the printed message does, so one is added before
	// comparing.
	EXPECT_EQ(std::string(status->getCaption()) + "\n", lacking);

	// Each case breaks the working graph in one way and then puts it back. The undo of the second
	// case removes "back" as well and adds both again, because the link to the output uses output
	// index 0: adding "s" alone would leave "back" at 0 and "s" at 1. The cycle joins c's second
	// output to its own second input. The mismatch gives c a fixed 32 by 32 R8 buffer where a
	// hands on a relative RGBA8 one.
	struct Case { const char* what; std::function<void()> change; std::function<void()> undo; const char* message; } cases[] = {
		{ "cycle", [&] { view->link(nc, 1, nc, 1); }, [&] { view->unlink(nc, 1, nc, 1); }, "Error: Compositor graph has a cycle through c\n" },
		{ "missing connector", [&] { c->removeOutput("s"); }, [&] { c->removeOutput("back"); c->addOutput("s"); c->addOutput("back"); },
		  "Error: Compositor c has no output s\n" },
		{ "buffer mismatch", [&] { c->removeBuffer("o"); c->addBuffer("o", 32, 32, base::Texture::R8); },
		  [&] { c->removeBuffer("o"); c->addRelativeBuffer("o", 1, 1, base::Texture::RGBA8); }, "Error: Buffer mismatch for a:o\n" },
	};
	for(const Case& k : cases) {
		k.change();
		printed = capture([&] { changed(); });
		EXPECT_NE(printed.find(k.message), std::string::npos) << k.what << ": " << printed;
		EXPECT_EQ(printed.find("Compiled succesfully"), std::string::npos) << k.what;
		// A refused graph must not be printed either, so that the output holds no graph text that
		// could be taken for a working one.
		EXPECT_EQ(printed.find("<graph"), std::string::npos) << k.what;
		EXPECT_EQ(editor->getChain(), working) << k.what;
		// The window says the edit is refused, and why
		std::string said = std::string("Error: Edit refused; the game runs the graph as it was: ") + (strchr(k.message, ' ') + 1);
		// The expected text drops the message's first word by starting after its first space, and
		// puts the refusal in front. "Error: Compositor c has no output s" becomes "Error: Edit
		// refused; the game runs the graph as it was: Compositor c has no output s".
		EXPECT_EQ(std::string(status->getCaption()) + "\n", said) << k.what;
		EXPECT_NE(printed.find(said), std::string::npos) << k.what << ": " << printed;
		// The undo raises no event, so the editor compiles next when the following case, or the
		// link after the loop, calls changed.
		k.undo();
	}
	// Every input linked: the system's own words for a whole success, in the window too
	view->link(na, 0, nc, 1);
	// Output 0 of a now feeds both inputs of c, so one output may serve several links. With "back"
	// no longer open, the warning gives way to plain success.
	printed = capture([&] { changed(); });
	EXPECT_NE(printed.find("Compiled succesfully\n"), std::string::npos) << printed;
	EXPECT_STREQ(status->getCaption(), "Compiled succesfully");
	EXPECT_NE(editor->getChain(), working);
	EXPECT_EQ(editor->getChain()->getWidth(), 256);
	// The printed graph carries the name of its row, so it reads back under that name
	EXPECT_NE(printed.find("name=\"New Graph\""), std::string::npos) << printed;

	// Delete cannot take the output away; other nodes go and the graph compiles again
	out->setSelected(true);
	nc->setSelected(true);
	printed = capture([&] { view->onKey(77, 0, 0); });
	// Of the three nodes, out and nc were selected. Only nc goes, which leaves out and na.
	EXPECT_EQ(view->getWidgetCount(), 2);
	EXPECT_EQ(view->getWidget(0u), out);
	EXPECT_NE(printed.find("[Compiling compositor graph: New Graph]\n"), std::string::npos) << printed;
}

// Compositor and connector names come from data files: a control character in one is written out
// in every line that names it, and given as a reference in the printed graph
TEST_F(CompositorEditorTest, NamesWithControlCharactersArePrintedWrittenOut) {
	// A hex escape takes in as many hex digits as follow it, so the character after \x1b must not
	// be one. Here "[" ends it, and in the connector names below the backslash of \n does.
	const char* odd = "c\x1b[2J\n";
	Compositor* a = source("a");
	Compositor* c = new Compositor(odd);
	c->addInput("o");
	c->addInput("in\x1b\n");
	c->addOutput("out\x1b\n");
	c->addRelativeBuffer("o", 1, 1, base::Texture::RGBA8);
	// The pass target must repeat the output's odd name exactly, since the two are matched by
	// name.
	c->addPass("out\x1b\n", new base::CompositorPassClear(base::CompositorPassClear::COLOUR, 0xff0000u, 1.f));
	hub->compositors.add(odd, c);
	editor->fillLists(hub);
	editor->newGraph();
	CompositorNode* out = node(0);
	CompositorNode* na = editor->createGraphNode(a, 1);
	CompositorNode* nc = editor->createGraphNode(c, 2);
	ASSERT_TRUE(na && nc);
	view->link(na, 0, nc, 0);
	view->link(nc, 0, out, 0);
	const std::string shown = "c\\u{1b}[2J\\u{a}";
	// The first case changes nothing, since input 1 is open from the start. The cycle joins c's
	// output 0 to that input. Here the undo of the removed output can simply add it again: c has
	// no other output, so it returns to index 0 and the link to the output holds.
	struct Case { const char* what; std::function<void()> change; std::function<void()> undo; std::string line; } cases[] = {
		{ "open input", [] {}, [] {}, "Warning: Compositior " + shown + " input 'in\\u{1b}\\u{a}' not connected\n" },
		{ "cycle", [&] { view->link(nc, 0, nc, 1); }, [&] { view->unlink(nc, 0, nc, 1); },
		  "Error: Compositor graph has a cycle through " + shown + "\n" },
		{ "missing connector", [&] { c->removeOutput("out\x1b\n"); }, [&] { c->addOutput("out\x1b\n"); },
		  "Error: Compositor " + shown + " has no output out\\u{1b}\\u{a}\n" },
	};
	for(const Case& k : cases) {
		k.change();
		std::string printed = capture([&] { changed(); });
		EXPECT_NE(printed.find(k.line), std::string::npos) << k.what << ": " << printed;
		// The raw escape character must be absent from the whole output, not just from the line
		// looked for. The line feed cannot be tested this way, because ordinary lines end in one.
		EXPECT_EQ(printed.find('\x1b'), std::string::npos) << k.what << ": " << printed;
		k.undo();
	}
	std::string printed = capture([&] { editor->printGraph(editor->buildGraph()); });
	EXPECT_NE(printed.find("a=\"c&#27;[2J&#10;\""), std::string::npos) << printed;
	EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
	CompositorGraph* back = reread(printed);
	ASSERT_TRUE(back);
	// Finding c itself shows that the references in the printed text were turned back into the
	// exact name under which the hub holds it.
	EXPECT_GE(back->findNode(c), 0);
}

}

namespace {

// Calls the button's handler directly, so neither a mouse position nor a visible window is needed.
// A failed ASSERT fails the test but returns from this function alone.
void press(gui::Widget* w) {
	gui::Button* b = gui::Widget::cast<gui::Button>(w);
	ASSERT_TRUE(b);
	ASSERT_TRUE(b->eventPressed);
	b->eventPressed(b);
}

TEST_F(CompositorEditorTest, ListBoxesShowTheRowsAndChooseGraphsAndCompositors) {
	gui::Listbox* graphs = root->getWidget<gui::Listbox>("graphlist");
	gui::Listbox* nodes = root->getWidget<gui::Listbox>("nodelist");
	ASSERT_TRUE(graphs && nodes);
	// An item's index in a list box is used as the index of the editor's row, so the two must stay
	// equal in number and order.
	ASSERT_EQ(graphs->getItemCount(), editor->getGraphRows().size());
	ASSERT_EQ(nodes->getItemCount(), editor->getCompositorRows().size());
	int main = row("Main");
	ASSERT_GE(main, 0);
	EXPECT_STREQ(graphs->getItem(main).getText(), "Main");
	// Passing true makes the selection act like a click: the editor is told and compiles the
	// graph. With false, as used further down, the list changes without the editor hearing of it.
	std::string out = capture([&] { graphs->selectItem(main, true); });
	EXPECT_NE(out.find("[Compiling compositor graph: Main]"), std::string::npos) << out;
	EXPECT_EQ(editor->getCurrentGraph(), editor->getGraphRows()[main].info.graph);
	// A click beside the rows keeps the shown graph's row
	graphs->selectItem(-1, true);
	EXPECT_EQ(graphs->getSelectedIndex(), main);

	nodes->selectItem(0, true);
	EXPECT_EQ(editor->getCurrentCompositor(), editor->getCompositorRows()[0].compositor);
	editor->newCompositor();
	EXPECT_EQ(nodes->getItemCount(), editor->getCompositorRows().size());
	editor->newGraph();
	// A new graph is appended as the last row and is selected at once.
	EXPECT_EQ(graphs->getSelectedIndex(), (int)graphs->getItemCount() - 1);
}

TEST_F(CompositorEditorTest, TheLayoutHoldsEveryWidgetTheEditorUses) {
	gui::Widget* window = root->getRootWidget()->findWidget("compositoreditor");
	ASSERT_TRUE(window);
	// The editor is loaded hidden. The tests leave it so and work its widgets through their
	// events.
	EXPECT_FALSE(editor->isVisible());
	for(const char* name : { "graphlist", "nodelist", "graph", "details", "inputs", "outputs", "buffers", "passes", "passtypes", "newgraph",
	                         "newnode", "addbuffer", "addpass", "newscene", "newquad", "newclear", "newcopy", "scenepass", "clearpass",
	                         "quadpass", "copypass", "buffer", "listitem", "textitem" }) {
		EXPECT_TRUE(window->findWidget(name)) << name;
	}
	for(const char* name : { "graphnode", "nodeinput", "nodeoutput" }) EXPECT_TRUE(root->getTemplate(name)) << name;
	// The add button is a template part of the list, so it is found with findTemplateWidget and is
	// not counted among the list's children, unlike the buttons at the end of the buffer and pass
	// lists.
	EXPECT_TRUE(window->findWidget("inputs")->findTemplateWidget("add"));
	EXPECT_EQ(view->getParent(), window->findWidget("graph"));
}

TEST_F(CompositorEditorTest, DetailsListConnectorsAndPassesAndAddThem) {
	gui::Widget* window = root->getRootWidget()->findWidget("compositoreditor");
	gui::Widget* inputs = window->findWidget("inputs");
	gui::Widget* passes = window->findWidget("passes");
	editor->showDetails(hub->compositors.getExisting("scene"));
	EXPECT_TRUE(window->findWidget("details")->isVisible());
	ASSERT_EQ(passes->getWidgetCount(), 6);	// clear, four queue ranges and the button
	EXPECT_STREQ(passes->getWidget(0u)->getName(), "clearpass");
	EXPECT_TRUE(passes->getWidget(0u)->getWidget<gui::Checkbox>("colourbit")->isChecked());
	gui::Combobox* target = passes->getWidget(0u)->getWidget<gui::Combobox>("target");
	ASSERT_TRUE(target);
	EXPECT_STREQ(target->getText(), "colour");
	// Targets offered: the output (empty) and the compositor's buffer
	ASSERT_EQ(target->getItemCount(), 2u);
	EXPECT_STREQ(target->getItem(1u).getText(), "colour");
	for(unsigned i = 1; i < 5; ++i) EXPECT_STREQ(passes->getWidget(i)->getName(), "scenepass") << i;
	EXPECT_EQ(window->findWidget("outputs")->getWidgetCount(), 1);
	// The buffer "colour" (RGBA8 with D24 depth) as a row above the add button, depth format first
	gui::Widget* buffers = window->findWidget("buffers");
	ASSERT_EQ(buffers->getWidgetCount(), 2);
	gui::Widget* buffer = buffers->getWidget(0u);
	EXPECT_STREQ(buffer->getWidget<gui::Textbox>("name")->getText(), "colour");
	EXPECT_TRUE(buffer->getWidget<gui::Checkbox>("relative")->isChecked());
	EXPECT_FLOAT_EQ(buffer->getWidget<gui::SpinboxFloat>("width")->getValue(), 1.f);
	// Each buffer row has its own inner list that is also called "buffers", holding one row per
	// format. The search starts from the row so as not to meet the outer list.
	gui::Widget* formats = buffer->findWidget("buffers");
	ASSERT_EQ(formats->getWidgetCount(), 2);
	EXPECT_STREQ(formats->getWidget(0u)->getWidget<gui::Combobox>("value")->getText(), "D24");
	EXPECT_STREQ(formats->getWidget(1u)->getWidget<gui::Combobox>("value")->getText(), "RGBA8");
	EXPECT_EQ(formats->getWidget(0u)->getWidget<gui::Combobox>("value")->getItemCount(), 18u);
	// The row may touch the button below it but not overlap it. If the row ends at 100, a button
	// at 100 passes, as 100 is less than 101, and one at 99 fails.
	EXPECT_LT(buffer->getPosition().y + buffer->getSize().y, buffers->getWidget(1u)->getPosition().y + 1);

	press(window->findWidget("newnode"));
	Compositor* fresh = editor->getCurrentCompositor();
	ASSERT_TRUE(fresh);
	// An empty compositor shows 0 inputs but 1 widget under passes, the latter being the add
	// button.
	EXPECT_EQ(inputs->getWidgetCount(), 0);
	EXPECT_EQ(passes->getWidgetCount(), 1);
	for(int i = 0; i < 3; ++i) press(inputs->findTemplateWidget("add"));
	ASSERT_EQ(inputs->getWidgetCount(), 3);
	EXPECT_STREQ(inputs->getWidget(1u)->getWidget<gui::Textbox>("value")->getText(), "input.0");
	// The three presses made "input", "input.0" and "input.1". Taking out the middle one leaves
	// the other names as they are, so "input.1" moves to index 1 without being renumbered.
	press(inputs->getWidget(1u)->findWidget("remove"));
	ASSERT_EQ(fresh->getInputs().size(), 2u);
	EXPECT_STREQ(fresh->getInputName(1), "input.1");

	press(window->findWidget("newclear"));
	press(window->findWidget("newscene"));
	ASSERT_EQ(fresh->getPassCount(), 2);
	EXPECT_TRUE(dynamic_cast<base::CompositorPassClear*>(fresh->getPass(0)));
	// Passes are listed in the order they were added, with the button kept last: clear, scene,
	// button.
	ASSERT_EQ(passes->getWidgetCount(), 3);
	EXPECT_STREQ(passes->getWidget(1u)->getName(), "scenepass");
	EXPECT_STREQ(passes->getWidget(2u)->getName(), "addpass");
	EXPECT_TRUE(passes->getWidget(1u)->isVisible());
}

}

#include "editor/particlenode.h"
#include <base/gui/popup.h>

namespace {

TEST_F(CompositorEditorTest, AddPassOpensItsMenuEveryTime) {
	gui::Widget* window = root->getRootWidget()->findWidget("compositoreditor");
	gui::Widget* passes = window->findWidget("passes");
	press(window->findWidget("newnode"));
	Compositor* fresh = editor->getCurrentCompositor();
	ASSERT_TRUE(fresh);
	// Opened, the menu stands in the root widget, no longer under the window
	const char* kinds[] = { "newscene", "newquad", "newclear" };
	for(const char* kind : kinds) {
		// Later rounds matter most here: by then the menu has been opened, moved to the root and
		// closed once, and the same button has to bring it up again.
		press(window->findWidget("addpass"));
		gui::Popup* menu = root->getWidget<gui::Popup>("passtypes");
		ASSERT_TRUE(menu) << kind;
		EXPECT_TRUE(menu->isVisible()) << kind;
		press(menu->findWidget(kind));
		EXPECT_FALSE(menu->isVisible()) << kind;
	}
	ASSERT_EQ(fresh->getPassCount(), 3);
	EXPECT_TRUE(dynamic_cast<base::CompositorPassQuad*>(fresh->getPass(1)));
	EXPECT_TRUE(dynamic_cast<base::CompositorPassClear*>(fresh->getPass(2)));
	// Three passes and the add button.
	EXPECT_EQ(passes->getWidgetCount(), 4);
}

TEST_F(CompositorEditorTest, TheNodeListShowsWhoseDetailsAreShown) {
	gui::Listbox* nodes = root->getWidget<gui::Listbox>("nodelist");
	ASSERT_TRUE(nodes);
	int main = row("Main");
	ASSERT_GE(main, 0);
	capture([&] { root->getWidget<gui::Listbox>("graphlist")->selectItem(main, true); });
	const auto& rows = editor->getCompositorRows();
	auto rowOf = [&](const Compositor* c) {
		for(size_t i = 0; i < rows.size(); ++i) if(rows[i].compositor == c) return (int)i;
		return -1;
	};
	// Starts from row 0 so that a press on a node with another row must visibly move the
	// selection. The loop passes over nodes whose row is 0, as they would show nothing.
	nodes->selectItem(0, true);
	// A node pressed in the graph selects its compositor's row
	for(gui::Widget* w : *view) {
		CompositorNode* n = w->cast<CompositorNode>();
		if(!n || n->compositor == Compositor::getOutput() || rowOf(n->compositor) == 0) continue;
		ASSERT_TRUE(n->eventPressed);
		n->eventPressed(n);
		EXPECT_EQ(editor->getCurrentCompositor(), n->compositor);
		EXPECT_EQ(nodes->getSelectedIndex(), rowOf(n->compositor)) << rows[rowOf(n->compositor)].name;
	}
	// Also when the compositor shown is already the current one
	nodes->selectItem(-1, false);
	editor->showDetails(editor->getCurrentCompositor());
	EXPECT_EQ(nodes->getSelectedIndex(), rowOf(editor->getCurrentCompositor()));
	editor->showDetails(nullptr);
	EXPECT_EQ(nodes->getSelectedIndex(), -1);
	press(root->getRootWidget()->findWidget("compositoreditor")->findWidget("newnode"));
	EXPECT_STREQ(nodes->getItem((unsigned)nodes->getSelectedIndex()).getText(), "New Compositor");
}

// A graph opens at full size with its nodes in view from the view's top left, the view taking the
// room of the details while none are shown; a chain too long for any view keeps its output in view
TEST_F(CompositorEditorTest, GraphsOpenWithTheirNodesInView) {
	gui::Widget* window = root->getWidget<gui::Widget>("compositoreditor");
	gui::Widget* details = window ? window->findWidget("details") : nullptr;
	gui::ScaleBox* box = gui::Widget::cast<gui::ScaleBox>(view->getParent());
	ASSERT_TRUE(window && details && box);
	CompositorGraph* main = editor->getGraphRows().at(row("Main")).info.graph;
	// Ten compositors one after the other into the output
	CompositorGraph chain;
	chain.addNode(Compositor::getOutput());
	for(int i = 0; i < 10; ++i) {
		Compositor* c = source(("link" + std::to_string(i)).c_str());
		c->addInput("i");
		// The output is node 0, so compositor i becomes node i + 1. From i = 1 on, the next line
		// links the previous node to the new one: 1 to 2, up to 9 to 10. After the loop node 10
		// feeds the output.
		chain.addNode(c);
		if(i) chain.link(i, i + 1, "o", "i");
	}
	chain.link(10, 0);
	// The editor's window as it opens in the game's window
	root->resize(948, 533);
	window->setSize(916, 460);
	struct Case { const char* what; CompositorGraph* graph; bool whole; } cases[] = {
		{ "the game's graph", main, true },
		{ "a long chain", &chain, false },
	};
	for(const Case& c : cases) {
		capture([&] {
			// Opening an empty GraphInfo first clears the view, so the graph is laid out afresh
			// and not on top of the one from the case before.
			editor->openGraph(CompositorEditor::GraphInfo{});
			editor->openGraph(CompositorEditor::GraphInfo{ c.graph, {} });
		});
		ASSERT_EQ(view->getWidgetCount(), c.graph->getNodeCount()) << c.what;
		EXPECT_EQ(box->getScale(), 1.f) << c.what;
		const Rect shown = box->getAbsoluteRect();
		EXPECT_FALSE(details->isVisible());
		EXPECT_EQ(shown.right(), details->getAbsoluteRect().right()) << c.what;
		Rect graph = node(0)->getAbsoluteRect();
		for(gui::Widget* w : *view) {
			const Rect r = w->getAbsoluteRect();
			// Grows from the output node's rectangle to enclose all the nodes, so that its top
			// left corner can be measured against the view's below.
			graph.include(r);
			const bool inside = r.x >= shown.x && r.y >= shown.y && r.right() <= shown.right() && r.bottom() <= shown.bottom();
			// When the graph is meant to fit, all its nodes must lie inside the view. For the long
			// chain this is asked of the output node alone.
			if(c.whole || w == node(0)) {
				EXPECT_TRUE(inside) << c.what << ": " << gui::Widget::cast<CompositorNode>(w)->getCaption() << " at " << r.x << "," << r.y;
			}
		}
		if(c.whole) {
			EXPECT_LE(graph.x - shown.x, 16) << c.what;
			EXPECT_LE(graph.y - shown.y, 16) << c.what;
		}
	}
	// A compositor's details take their room back, beside the view as laid out, and give it up again
	const Rect wide = box->getAbsoluteRect();
	editor->showDetails(hub->compositors.get("scene"));
	EXPECT_TRUE(details->isVisible());
	EXPECT_EQ(box->getAbsoluteRect().x, wide.x);
	EXPECT_EQ(details->getAbsoluteRect().x - box->getAbsoluteRect().right(), 8);
	editor->showDetails(nullptr);
	// Compares the whole rectangle, so that closing the details must give back exactly the width
	// they took.
	EXPECT_EQ(box->getAbsoluteRect(), wide);
}

TEST_F(CompositorEditorTest, GraphNodesKeepTheirLookWhenAnotherToolBringsItsGraphNode) {
	// The particle editor's layout, loaded later into the same root, has its own "graphnode"
	gui::Root::registerWidget<editor::ParticleNode>();
	capture([&] { root->load(SAIL_SOURCE_DIR "/data/editor/particles.xml", nullptr, gui::Root::LOAD_ALL); });
	ASSERT_TRUE(root->getTemplate("graphnode"));
	// Makes sure the clash is really there: the root's "graphnode" now belongs to the other tool.
	// Without this the checks below would pass without proving anything.
	ASSERT_TRUE(root->getTemplate("graphnode")->cast<editor::ParticleNode>());
	std::string out = capture([&] { root->getWidget<gui::Listbox>("graphlist")->selectItem(row("Main"), true); });
	EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
	ASSERT_GT(view->getWidgetCount(), 1);
	for(gui::Widget* w : *view) {
		CompositorNode* n = w->cast<CompositorNode>();
		ASSERT_TRUE(n);
		EXPECT_FALSE(n->isTemplateWidget());
		// The compositor layout's node, not the particle editor's
		EXPECT_TRUE(n->findTemplateWidget("_in"));
		for(int i = 0; i < n->getConnectorCount(0); ++i) EXPECT_TRUE(n->getConnectorWidget(0, i)->findTemplateWidget("_socket"));
	}
}

TEST_F(CompositorEditorTest, GraphNodesShowWholeNamesAtFullSizeBesideSocketsAtTheirEdges) {
	// In a window wide enough, the laid-out graph shows at full size, its names as large as the rest of
	// the editor's
	root->resize(1500, 700);
	root->getWidget<gui::Widget>("compositoreditor")->setSize(1400, 460);
	std::string out = capture([&] { editor->selectGraph(row("Main")); });
	gui::ScaleBox* box = gui::Widget::cast<gui::ScaleBox>(view->getParent());
	ASSERT_TRUE(box);
	EXPECT_EQ(box->getScale(), 1.f);

	// Names longer than the template's columns, and one too long for any node
	Compositor* wide = source("wide");
	wide->addInput("reflection.previous");
	wide->addOutput("brightness.half");
	Compositor* huge = source("huge");
	huge->addInput(std::string(60, 'w').c_str());
	// The four nodes of the main graph are 0 to 3, so the two extra ones go on with 4 and 5.
	CompositorNode* wideNode = editor->createGraphNode(wide, 4);
	CompositorNode* hugeNode = editor->createGraphNode(huge, 5);
	ASSERT_TRUE(wideNode && hugeNode);
	// Sixty letters would need a wider node than is allowed, so the width stops exactly at the
	// maximum. The checks for whole names below leave this node out.
	EXPECT_EQ(hugeNode->getSize().x, CompositorNode::MAXIMUM_WIDTH);

	// Measures the caption in the label's own font and size, so the result can be compared
	// directly with the label's width.
	auto textWidth = [](const gui::Label* label) {
		const gui::Skin* skin = label->getSkin();
		return skin->font->getTextSize(label->getCaption(), (int)skin->fontSize).x;
	};
	for(gui::Widget* w : *view) {
		CompositorNode* n = w->cast<CompositorNode>();
		ASSERT_TRUE(n);
		const Rect node = n->getAbsoluteRect();
		const gui::Label* title = n->getTemplateWidget<gui::Label>("_text");
		ASSERT_TRUE(title && title->getSkin() && title->getSkin()->font);
		EXPECT_GE(title->getSkin()->fontSize, 14u) << title->getCaption();
		if(n != hugeNode) {
			EXPECT_LE(textWidth(title), title->getSize().x) << title->getCaption();
		}
		// Each bound starts at the far edge, so a side without connectors sets no limit. For a
		// node at 100 with width 200 they start at 100 and 300, and the loop moves them towards
		// each other; they must not cross.
		int inputsRight = node.x, outputsLeft = node.x + node.width;
		for(int side = 0; side < 2; ++side) {
			for(int i = 0; i < n->getConnectorCount(side); ++i) {
				gui::Widget* c = n->getConnectorWidget(side, i);
				const char* name = n->getConnectorName(side, i);
				// A socket as large as the editor's buttons, at the node's edge on its side
				gui::Widget* socket = c->findTemplateWidget("_socket");
				ASSERT_TRUE(socket) << name;
				EXPECT_TRUE(socket->isVisible() && socket->getSkin() && socket->getSkin()->image >= 0) << name;
				const Rect s = socket->getAbsoluteRect();
				EXPECT_GE(std::min(s.width, s.height), 18) << name;
				if(side == 0) EXPECT_LE(s.x - node.x, 4) << name;
				else EXPECT_LE(node.x + node.width - (s.x + s.width), 4) << name;
				// The name whole beside it, but for the one too long for any node
				const gui::Label* text = c->getTemplateWidget<gui::Label>("_text");
				ASSERT_TRUE(text) << name;
				EXPECT_STREQ(text->getCaption(), name);
				EXPECT_GE(text->getSkin()->fontSize, 14u);
				if(n != hugeNode) {
					// The text is inset at both ends, so twice the inset comes off the label's
					// width: a label 100 wide with an inset of 3 has room for 94.
					EXPECT_LE(textWidth(text), text->getSize().x - 2 * text->getSkin()->getStateRecord(0).textPos.x) << name;
				}
				const Rect r = c->getAbsoluteRect();
				// The right and bottom edges lie just outside a rectangle, so the last pixel
				// inside, one less, is tested: at x 10 with width 20 that is 29.
				EXPECT_TRUE(node.contains(Point(r.x, r.y)) && node.contains(Point(r.x + r.width - 1, r.y + r.height - 1))) << name;
				if(side == 0) inputsRight = std::max(inputsRight, r.x + r.width);
				else outputsLeft = std::min(outputsLeft, r.x);
			}
		}
		EXPECT_LE(inputsRight, outputsLeft) << title->getCaption();
	}
	// The press on a name starts a link as well as the press on the socket
	gui::Widget* image = wideNode->getConnectorWidget(1, 1);
	// Output 0 is the "o" that source adds, so the name added above is at index 1. The connector's
	// widget carries the connector's name.
	EXPECT_EQ(image->getName(), std::string("brightness.half"));
	const Rect label = image->findTemplateWidget("_text")->getAbsoluteRect();
	// A point just inside the label's left end and halfway down, made relative to the view by
	// taking off the view's position. No scaling is needed, as the graph shows at full size.
	const Point at = Point(label.x + 4, label.y + label.height / 2) - view->getAbsolutePosition();
	// The hit must be the connector's own widget, not the label within it, for a press on the name
	// to count as one on the connector.
	EXPECT_EQ(view->getWidgetAt(at, gui::Widget::staticType(), false, false, true), image);
}

}
