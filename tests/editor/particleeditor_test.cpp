#include "printed.h"
#include "editor/assetbrowser.h"
#include "editor/particleeditor.h"
#include "editor/particleeditorcomponent.h"
#include "editor/particlenode.h"
#include "editor/particlewriter.h"
#include "editor/gradientbox.h"
#include "editor/graphbox.h"
#include "editor/sceneeditor.h"
#include "editor/statuslineshown.h"
#include "base/particle/particlehelpers.h"
#include "base/script/scripthelpers.h"
#include "glfixture.h"
#include "support/syscallhooks.h"
#include <base/file.h>
#include <base/gamestate.h>
#include <base/input.h>
#include <base/newfile.h>
#include <base/resources.h>
#include <base/resourceloaders.h>
#include <base/resourcemanager.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/label.h>
#include <base/gui/listbox.h>
#include <base/gui/popup.h>
#include <base/gui/spinbox.h>
#include <base/gui/window.h>
#include <base/gui/textbox.h>
#include <base/particle/affector.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>

using namespace particle;
using editor::ParticleEditor;
using editor::ParticleNode;
using nodegraph::Link;

namespace {

std::string readFileText(const char* path) {
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// A scratch folder with a data folder of its own, the working folder while it lives, where the hub
// finds files
struct ScratchData {
	char dir[32] = "/tmp/particleeditorXXXXXX";
	std::string data;
	explicit ScratchData(base::Resources* hub) {
		EXPECT_TRUE(mkdtemp(dir));
		data = std::string(dir) + "/data";
		mkdir(data.c_str(), 0755);
		EXPECT_EQ(chdir(dir), 0);
		hub->addPath("data");
	}
	~ScratchData() {
		EXPECT_EQ(chdir(SAIL_SOURCE_DIR), 0);
		EXPECT_EQ(system((std::string("rm -rf '") + dir + "'").c_str()), 0);
	}
	void write(const std::string& name, const char* text) {
		FILE* f = fopen((std::string(dir) + "/" + name).c_str(), "w");
		ASSERT_TRUE(f);
		fputs(text, f);
		fclose(f);
	}
	std::string read(const std::string& name) { return readFileText((std::string(dir) + "/" + name).c_str()); }
	// The rate of the first emitter a particle file holds
	float rate(const std::string& name) { return runScript(read(name).c_str())["system"]["emitters"][0]["rate"].toFloat(); }
	// Another file put in the file's place, as a text editor saves: written beside it, renamed over it
	void replace(const std::string& name, const char* text) {
		write(name + ".new", text);
		EXPECT_EQ(rename((std::string(dir) + "/" + name + ".new").c_str(), (std::string(dir) + "/" + name).c_str()), 0);
	}
	bool exists(const std::string& name) {
		struct stat s;
		return lstat((std::string(dir) + "/" + name).c_str(), &s) == 0;
	}
	// Sets the mode of a file in the data folder: 0 once it is set, as chmod
	int setMode(const char* name, mode_t mode) { return chmod((data + "/" + name).c_str(), mode); }
};
const char* SPRAY = "system = { emitters[] = { type = \"PointEmitter\" rate = 3 } }";
std::string statusOf(ParticleEditor* e) {
	gui::Label* status = e->getWindow()->getWidget<gui::Label>("status");
	return status && status->isVisible() ? status->getCaption() : "";
}

// The editor opened over an empty state, with a resource hub over the game's data and a manager
// that runs one instance of every system the test opens
class ParticleEditorTest : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		ASSERT_TRUE(getcwd(previous, sizeof(previous)));
		ASSERT_EQ(chdir(SAIL_SOURCE_DIR), 0);
		registerTypes();
		hub = new base::Resources();
		hub->addPath("data");
		state = new base::GameState(true);
		scene = new editor::SceneEditor();
		state->addComponent(scene);
		std::string out = capture([&] { scene->setActive(true); });
		EXPECT_EQ(out.find("rror"), std::string::npos) << out;
		component = scene->getTool<editor::ParticleEditorComponent>();
		ASSERT_TRUE(component);
		ASSERT_TRUE(component->getWindow());
		root = scene->getGUI();
	}
	void TearDown() override {
		delete state;	// the editor and its windows go first: they point into the systems
		for(TestInstance* i: instances) delete i;
		delete hub;
		EXPECT_EQ(chdir(previous), 0);
		GLTest::TearDown();
	}
	std::string capture(std::function<void()> f) {
		captureOutput();
		f();
		return capturedOutput();
	}
	// Save changed files, and what it said
	std::string saveAll() { return capture([&] { component->saveAll(); }); }
	// Opens a particle file of the hub with a running instance of its system
	ParticleEditor* open(const char* name, bool withManager = true) {
		component->setParticleManager(withManager ? &manager : nullptr);
		System* system = hub->particles.get(name);
		if(!system) return nullptr;
		TestInstance* instance = new TestInstance(system);
		instances.push_back(instance);
		manager.add(instance);
		ParticleEditor* e = nullptr;
		opened = capture([&] { EXPECT_TRUE(scene->openFile(name)); });
		for(ParticleEditor* x: component->getEditors()) if(x->getSystem() == system) e = x;
		return e;
	}
	// A particle file opened in an editor, its first emitter's rate edited: the editor, null when the
	// file did not open
	ParticleEditor* edit(const char* name, float rate) {
		ParticleEditor* e = open(name);
		EXPECT_TRUE(e) << name;
		if(!e) return nullptr;
		static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = rate;
		e->setModified();
		return e;
	}
	// Closes an editor as its window's close button does, and what that said
	std::string close(ParticleEditor* e) {
		gui::Window* window = gui::Widget::cast<gui::Window>(e->getWindow());
		EXPECT_TRUE(window && window->eventClosed);
		return window && window->eventClosed ? capture([&] { window->eventClosed(window); }) : std::string();
	}
	// The same edit kept from an editor closed unsaved: its system, null when the file did not open
	System* editAndClose(const char* name, float rate) {
		ParticleEditor* e = edit(name, rate);
		if(!e) return nullptr;
		System* system = e->getSystem();
		close(e);
		EXPECT_TRUE(component->hasUnsavedEdits(system)) << name;
		return system;
	}
	// Links two nodes as the user would: the graph's link, then its report
	void link(ParticleEditor* e, nodegraph::Node* out, nodegraph::Node* in) {
		ASSERT_TRUE(e->getGraph()->link(out, 0, in, 0));
		e->linkAdded(Link{out, in, 0, 0, (uint8_t)out->getConnectorType(1, 0)});
	}
	std::vector<ParticleNode*> nodes(ParticleEditor* e, int kind) const {
		std::vector<ParticleNode*> list;
		for(gui::Widget* w: *e->getGraph()) {
			ParticleNode* n = w->cast<ParticleNode>();
			if(n && n->getNodeType() == kind) list.push_back(n);
		}
		return list;
	}
	ParticleNode* systemNode(ParticleEditor* e) const { return nodes(e, ParticleEditor::SystemNode).at(0); }
	// The editor over the game's data in the scratch folder, its particle layout given: a state of
	// its own (the caller deletes it) and the tools in it
	editor::SceneEditor* withLayout(ScratchData& scratch, const std::string& layout, base::GameState*& tools) {
		std::string link = std::string("cd '") + scratch.data + "' && for f in " SAIL_SOURCE_DIR "/data/*; do [ \"${f##*/}\" = editor ] || ln -s \"$f\" .; done"
			" && mkdir editor && ln -s " SAIL_SOURCE_DIR "/data/editor/* editor/ && rm editor/particles.xml";
		EXPECT_EQ(system(link.c_str()), 0);
		scratch.write("data/editor/particles.xml", layout.c_str());
		tools = new base::GameState(true);
		editor::SceneEditor* editors = new editor::SceneEditor();
		tools->addComponent(editors);
		layoutSaid = capture([&] { editors->setActive(true); });
		return editors;
	}
	// spray.pt opened in the tools' particle editor, its first rate made 7 and left unsaved; then
	// another program writes THEIRS over the file, and Save, with nobody to ask, refuses and says
	// why: the editor, or null
	static constexpr const char* THEIRS = "system = { emitters[] = { type = \"PointEmitter\" rate = 40 } }";
	ParticleEditor* editThenSaveOverTheirs(ScratchData& scratch, editor::SceneEditor* tools, editor::ParticleEditorComponent* particles) {
		particles->setParticleManager(&manager);
		capture([&] { EXPECT_TRUE(tools->openFile("spray.pt")); });
		EXPECT_EQ(particles->getEditors().size(), 1u);
		if(particles->getEditors().size() != 1) return nullptr;
		ParticleEditor* e = particles->getEditors()[0];
		static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = 7;
		e->setModified();
		scratch.write("data/spray.pt", THEIRS);
		std::string refused = capture([&] { particles->saveAll(); });
		EXPECT_EQ(refused.find("Error: Could not save data/spray.pt: "), 0u) << refused;
		EXPECT_EQ(scratch.read("data/spray.pt"), THEIRS);
		return e;
	}
	// A fresh system registered in the hub under a name
	System* addSystem(const char* name, const char* text) {
		script::Variable root = runScript(text);
		System* s = createSystem(root["system"]);
		hub->particles.add(name, s);
		return s;
	}

	char previous[1024];
	base::Resources* hub = nullptr;
	// Made current by the tests that end the program; it outlives the state, which it points to
	base::GameStateManager states;
	base::GameState* state = nullptr;
	editor::SceneEditor* scene = nullptr;
	editor::ParticleEditorComponent* component = nullptr;
	gui::Root* root = nullptr;
	Manager manager;
	std::vector<TestInstance*> instances;
	std::string opened;
	std::string layoutSaid;	// what withLayout's editor said as it opened
};

const char* SHARED =
	"system = { objects = [ { type = \"SpriteRenderer\" }, { type = \"PointEmitter\" } ]\n"
	" emitters[] = { particle = objects[0] affectors[] = { type = \"DragForce\" }\n"
	"   events[] = { target = objects[1] type = \"Death\" } type = \"BoxEmitter\" }\n"
	" emitters[] = { particle = objects[0] type = \"RingEmitter\" } }";
}

TEST_F(ParticleEditorTest, OpensParticleFilesAsGraphs) {
	// Other files are left to the older handlers (the asset browser previews models)
	EXPECT_FALSE(component->openParticleFile("cannon.qmf"));
	EXPECT_FALSE(component->openParticleFile(".pt"));
	// No file: the one who asked says so (see below), not the loader
	EXPECT_EQ(capture([&] { EXPECT_FALSE(component->openParticleFile("missing.pt")); }), "");
	System* s = addSystem("shared.pt", SHARED);
	ParticleEditor* e = open("shared.pt");
	ASSERT_TRUE(e);
	EXPECT_EQ(e->getSystem(), s);
	EXPECT_STREQ(gui::Widget::cast<gui::Window>(e->getWindow())->getCaption(), "Particle Editor - shared.pt");
	// The shared renderer is one node with two links in; the emitter reached only by the event
	// stands under the event
	EXPECT_EQ(nodes(e, ParticleEditor::EmitterNode).size(), 3u);
	std::vector<ParticleNode*> renderers = nodes(e, ParticleEditor::RenderDataNode);
	ASSERT_EQ(renderers.size(), 1u);
	EXPECT_EQ(renderers[0]->countLinks(0, -1), 2);
	ParticleNode* event = nodes(e, ParticleEditor::EventNode).at(0);
	ParticleNode* target = e->findNode(s->getEmitters()[2]);
	ASSERT_TRUE(target);
	EXPECT_TRUE(s->getEmitters()[2]->eventOnly);
	EXPECT_EQ(target->getLinks().size(), 1u);
	EXPECT_EQ(target->getLinks()[0]->out, event);
	EXPECT_EQ(target->getPosition().x, event->getPosition().x + 180);
	EXPECT_FALSE(e->isModified());

	// The lists offer every type that can be made, each kind sorted
	gui::Listbox* emitters = e->getWindow()->getWidget<gui::Listbox>("emitters");
	ASSERT_TRUE(emitters);
	ASSERT_EQ(emitters->getItemCount(), 5u);
	EXPECT_STREQ(emitters->getItem(0u).getText(), "BoxEmitter");
	gui::Listbox* renderersList = e->getWindow()->getWidget<gui::Listbox>("renderers");
	EXPECT_EQ(renderersList->getItemCount(), 8u);	// five renderers, then three events
	EXPECT_STREQ(renderersList->getItem(5u).getText(), "Death");

	// Opening it again raises the same window; another file opens 16 pixels down and right
	gui::Widget* first = e->getWindow();
	EXPECT_TRUE(scene->openFile("shared.pt"));
	EXPECT_EQ(component->getEditors().size(), 1u);
	ParticleEditor* second = open("splash.pt");
	ASSERT_TRUE(second);
	EXPECT_EQ(second->getWindow()->getPosition(), first->getPosition() + Point(16, 16));
}

TEST_F(ParticleEditorTest, LinksChangeTheRunningSystem) {
	System* s = addSystem("links.pt", "system = { emitters[] = { particle = { type = \"SpriteRenderer\" } type = \"PointEmitter\" } }");
	ParticleEditor* e = open("links.pt");
	ASSERT_TRUE(e);
	TestInstance* instance = instances.back();
	ASSERT_EQ(instance->getBufferCount(), 1u);
	ParticleNode* emitter = nodes(e, ParticleEditor::EmitterNode).at(0);
	ParticleNode* sprites = nodes(e, ParticleEditor::RenderDataNode).at(0);

	// Relinking the renderer the system already has still counts as a change to save
	e->getGraph()->unlink(emitter, 0, sprites, 0);
	EXPECT_EQ(s->getRenderers().size(), 0u);
	e->clearModified();
	link(e, emitter, sprites);
	EXPECT_TRUE(e->isModified());
	EXPECT_EQ(s->getEmitters()[0]->getRenderer(), sprites->getObject());

	// A second renderer replaces the first, and the instance gets a buffer for it
	ParticleNode* quads = nullptr;
	capture([&] { quads = e->createNode(ParticleEditor::RenderDataNode, "QuadRenderer"); });
	ASSERT_TRUE(quads);
	link(e, emitter, quads);
	EXPECT_EQ(emitter->countLinks(1, 0), 1);
	EXPECT_EQ(s->getEmitters()[0]->getRenderer(), quads->getObject());
	ASSERT_EQ(s->getRenderers().size(), 1u);
	EXPECT_EQ(instance->getBuffer(0).renderer, quads->getObject());

	// A new emitter joins when linked from the system; the instance gets a state for it
	ParticleNode* ring = e->createNode(ParticleEditor::EmitterNode, "RingEmitter");
	ASSERT_TRUE(ring);
	EXPECT_EQ(capture([&] { EXPECT_FALSE(e->createNode(ParticleEditor::EmitterNode, "Fountain")); }),
	          "Failed to create EmitterNode node Fountain\n");
	link(e, systemNode(e), ring);
	ASSERT_EQ(s->getEmitters().size(), 2u);
	EXPECT_EQ(instance->getEmitterCount(), 2u);

	// An event joins an emitter only once it has a target; then it joins every emitter linked in
	ParticleNode* timer = e->createNode(ParticleEditor::EventNode, "Timer");
	link(e, emitter, timer);
	EXPECT_TRUE(s->getEmitters()[0]->getEvents().empty());
	ParticleNode* burst = e->createNode(ParticleEditor::EmitterNode, "SphereEmitter");
	link(e, timer, burst);
	ASSERT_EQ(s->getEmitters()[0]->getEvents().size(), 1u);
	Event* ev = s->getEmitters()[0]->getEvents()[0];
	EXPECT_EQ(ev->target, burst->getObject());
	ASSERT_EQ(s->getEmitters().size(), 3u);	// the target joined as event-only
	EXPECT_TRUE(s->getEmitters()[2]->eventOnly);
	EXPECT_EQ(instance->getEmitterCount(), 3u);

	// An event cannot aim at a renderer: the file could not hold it
	EXPECT_FALSE(e->getGraph()->link(timer, 0, quads, 0));
	EXPECT_EQ(ev->target, burst->getObject());

	// Removing the only path from the system takes an emitter out; the instance follows
	e->getGraph()->unlink(systemNode(e), 0, ring, 0);
	EXPECT_EQ(s->getEmitters().size(), 2u);
	EXPECT_EQ(instance->getEmitterCount(), 2u);
	ParticleNode* ringNode = ring;
	EXPECT_EQ(ringNode->getObject()->getSystem(), nullptr);
	// The instance keeps running on what the system now holds; what the system dropped goes with
	// the editor
	instance->burst();
	manager.update(0.1f, Matrix().m);
}

TEST_F(ParticleEditorTest, DeletedNodesFreeNothingARunningInstanceHolds) {
	addSystem("delete.pt", SHARED);
	ParticleEditor* e = open("delete.pt");
	ASSERT_TRUE(e);
	TestInstance* instance = instances.back();
	instance->burst();
	manager.update(0.05f, Matrix().m);
	ASSERT_GT(instance->getParticleCount(), 0u);
	// Delete the renderer, an emitter and the event with the Delete key
	for(int kind: {ParticleEditor::RenderDataNode, ParticleEditor::EventNode}) nodes(e, kind).at(0)->setSelected(true);
	e->findNode(e->getSystem()->getEmitters()[1])->setSelected(true);
	systemNode(e)->setSelected(true);	// cannot be deleted
	std::string out = capture([&] { e->getGraph()->onKey(77, 0, 0); });
	EXPECT_EQ(out, "");
	EXPECT_EQ(nodes(e, ParticleEditor::SystemNode).size(), 1u);
	EXPECT_EQ(nodes(e, ParticleEditor::RenderDataNode).size(), 0u);
	EXPECT_EQ(nodes(e, ParticleEditor::EventNode).size(), 0u);
	System* s = e->getSystem();
	ASSERT_EQ(s->getEmitters().size(), 1u);	// the event's target went with the event's link
	EXPECT_TRUE(s->getRenderers().empty());
	EXPECT_EQ(s->getEmitters()[0]->getRenderer(), nullptr);
	EXPECT_TRUE(s->getEmitters()[0]->getEvents().empty());
	EXPECT_TRUE(e->isModified());
	// The instance was rebuilt: stepping it touches nothing that was freed
	EXPECT_EQ(instance->getEmitterCount(), 1u);
	EXPECT_EQ(instance->getBufferCount(), 0u);
	instance->burst();
	manager.update(0.05f, Matrix().m);
	manager.update(2.f, Matrix().m);
	// The orphaned target emitter keeps its node until the editor goes
	EXPECT_EQ(nodes(e, ParticleEditor::EmitterNode).size(), 2u);
}

TEST_F(ParticleEditorTest, WithoutAManagerDeletedObjectsAreKept) {
	addSystem("nomanager.pt", SHARED);
	ParticleEditor* e = open("nomanager.pt", false);
	ASSERT_TRUE(e);
	TestInstance* instance = instances.back();
	ParticleNode* drag = nodes(e, ParticleEditor::AffectorNode).at(0);
	particle::Object* object = drag->getObject();
	drag->setSelected(true);
	std::string out = capture([&] { e->getGraph()->onKey(77, 0, 0); });
	EXPECT_NE(out.find("Particle Manager not set"), std::string::npos) << out;
	EXPECT_TRUE(e->getSystem()->getEmitters()[0]->getAffectors().empty());
	// The instance was never rebuilt, but what it may still hold is alive
	EXPECT_NE(dynamic_cast<DragForce*>(object), nullptr);
	instance->burst();
	manager.update(0.05f, Matrix().m);
}

TEST_F(ParticleEditorTest, PropertyPanelsEditTheObject) {
	System* s = addSystem("panel.pt", "system = { emitters[] = { particle = { type = \"SpriteRenderer\" material = \"smoke.mat\" }"
	                                  " type = \"SphereEmitter\" rate = 4 colour = [0xFF000000, 0xFFFFFFFF] } }");
	ParticleEditor* e = open("panel.pt");
	ASSERT_TRUE(e);
	SphereEmitter* sphere = static_cast<SphereEmitter*>(s->getEmitters()[0]);
	ParticleNode* node = e->findNode(sphere);
	std::string out = capture([&] { e->selectNode(node); });
	// One line per property, base properties first
	EXPECT_EQ(out.find("-- Node selected: SphereEmitter --\nBool start : true\nInt limit : 1000\n"), 0u) << out;
	EXPECT_NE(out.find("Value rate : 4\n"), std::string::npos);
	EXPECT_NE(out.find("Gradient colour : [0xff000000, 0xffffffff]\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Value radius : 1\n"), std::string::npos);
	gui::Widget* panel = e->getWindow()->findWidget("properties");
	ASSERT_EQ(panel->getWidgetCount(), 13);	// the title and twelve rows
	EXPECT_STREQ(gui::Widget::cast<gui::Label>(panel->getWidget(0u))->getCaption(), "SphereEmitter");
	auto row = [&](const char* name) -> gui::Widget* {
		for(gui::Widget* r: *panel) {
			gui::Label* label = r->getWidgetCount() ? r->getWidget<gui::Label>(0u) : nullptr;
			if(label && strcmp(label->getCaption(), name) == 0) return r;
		}
		return nullptr;
	};
	// The labels line up
	EXPECT_EQ(row("start")->getWidget(0u)->getSize().x, row("inheritVelocity")->getWidget(0u)->getSize().x);

	// A constant: one spin box and "V"; edits write through at once
	gui::Widget* rate = row("rate");
	ASSERT_TRUE(rate);
	ASSERT_EQ(rate->getWidgetCount(), 3);
	gui::SpinboxFloat* value = rate->getWidget<gui::SpinboxFloat>(1u);
	gui::Button* mode = rate->getWidget<gui::Button>(2u);
	ASSERT_TRUE(value && mode);
	EXPECT_STREQ(mode->getCaption(), "V");
	e->clearModified();
	value->setValue(7);
	EXPECT_EQ(sphere->rate.evaluate(0), 7);
	EXPECT_TRUE(e->isModified());

	// Random through the popup: the constant becomes the range (7, 7) with two spin boxes
	mode->eventPressed(mode);
	gui::Popup* popup = e->getValueTypePopup();
	ASSERT_TRUE(popup->isVisible());
	gui::Button* random = popup->getWidget<gui::Button>(1u);
	random->eventPressed(random);
	EXPECT_FALSE(popup->isVisible());
	EXPECT_STREQ(mode->getCaption(), "R");
	ASSERT_EQ(rate->getWidgetCount(), 4);
	EXPECT_EQ(rate->getWidget(3u), mode);	// the mode button stays at the right
	EXPECT_EQ(sphere->rate.getMode(), Value::RANDOM);
	rate->getWidget<gui::SpinboxFloat>(1u)->setValue(2);
	EXPECT_EQ(sphere->rate.getA(), 2);
	EXPECT_EQ(sphere->rate.getB(), 7);
	// Then a graph: an Edit button that opens the shared graph editor on the value
	mode->eventPressed(mode);
	gui::Button* graph = popup->getWidget<gui::Button>(3u);
	graph->eventPressed(graph);
	EXPECT_EQ(sphere->rate.getMode(), Value::GRAPH);
	EXPECT_EQ(sphere->rate.getGraph().size(), 1);	// both points at time 0
	EXPECT_FLOAT_EQ(sphere->rate.getGraph()[0].value, 4.5f);
	gui::Button* edit = rate->getWidget<gui::Button>(1u);
	ASSERT_TRUE(edit);
	EXPECT_STREQ(edit->getCaption(), "Edit");
	edit->eventPressed(edit);
	EXPECT_TRUE(e->getGraphEditor()->isVisible());
	editor::GraphBox* box = e->getGraphBox();
	ASSERT_EQ(box->getGraph().size(), 1);
	// A point added in the graph box goes to the property at once
	box->onMouseButton(box->graphToPixel(1, 2), 1, 0);
	box->onMouseButton(box->graphToPixel(1, 2), 0, 1);
	EXPECT_EQ(sphere->rate.getGraph().size(), 2);

	// The start check box restarts the running instances; the material text applies on leaving the box
	TestInstance* instance = instances.back();
	instance->burst();
	manager.update(0.05f, Matrix().m);
	ASSERT_GT(instance->getParticleCount(), 0u);
	gui::Checkbox* start = row("start")->getWidget<gui::Checkbox>(1u);
	ASSERT_TRUE(start);
	start->setSelected(false);
	start->eventChanged(start);
	EXPECT_FALSE(sphere->start);
	EXPECT_EQ(instance->getParticleCount(), 0u);

	e->selectNode(e->findNode(sphere->getRenderer()));
	gui::Textbox* material = row("material")->getWidget<gui::Textbox>(1u);
	ASSERT_TRUE(material);
	EXPECT_STREQ(material->getText(), "smoke.mat");
	material->setText("spray.mat");
	material->eventLostFocus(material);
	EXPECT_STREQ(sphere->getRenderer()->getMaterial(), "spray.mat");
	// A value's text is the file's: its control characters are written out in the property's line
	material->setText("odd\x1b[31m.mat");
	material->eventLostFocus(material);
	out = capture([&] { e->selectNode(e->findNode(sphere->getRenderer())); });
	EXPECT_NE(out.find(" material : odd\\u{1b}[31m.mat\n"), std::string::npos) << out;
	EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;

	// An enum shows its name only
	addSystem("timer.pt", "system = { emitters[] = { events[] = { target = { type = \"DragForce\" } type = \"Timer\" } type = \"PointEmitter\" } }");
	ParticleEditor* timers = open("timer.pt");
	capture([&] { timers->selectNode(nodes(timers, ParticleEditor::EventNode).at(0)); });
	gui::Widget* effect = nullptr;
	for(gui::Widget* r: *timers->getWindow()->findWidget("properties")) {
		gui::Label* label = r->getWidgetCount() ? r->getWidget<gui::Label>(0u) : nullptr;
		if(label && strcmp(label->getCaption(), "effect") == 0) effect = r;
	}
	ASSERT_TRUE(effect);
	EXPECT_EQ(effect->getWidgetCount(), 1);
}

TEST_F(ParticleEditorTest, ValueFormsConvert) {
	struct Case {
		const char* from;
		int to;
		const char* result;
	} cases[] = {
		{"3", ParticleEditor::Random, "(3, 3)"},
		{"3", ParticleEditor::Mapped, "[3, 3]"},
		{"3", ParticleEditor::Graph, "[(0, 3), (0, 3)]"},
		{"(1, 3)", ParticleEditor::Value, "2"},
		{"(1, 3)", ParticleEditor::Mapped, "[1, 3]"},
		{"(1, 3)", ParticleEditor::Graph, "[(0, 2), (0, 2)]"},
		{"[1, 3]", ParticleEditor::Value, "2"},
		{"[1, 3]", ParticleEditor::Random, "(1, 3)"},
		{"[1, 3]", ParticleEditor::Graph, "[(0, 1), (1, 3)]"},
		{"[(0, 1), (1, 2), (2, 5)]", ParticleEditor::Value, "0"},
		{"[(0, 1), (1, 2), (2, 5)]", ParticleEditor::Random, "(0, 0)"},
		{"[(0, 1), (1, 2), (2, 5)]", ParticleEditor::Mapped, "[0, 0]"},
		{"[1, 3]", ParticleEditor::Mapped, "[1, 3]"},
		{"(1, 3)", 9, "(1, 3)"},
	};
	for(const Case& c: cases) {
		script::Variable v = runScript((std::string("v = ") + c.from).c_str())["v"];
		EXPECT_EQ(ParticleEditor::convertValue(c.to, v).toString(2, false, false).str(), std::string(c.result)) << c.from << " to " << c.to;
	}
	EXPECT_EQ(ParticleEditor::getValueType(runScript("v = { x = 1 }")["v"]), ParticleEditor::Graph);
	EXPECT_EQ(ParticleEditor::getValueType(runScript("v = [(0, 1), 2]")["v"]), ParticleEditor::Graph);
	EXPECT_EQ(ParticleEditor::getValueType(runScript("v = \"text\"")["v"]), ParticleEditor::Value);
	EXPECT_EQ(ParticleEditor::getValueType(runScript("v = (1, 2, 3)")["v"]), ParticleEditor::Random);
	// Converted values read back as the forms they claim
	EXPECT_EQ(toValue(ParticleEditor::convertValue(ParticleEditor::Mapped, script::Variable(2.f))).getMode(), Value::MAPPED);
	EXPECT_EQ(toValue(ParticleEditor::convertValue(ParticleEditor::Graph, script::Variable(vec2(1, 2)))).getMode(), Value::GRAPH);
}

TEST_F(ParticleEditorTest, GradientEditorEditsTheSelectedKey) {
	System* s = addSystem("fade.pt", "system = { emitters[] = { type = \"PointEmitter\" } emitters[] = { type = \"BoxEmitter\" colour = [0xFF000000, 0xFFFFFFFF] } }");
	ParticleEditor* e = open("fade.pt");
	ASSERT_TRUE(e);
	gui::Widget* window = e->getGradientEditor();
	ASSERT_TRUE(window);
	auto swatchOf = [&](Emitter* emitter) -> editor::GradientBox* {
		capture([&] { e->selectNode(e->findNode(emitter)); });
		for(gui::Widget* r: *e->getWindow()->findWidget("properties")) {
			if(r->getWidgetCount() > 1) {
				if(editor::GradientBox* g = r->getWidget<editor::GradientBox>(1u)) return g;
			}
		}
		return nullptr;
	};
	// The default colour has no keys and reads as one white key
	editor::GradientBox* swatch = swatchOf(s->getEmitters()[0]);
	ASSERT_TRUE(swatch);
	swatch->eventMouseUp(swatch, Point(1, 1), 1);
	EXPECT_TRUE(window->isVisible());
	gui::Textbox* colour = window->getWidget<gui::Textbox>("colour");
	gui::SpinboxFloat* key = window->getWidget<gui::SpinboxFloat>("key");
	ASSERT_TRUE(colour && key);
	EXPECT_STREQ(colour->getText(), "#FFFFFFFF");
	colour->setText("#123456");
	colour->eventEnter(colour);
	key->setValue(0.5f);
	ASSERT_EQ(s->getEmitters()[0]->colour.size(), 1);
	EXPECT_EQ(s->getEmitters()[0]->colour[0].value, 0xff123456u);	// a lone key's colour holds everywhere

	// A two-key fade: six digits give an opaque colour, eight keep their alpha, none restore the text
	Emitter* box = s->getEmitters()[1];
	swatch = swatchOf(box);
	EXPECT_FALSE(window->isVisible());	// selecting a node hid it
	swatch->eventMouseUp(swatch, Point(1, 1), 1);
	EXPECT_STREQ(colour->getText(), "#FF000000");
	colour->setText("#00ff00");
	colour->eventEnter(colour);
	EXPECT_EQ(box->colour[0].value, 0xff00ff00u);
	EXPECT_EQ(swatch->getGradient()[0].value, 0xff00ff00u);
	EXPECT_EQ(window->findWidget("swatch")->getColour() & 0xffffff, 0x00ff00u);
	// The window's swatch draws the key's colour itself, opaque, not a tinted panel
	editor::GradientBox* shown = window->getWidget<editor::GradientBox>("swatch");
	ASSERT_TRUE(shown);
	EXPECT_FALSE(shown->isEditable());
	EXPECT_EQ(shown->getGradient().getColour(0), 0xff00ff00u);
	colour->setText("4000ff00");
	colour->eventEnter(colour);
	EXPECT_EQ(box->colour[0].value, 0x4000ff00u);
	EXPECT_EQ(shown->getGradient().getColour(0), 0xff00ff00u);
	colour->setText("#zz");
	colour->eventEnter(colour);
	EXPECT_STREQ(colour->getText(), "#4000FF00");
	EXPECT_EQ(box->colour[0].value, 0x4000ff00u);

	// Moving the key past its neighbour by its time: the selection follows the key
	key->setValue(1.5f);
	ASSERT_EQ(box->colour.size(), 2);
	EXPECT_FLOAT_EQ(box->colour[1].time, 1.5f);
	EXPECT_EQ(box->colour[1].value, 0x4000ff00u);
	EXPECT_EQ(e->getGradientBox()->getSelectedKey(), 1);
	EXPECT_STREQ(window->getWidget<gui::Label>("max")->getCaption(), "1.5");
	colour->setText("#0000ff");
	colour->eventEnter(colour);
	EXPECT_EQ(box->colour[1].value, 0xff0000ffu);
	EXPECT_EQ(box->colour[0].value, 0xffffffffu);

	// A second editor takes the shared windows over; closing it leaves them answering to nobody
	addSystem("other.pt", "system = { emitters[] = { type = \"PointEmitter\" } }");
	ParticleEditor* other = open("other.pt");
	ASSERT_TRUE(other);
	gui::Window* otherWindow = gui::Widget::cast<gui::Window>(other->getWindow());
	otherWindow->eventClosed(otherWindow);
	EXPECT_EQ(component->getEditors().size(), 1u);
	EXPECT_FALSE(colour->eventEnter);
	EXPECT_FALSE(key->eventChanged);
	EXPECT_FALSE(e->getGradientBox()->eventKeyChanged);
	EXPECT_EQ(box->colour[1].value, 0xff0000ffu);
}


TEST_F(ParticleEditorTest, SavingWritesModifiedSystemsBack) {
	// A copy of a game effect in a folder of its own, so the data files stay as they are
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	ParticleEditor* e = open("spray.pt");
	ASSERT_TRUE(e);
	static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = 9.f;
	// Nothing changed by the editor yet: said, in the console and the window
	EXPECT_EQ(saveAll(), "Nothing to save\n");
	EXPECT_EQ(statusOf(e), "Nothing to save");
	e->setModified();
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	EXPECT_EQ(statusOf(e), "Saved data/spray.pt");
	EXPECT_FALSE(e->isModified());
	EXPECT_EQ(scratch.rate("data/spray.pt"), 9);

	// A read-only file is refused, in the console and in the editor's window, and keeps its text
	std::string before = scratch.read("data/spray.pt");
	ASSERT_EQ(scratch.setMode("spray.pt", 0444), 0);
	e->setModified();
	std::string expected = std::string("Error: Could not save data/spray.pt: ") + strerror(EACCES);
	EXPECT_EQ(saveAll(), expected + "\n");
	EXPECT_EQ(statusOf(e), expected);
	EXPECT_TRUE(e->isModified());
	EXPECT_EQ(scratch.read("data/spray.pt"), before);
	ASSERT_EQ(scratch.setMode("spray.pt", 0640), 0);
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	struct stat st;
	ASSERT_EQ(stat((scratch.data + "/spray.pt").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);

	// A system the hub does not know
	System* loose = createSystem(runScript("system = { emitters = [] }")["system"]);
	ParticleEditor* looseEditor = component->openEditor(loose, "loose");
	looseEditor->setModified();
	EXPECT_NE(saveAll().find("Error: Particle system not in resourve manager\n"), std::string::npos);
	EXPECT_FALSE(scratch.exists("data/loose"));
	delete looseEditor;
	destroySystem(loose);
}

// A save whose new file took the old one's place, but whose folder could not be put on the disk, is
// no save: said so, the edits stay marked. The file there is the editor's own all the same, and the
// next Save writes it without asking about a replaced file
TEST_F(ParticleEditorTest, ASaveThatACrashMayUndoLeavesTheFileTheEditorsOwn) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	ParticleEditor* e = open("spray.pt");
	ASSERT_TRUE(e);
	static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = 9.f;
	e->setModified();
	syscallhooks::failFolderSyncs(EIO);
	std::string out = saveAll();
	syscallhooks::syncError = nullptr;
	std::string doubt = std::string("Error: Wrote 'data/spray.pt', but a crash may undo it: cannot sync the folder 'data/': ") + strerror(EIO);
	EXPECT_EQ(out, doubt + "\n");
	EXPECT_EQ(statusOf(e), doubt);
	// and shows which file, what came of it and why in its rows
	std::string shown = shownStatus(e->getWindow()->getWidget<editor::StatusLine>("status"));
	for(std::string part: { std::string("spray.pt"), std::string("a crash may undo it"), std::string("cannot sync"), std::string(strerror(EIO)) }) {
		EXPECT_NE(shown.find(part), std::string::npos) << part << " is not in '" << shown << "'";
	}
	EXPECT_TRUE(e->isModified());
	EXPECT_EQ(runScript(scratch.read("data/spray.pt").c_str())["system"]["emitters"][0]["rate"].toFloat(), 9);
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	EXPECT_FALSE(component->getOverwriteQuestion()->isVisible());
	EXPECT_FALSE(e->isModified());
}

// Another program writing the file right after a save put it in place, before the editor looked:
// what the editor keeps is what it wrote, so the next Save asks rather than writing over the change.
// So too after a save a crash may undo
TEST_F(ParticleEditorTest, AChangeRightAfterASaveIsAskedAboutByTheNextSave) {
	ScratchData scratch(hub);
	gui::Widget* question = component->getOverwriteQuestion();
	ASSERT_TRUE(question);
	gui::Button* cancel = question->getWidget<gui::Button>("overwritecancel");
	gui::Label* text = question->getWidget<gui::Label>("overwritetext");
	ASSERT_TRUE(cancel && text);
	const char* THEIRS = "system = { emitters[] = { type = \"PointEmitter\" rate = 4 } }";
	struct Case {
		const char* name;
		bool doubted;
	} cases[] = { { "saved", false }, { "doubted", true } };
	for(const Case& c: cases) {
		std::string name = std::string(c.name) + ".pt", file = "data/" + name;
		scratch.write(file, SPRAY);
		ParticleEditor* e = edit(name.c_str(), 9);
		ASSERT_TRUE(e) << c.name;
		if(c.doubted) syscallhooks::failFolderSyncs(EIO);
		syscallhooks::afterRename = [&](const char*, const char* to) {
			if(std::string(to) == file) scratch.write(file, THEIRS);
		};
		std::string out = saveAll();
		syscallhooks::afterRename = nullptr;
		syscallhooks::syncError = nullptr;
		EXPECT_EQ(out.find(c.doubted ? "Error: Wrote '" + file + "', but a crash may undo it" : "Saved " + file), 0u) << c.name << ": " << out;
		ASSERT_EQ(scratch.read(file), THEIRS) << c.name;
		e->setModified();
		EXPECT_EQ(saveAll(), "Warning: " + file + ": the file was changed since it was opened; overwrite it?\n") << c.name;
		EXPECT_TRUE(question->isVisible()) << c.name;
		EXPECT_EQ(std::string(text->getCaption()).find(file + " changed on disk since it was opened."), 0u) << c.name << ": " << text->getCaption();
		EXPECT_EQ(scratch.read(file), THEIRS) << c.name;
		capture([&] { cancel->eventPressed(cancel); });
		e->clearModified();
		close(e);
	}
}

TEST_F(ParticleEditorTest, TheStatusLineCoversNothing) {
	ParticleEditor* e = open("cannon.pt");
	ASSERT_TRUE(e);
	gui::Label* status = e->getWindow()->getWidget<gui::Label>("status");
	ASSERT_TRUE(status);
	gui::Widget* holder = status->getParent();
	gui::Window* window = gui::Widget::cast<gui::Window>(e->getWindow());
	ASSERT_TRUE(holder && window);
	// A refusal fits at the layout's size, and a doubt in two rows; a narrowed window shortens longer lines
	EXPECT_GE(status->getSize().x, 400);
	EXPECT_TRUE(gui::Widget::cast<editor::StatusLine>(status));
	EXPECT_GE(status->getSize().y, 2 * status->getSkin()->font->getTextSize("X", status->getSkin()->fontSize).y);
	// At the layout's size and at the window's smallest, the line stays inside the window's client
	// and off every other widget there: the graph's nodes, the lists, the save button
	for(Point size: {window->getSize(), Point(640, 360)}) {
		window->setSize(size);
		Rect r = status->getRect();
		EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= holder->getSize().x && r.y + r.height <= holder->getSize().y)
			<< size.x << " x " << size.y << ": " << r.x << "," << r.y << " " << r.width << " x " << r.height;
		for(gui::Widget* w: *holder) {
			if(w == status) continue;
			Rect o = w->getRect();
			bool apart = o.x >= r.x + r.width || r.x >= o.x + o.width || o.y >= r.y + r.height || r.y >= o.y + o.height;
			EXPECT_TRUE(apart) << (w->getName() ? w->getName() : "a widget") << " under the status line at " << size.x << " x " << size.y;
		}
	}
}

TEST_F(ParticleEditorTest, SavingStaysInsideTheDataFolder) {
	ScratchData scratch(hub);
	scratch.write("outside.pt", SPRAY);
	mkdir((std::string(scratch.dir) + "/elsewhere").c_str(), 0755);
	scratch.write("elsewhere/linked.pt", SPRAY);
	ASSERT_EQ(symlink("../elsewhere", (scratch.data + "/link").c_str()), 0);
	for(const char* name: {"../outside.pt", "link/linked.pt"}) {
		ParticleEditor* e = open(name);
		ASSERT_TRUE(e) << name;
		e->setModified();
		std::string out = saveAll();
		EXPECT_NE(out.find(std::string("Error: Could not save data/") + name + ": the path leaves the data folder"), std::string::npos) << out;
		EXPECT_TRUE(e->isModified());
		delete e;
	}
	EXPECT_EQ(scratch.read("outside.pt"), SPRAY);
	EXPECT_EQ(scratch.read("elsewhere/linked.pt"), SPRAY);
}

TEST_F(ParticleEditorTest, OpeningADamagedFileBlamesTheFile) {
	ScratchData scratch(hub);
	scratch.write("data/broken.pt", "system = {\n\tpool = 10\n\temitters = [ { type = \"PointEmitter\" rate = * 3 } ]\n}\n");
	scratch.write("data/empty.pt", "");
	scratch.write("data/nothing.pt", "pool = 10\n");
	scratch.write("data/locked.pt", SPRAY);
	ASSERT_EQ(scratch.setMode("locked.pt", 0), 0);
	mkdir((scratch.data + "/folder.pt").c_str(), 0755);
	scratch.write("data/spray.pt", SPRAY);
	scratch.write("data/notes.txt", "notes");
	// Not read whole: a run stopped after the system was made, the system before a syntax error (which
	// the game still plays), and a file past the bound of data files, sparse
	const std::string stopped = std::string(SPRAY) + "\nf = function(n) { return f(n + 1) }\nr = f(0)\n";
	const std::string partial = std::string(SPRAY) + "\nafter = * 2\n";
	scratch.write("data/stopped.pt", stopped.c_str());
	scratch.write("data/partial.pt", partial.c_str());
	scratch.write("data/big.pt", SPRAY);
	ASSERT_EQ(truncate((scratch.data + "/big.pt").c_str(), base::File::DATA_BYTES + 1), 0);
	struct Case { const char* name; std::string said; };
	std::vector<Case> cases = {
		{"broken.pt", "Error: Could not open data/broken.pt: parse error on line 3"},
		{"stopped.pt", "Error: Could not open data/stopped.pt: it was not read whole: its run stopped"},
		{"partial.pt", "Error: Could not open data/partial.pt: parse error on line 2"},
		{"big.pt", "Error: Could not open data/big.pt: the file is larger than 4 MiB"},
		{"empty.pt", "Error: Could not open data/empty.pt: the file is empty"},
		{"nothing.pt", "Error: Could not open data/nothing.pt: it describes no particle system"},
		{"folder.pt", "Error: Could not open data/folder.pt: not a regular file"},
		{"missing.pt", "Error: No file data/missing.pt"},
		{"notes.txt", "No file handlers for notes.txt"},
		{"spray.pt", "Open file: spray.pt"},
	};
	// Only where permissions hold: the superuser reads any file
	if(geteuid() != 0) cases.push_back({"locked.pt", std::string("Error: Could not open data/locked.pt: ") + strerror(EACCES)});
	for(const Case& c: cases) {
		// The loader's own lines come first; the answer is the last line, and the same when asked again,
		// when the manager no longer reads a file that failed
		for(int again = 0; again < 2; ++again) {
			std::string out = capture([&] { scene->openFileAndReport(c.name, c.name); });
			ASSERT_FALSE(out.empty()) << c.name;
			std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
			EXPECT_EQ(last, c.said + "\n") << c.name << (again ? " again" : "") << ":\n" << out;
			if(c.said.compare(0, 15, "No file handler") != 0) {
				EXPECT_EQ(out.find("No file handlers"), std::string::npos) << out;
			}
			// A mistyped name is that one line, with nothing of the loader before it
			if(c.name == std::string("missing.pt")) {
				EXPECT_EQ(out, c.said + "\n");
			}
			// The line is the one the parser's own message gives
			if(c.name == std::string("broken.pt") && !again) {
				EXPECT_NE(out.find("Error: Unexpected operator on line 3\n"), std::string::npos) << out;
			}
		}
		EXPECT_EQ(scene->getRefusal()[0] != 0, c.said.compare(0, 6, "Error:") == 0) << c.name;
	}
	EXPECT_EQ(component->getEditors().size(), 1u);
	ASSERT_EQ(scratch.setMode("locked.pt", 0644), 0);
	EXPECT_NE(hub->particles.getExisting("partial.pt"), nullptr) << "what came before the error plays on";
	EXPECT_EQ(scratch.read("data/partial.pt"), partial);
	EXPECT_EQ(scratch.read("data/stopped.pt"), stopped);
}

TEST_F(ParticleEditorTest, EditSaysWhatIsWrongWithTheName) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	std::string cut(250, 'a');
	struct Case { const char* name; int cutAt; std::string said; };
	const Case cases[] = {
		{ "", 0, "Error: edit: no file named; \"edit <file>\" opens a file of the data folder\n" },
		// The console stopped taking characters: the name's end, ".pt", was never typed
		{ cut.c_str(), 255, "Error: edit: the name is too long: a console line holds at most 255 characters\n" },
		{ "spray.pt", 0, "Open file: spray.pt\n" },
		// No tool for a name: the file is not there, or it is of a kind nothing opens
		{ "llll", 0, "Error: No file data/llll\n" },
		{ "notes.txt", 0, "No file handlers for notes.txt\n" },
	};
	scratch.write("data/notes.txt", "notes");
	for(const Case& c : cases) {
		std::string out = capture([&] { scene->editFile(c.name, c.cutAt); });
		EXPECT_EQ(out, c.said) << c.name;
	}
}

// The caption and the status line name the file as printed lines and the asset browser's grid do: an
// escape in the name is written out, on opening, on saving and when the file is renamed
TEST_F(ParticleEditorTest, TheCaptionWritesOutControlCharactersInTheFileName) {
	ScratchData scratch(hub);
	scratch.write("data/sp\x1b[2Jray.pt", SPRAY);
	ParticleEditor* e = open("sp\x1b[2Jray.pt");
	ASSERT_TRUE(e);
	gui::Window* w = gui::Widget::cast<gui::Window>(e->getWindow());
	ASSERT_TRUE(w);
	EXPECT_STREQ(w->getCaption(), "Particle Editor - sp\\u{1b}[2Jray.pt");
	e->setModified();
	EXPECT_EQ(saveAll(), "Saved data/sp\\u{1b}[2Jray.pt\n");
	EXPECT_EQ(statusOf(e), "Saved data/sp\\u{1b}[2Jray.pt");
	editor::AssetBrowser* browser = scene->getTool<editor::AssetBrowser>();
	ASSERT_TRUE(browser);
	capture([&] {
		browser->setRootPath("./data/");
		EXPECT_TRUE(browser->renameFile("sp\x1b[2Jray.pt", "mi\x1bst.pt"));
	});
	EXPECT_STREQ(w->getCaption(), "Particle Editor - mi\\u{1b}st.pt");
}

TEST_F(ParticleEditorTest, ARenamedFileIsSavedUnderItsNewNameAndAFileGoneIsMadeAnew) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	ParticleEditor* e = open("spray.pt");
	ASSERT_TRUE(e);
	// Renamed in the asset browser with edits unsaved: the editor follows the file, and says the edits
	// go there on the next Save, not that they were saved
	editor::AssetBrowser* browser = scene->getTool<editor::AssetBrowser>();
	ASSERT_TRUE(browser);
	e->setModified();
	std::string renamed = capture([&] {
		browser->setRootPath("./data/");
		EXPECT_TRUE(browser->renameFile("spray.pt", "mist.pt"));
	});
	EXPECT_NE(renamed.find("Particle system mist.pt is saved to data/mist.pt on the next Save\n"), std::string::npos) << renamed;
	EXPECT_EQ(renamed.find("now saved"), std::string::npos) << renamed;
	EXPECT_STREQ(component->getSavePath(e->getSystem()), "data/mist.pt");
	EXPECT_EQ(hub->particles.get("mist.pt"), e->getSystem());
	EXPECT_EQ(saveAll(), "Saved data/mist.pt\n");
	EXPECT_FALSE(scratch.exists("data/spray.pt"));

	// Renamed or deleted behind the editor's back (another program, a shell): the edits are all that
	// is left of the file, so Save makes it anew and leaves a renamed copy as it is
	struct Case { const char* what; std::function<void()> gone; } cases[] = {
		{ "renamed", [&] { EXPECT_EQ(rename((scratch.data + "/mist.pt").c_str(), (scratch.data + "/fog.pt").c_str()), 0); } },
		{ "deleted", [&] { EXPECT_EQ(unlink((scratch.data + "/mist.pt").c_str()), 0); } },
	};
	float rate = 4;
	for(const Case& c : cases) {
		std::string before = scratch.read("data/mist.pt");
		c.gone();
		static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = ++rate;
		e->setModified();
		EXPECT_EQ(saveAll(), "Warning: data/mist.pt was gone from disk; it is made anew\nSaved data/mist.pt\n") << c.what;
		EXPECT_EQ(statusOf(e), "Saved data/mist.pt") << c.what;
		EXPECT_FALSE(e->isModified()) << c.what;
		EXPECT_EQ(scratch.rate("data/mist.pt"), rate) << c.what;
		// and it is the file again: the next save writes it without a word
		e->setModified();
		EXPECT_EQ(saveAll(), "Saved data/mist.pt\n") << c.what;
		if(c.what == std::string("renamed")) {
			EXPECT_EQ(scratch.read("data/fog.pt"), before);
		}
	}
}

// Another file in the place of the one opened (a text editor saving by rename) is neither overwritten
// unasked nor a reason to lose the edits: the person is asked, Overwrite writes them, Cancel leaves
// the file and keeps them unsaved, and the next Save asks again
TEST_F(ParticleEditorTest, AFileReplacedOnDiskIsOverwrittenOnlyWhenThePersonSaysSo) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	scratch.write("data/other.pt", SPRAY);
	gui::Widget* question = component->getOverwriteQuestion();
	ASSERT_TRUE(question);
	EXPECT_FALSE(question->isVisible());
	gui::Label* text = question->getWidget<gui::Label>("overwritetext");
	ASSERT_TRUE(text);
	auto answer = [&](const char* name) {
		gui::Button* button = question->getWidget<gui::Button>(name);
		EXPECT_TRUE(button) << name;
		return button ? capture([&] { button->eventPressed(button); }) : std::string();
	};
	const char* THEIRS = "system = { emitters = [] }";
	ParticleEditor* e = edit("spray.pt", 9);
	ASSERT_TRUE(e);
	scratch.replace("data/spray.pt", THEIRS);
	const std::string asked = "Warning: data/spray.pt: the file was replaced since it was opened; overwrite it?";
	EXPECT_EQ(saveAll(), asked + "\n");
	EXPECT_EQ(statusOf(e), asked);
	EXPECT_TRUE(question->isVisible());
	EXPECT_EQ(std::string(text->getCaption()).find("data/spray.pt changed on disk since it was opened."), 0u) << text->getCaption();
	EXPECT_EQ(scratch.read("data/spray.pt"), THEIRS);
	EXPECT_TRUE(e->isModified());
	// Save again while asked: still the one question
	EXPECT_EQ(saveAll(), asked + "\n");

	EXPECT_EQ(answer("overwritecancel"), "Warning: data/spray.pt not saved; the file on disk is left as it is and the edits stay unsaved\n");
	EXPECT_FALSE(question->isVisible());
	EXPECT_EQ(scratch.read("data/spray.pt"), THEIRS);
	EXPECT_TRUE(e->isModified());
	EXPECT_EQ(saveAll(), asked + "\n");
	EXPECT_EQ(answer("overwriteyes"), "Saved data/spray.pt\n");
	EXPECT_FALSE(question->isVisible());
	EXPECT_FALSE(e->isModified());
	EXPECT_EQ(statusOf(e), "Saved data/spray.pt");
	EXPECT_EQ(scratch.rate("data/spray.pt"), 9);
	// The written file is the one the editor knows now
	e->setModified();
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");

	// Two files replaced, one with the edits of a closed editor: asked one after the other; closing
	// the question's window cancels
	System* kept = editAndClose("other.pt", 6);
	ASSERT_TRUE(kept);
	e->setModified();
	scratch.replace("data/spray.pt", THEIRS);
	scratch.replace("data/other.pt", THEIRS);
	std::string out = saveAll();
	EXPECT_NE(out.find(asked), std::string::npos) << out;
	EXPECT_NE(out.find("Warning: data/other.pt: the file was replaced since it was opened; overwrite it?"), std::string::npos) << out;
	EXPECT_EQ(std::string(text->getCaption()).find("data/spray.pt changed"), 0u) << text->getCaption();
	EXPECT_EQ(answer("overwriteyes"), "Saved data/spray.pt\n");
	EXPECT_TRUE(question->isVisible());
	EXPECT_EQ(std::string(text->getCaption()).find("data/other.pt changed"), 0u) << text->getCaption();
	gui::Window* asking = gui::Widget::cast<gui::Window>(question);
	ASSERT_TRUE(asking && asking->eventClosed);
	EXPECT_NE(capture([&] { asking->eventClosed(asking); }).find("data/other.pt not saved"), std::string::npos);
	EXPECT_FALSE(question->isVisible());
	EXPECT_TRUE(component->hasUnsavedEdits(kept));
	EXPECT_EQ(scratch.read("data/other.pt"), THEIRS);
}

// The editor shows the system as the game read it: a file changed after that read, also before the
// editor opened (another program, or another instance saving into the same data folder), is said at
// the opening and asked about before Save writes over it
TEST_F(ParticleEditorTest, AFileChangedAfterTheGameReadItIsAskedAboutBeforeSave) {
	ScratchData scratch(hub);
	gui::Widget* question = component->getOverwriteQuestion();
	ASSERT_TRUE(question);
	gui::Button* yes = question->getWidget<gui::Button>("overwriteyes");
	ASSERT_TRUE(yes);
	const char* THEIRS = "system = { emitters[] = { type = \"PointEmitter\" rate = 42 } }";
	struct Case {
		const char* name;
		bool renamed;	// saved beside it and renamed over it, else written in place
		const char* asked;
	} cases[] = {
		{ "inplace.pt", false, "Warning: data/inplace.pt: the file was changed since it was opened; overwrite it?\n" },
		{ "renamed.pt", true, "Warning: data/renamed.pt: the file was replaced since it was opened; overwrite it?\n" },
	};
	for(const Case& c: cases) {
		std::string file = std::string("data/") + c.name;
		scratch.write(file, SPRAY);
		// The game plays the effect, then the file changes
		ASSERT_TRUE(hub->particles.get(c.name)) << c.name;
		if(c.renamed) scratch.replace(file, THEIRS);
		else scratch.write(file, THEIRS);
		ParticleEditor* e = open(c.name);
		ASSERT_TRUE(e) << c.name;
		const std::string warned = "Warning: " + file + " changed on disk since it was read; the editor shows it as it was read, and Save asks before writing over the change";
		EXPECT_EQ(opened, warned + "\n") << c.name;
		EXPECT_EQ(statusOf(e), warned) << c.name;
		EXPECT_EQ(static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate.evaluate(0), 3) << c.name;
		e->setModified();
		EXPECT_EQ(saveAll(), c.asked) << c.name;
		EXPECT_TRUE(question->isVisible()) << c.name;
		EXPECT_EQ(scratch.read(file), THEIRS) << c.name;
		EXPECT_EQ(capture([&] { yes->eventPressed(yes); }), "Saved " + file + "\n") << c.name;
		EXPECT_EQ(scratch.rate(file), 3) << c.name;
		EXPECT_FALSE(e->isModified()) << c.name;
		close(e);
	}
	// Unchanged since the read: nothing said, and Save writes
	scratch.write("data/same.pt", SPRAY);
	ASSERT_TRUE(hub->particles.get("same.pt"));
	ParticleEditor* e = edit("same.pt", 9);
	ASSERT_TRUE(e);
	EXPECT_EQ(opened, "");
	EXPECT_EQ(saveAll(), "Saved data/same.pt\n");
	EXPECT_EQ(scratch.rate("data/same.pt"), 9);
}

TEST_F(ParticleEditorTest, ClosingWithUnsavedEditsKeepsThemForTheNextOpening) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	ParticleEditor* e = edit("spray.pt", 7);
	ASSERT_TRUE(e);
	System* system = e->getSystem();
	std::string out = close(e);
	EXPECT_NE(out.find("Warning: Unsaved changes to data/spray.pt are kept"), std::string::npos) << out;
	EXPECT_TRUE(component->getEditors().empty());
	EXPECT_TRUE(component->hasUnsavedEdits(system));
	// Opened again, the editor shows them as unsaved, and Save writes them
	e = open("spray.pt");
	ASSERT_TRUE(e);
	EXPECT_TRUE(e->isModified());
	EXPECT_EQ(statusOf(e), "Unsaved changes to data/spray.pt");
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	EXPECT_EQ(scratch.rate("data/spray.pt"), 7);

	// Closed again unsaved, the edits are written by the Save of another editor
	ASSERT_EQ(editAndClose("spray.pt", 5), system);
	scratch.write("data/other.pt", SPRAY);
	ParticleEditor* other = open("other.pt");
	ASSERT_TRUE(other);
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	EXPECT_FALSE(component->hasUnsavedEdits(system));
	EXPECT_EQ(scratch.rate("data/spray.pt"), 5);
}

TEST_F(ParticleEditorTest, DeletingAFileWithUnsavedEditsSaysSoAndSaveMakesItAnew) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	scratch.write("data/plain.pt", SPRAY);
	editor::AssetBrowser* browser = scene->getTool<editor::AssetBrowser>();
	ASSERT_TRUE(browser);
	capture([&] { browser->setRootPath("data/"); });
	gui::Widget* confirm = browser->getConfirm();
	ASSERT_TRUE(confirm);
	auto question = [&] { return std::string(confirm->getWidget<gui::Label>("confirmtext")->getCaption()); };
	ParticleEditor* e = open("spray.pt");
	ParticleEditor* plain = open("plain.pt");
	ASSERT_TRUE(e && plain);
	Point size = confirm->getSize();

	// Unmodified, the question is the plain one
	browser->askDelete("spray.pt");
	EXPECT_EQ(question(), "Delete spray.pt?");
	// With edits, open or kept from a closed editor, it names them, and the window has room for it
	e->setModified();
	browser->askDelete("spray.pt");
	EXPECT_EQ(question(), "Delete spray.pt?\nIt has unsaved edits in the particle editor.");
	EXPECT_GT(confirm->getSize().y, size.y);
	plain->setModified();
	close(plain);
	browser->askDelete("plain.pt");
	EXPECT_NE(question().find("unsaved edits"), std::string::npos);

	// Deleted all the same, the edits are saved to a new file
	browser->askDelete("spray.pt");
	gui::Button* yes = confirm->getWidget<gui::Button>("confirmyes");
	std::string out = capture([&] { yes->eventPressed(yes); });
	EXPECT_NE(out.find("Deleted data/spray.pt\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Warning: data/spray.pt was deleted; Save writes its unsaved changes to a new file"), std::string::npos) << out;
	EXPECT_FALSE(scratch.exists("data/spray.pt"));
	static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = 8.f;
	out = saveAll();
	EXPECT_NE(out.find("Saved data/spray.pt\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Saved data/plain.pt\n"), std::string::npos) << out;
	EXPECT_FALSE(e->isModified());
	EXPECT_EQ(scratch.rate("data/spray.pt"), 8);
	// and once saved it is the file again: a later replacement is refused as before
	browser->askDelete("spray.pt");
	EXPECT_EQ(question(), "Delete spray.pt?");
	EXPECT_EQ(confirm->getSize(), size);

	// A file that takes the deleted one's name meanwhile is not overwritten unasked
	capture([&] { yes->eventPressed(yes); });
	scratch.write("data/spray.pt", "system = { emitters = [] }");
	e->setModified();
	out = saveAll();
	EXPECT_EQ(out, "Warning: data/spray.pt: another file of that name appeared since it was opened; overwrite it?\n");
	gui::Widget* asked = component->getOverwriteQuestion();
	ASSERT_TRUE(asked && asked->isVisible());
	EXPECT_EQ(std::string(asked->getWidget<gui::Label>("overwritetext")->getCaption()).find("Another file named data/spray.pt appeared since it was opened."), 0u);
	EXPECT_EQ(scratch.read("data/spray.pt"), "system = { emitters = [] }");
	EXPECT_TRUE(e->isModified());
}

TEST_F(ParticleEditorTest, ALinkedFileIsRefusedByTheEditorAndTheBrowserAlike) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	ASSERT_EQ(symlink("spray.pt", (scratch.data + "/link.pt").c_str()), 0);
	ParticleEditor* e = open("link.pt");
	ASSERT_TRUE(e);
	e->setModified();
	std::string said = "Error: Could not save data/link.pt: the file is a symbolic link";
	EXPECT_EQ(saveAll(), said + "\n");
	EXPECT_EQ(statusOf(e), said);
	EXPECT_TRUE(e->isModified());
	struct stat st;
	ASSERT_EQ(lstat((scratch.data + "/link.pt").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ(scratch.read("data/spray.pt"), SPRAY);
	// The browser gives the same reason for its own actions on the link
	editor::AssetBrowser* browser = scene->getTool<editor::AssetBrowser>();
	std::string out = capture([&] {
		browser->setRootPath("data/");
		EXPECT_FALSE(browser->renameFile("link.pt", "other.pt"));
		EXPECT_FALSE(browser->deleteFile("link.pt"));
	});
	EXPECT_NE(out.find("Error: Cannot rename data/link.pt: the file is a symbolic link"), std::string::npos) << out;
	EXPECT_NE(out.find("Error: Cannot delete data/link.pt: the file is a symbolic link"), std::string::npos) << out;
	EXPECT_TRUE(scratch.exists("data/link.pt"));
}

// Quitting with unsaved edits asks first. Cancel keeps the program; a Save that fails asks again and
// ends nothing, one that writes the files ends it; Discard ends it and writes nothing
TEST_F(ParticleEditorTest, QuittingWithUnsavedEditsAsksFirst) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	scratch.write("data/other.pt", SPRAY);
	states.setNext(state);
	capture([&] { states.update(); });
	gui::Widget* question = component->getQuitQuestion();
	ASSERT_TRUE(question);
	gui::Label* text = question->getWidget<gui::Label>("quittext");
	ASSERT_TRUE(text);
	auto answer = [&](const char* name) {
		gui::Button* button = question->getWidget<gui::Button>(name);
		EXPECT_TRUE(button) << name;
		return button ? capture([&] { button->eventPressed(button); }) : std::string();
	};
	// Nothing to lose: it ends at once
	EXPECT_TRUE(states.requestQuit());
	states.setNext(state);

	// Edits kept from a closed editor, with the editor closed as well
	ASSERT_TRUE(editAndClose("spray.pt", 7));
	capture([&] { scene->setActive(false); });
	bool ended = true;
	std::string out = capture([&] { ended = states.requestQuit(); });
	EXPECT_FALSE(ended);
	EXPECT_EQ(states.getNext(), state);
	EXPECT_EQ(out, "Warning: Unsaved changes to data/spray.pt: save them before quitting?\n");
	EXPECT_TRUE(scene->isActive()) << "the question is not shown";
	EXPECT_TRUE(question->isVisible());
	EXPECT_STREQ(text->getCaption(), "Save the changes to data/spray.pt before quitting?");
	// Asked again while it shows: no second line
	EXPECT_EQ(capture([&] { ended = states.requestQuit(); }), "");
	EXPECT_FALSE(ended);

	answer("quitcancel");
	EXPECT_FALSE(question->isVisible());
	EXPECT_EQ(states.getNext(), state);
	EXPECT_EQ(scratch.read("data/spray.pt"), SPRAY);

	// A read-only file: Save says why and asks again, and the program goes on
	ASSERT_EQ(scratch.setMode("spray.pt", 0444), 0);
	capture([&] { states.requestQuit(); });
	out = answer("quitsave");
	EXPECT_NE(out.find("Error: Could not save data/spray.pt"), std::string::npos) << out;
	EXPECT_TRUE(question->isVisible());
	EXPECT_EQ(std::string(text->getCaption()).find("Could not save data/spray.pt"), 0u) << text->getCaption();
	EXPECT_EQ(states.getNext(), state);
	EXPECT_EQ(scratch.read("data/spray.pt"), SPRAY);
	// Once it may be written, Save writes it and the program ends
	ASSERT_EQ(scratch.setMode("spray.pt", 0644), 0);
	EXPECT_EQ(answer("quitsave"), "Saved data/spray.pt\n");
	EXPECT_FALSE(question->isVisible());
	EXPECT_EQ(states.getNext(), nullptr);
	EXPECT_EQ(scratch.rate("data/spray.pt"), 7);
}

TEST_F(ParticleEditorTest, DiscardingEndsWithoutWriting) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	states.setNext(state);
	capture([&] { states.update(); });
	// An open editor's edits
	ASSERT_TRUE(edit("spray.pt", 7));
	bool ended = true;
	capture([&] { ended = states.requestQuit(); });
	EXPECT_FALSE(ended);
	ASSERT_TRUE(component->getQuitQuestion());
	gui::Button* discard = component->getQuitQuestion()->getWidget<gui::Button>("quitdiscard");
	ASSERT_TRUE(discard);
	EXPECT_EQ(capture([&] { discard->eventPressed(discard); }), "Warning: Unsaved changes to data/spray.pt discarded\n");
	EXPECT_EQ(states.getNext(), nullptr);
	EXPECT_EQ(scratch.read("data/spray.pt"), SPRAY);
}

// Save on quitting, then Cancel on the file changed on disk: the question on quitting says the file
// was left unsaved as the person chose, not that it could not be saved, and the program goes on
TEST_F(ParticleEditorTest, ACancelledOverwriteOnQuittingIsThePersonsChoice) {
	ScratchData scratch(hub);
	scratch.write("data/earth.pt", SPRAY);
	states.setNext(state);
	capture([&] { states.update(); });
	ASSERT_TRUE(edit("earth.pt", 7));
	const char* THEIRS = "system = { emitters[] = { type = \"PointEmitter\" rate = 4 } }";
	scratch.write("data/earth.pt", THEIRS);
	gui::Widget* quit = component->getQuitQuestion();
	gui::Widget* overwrite = component->getOverwriteQuestion();
	ASSERT_TRUE(quit && overwrite);
	gui::Button* save = quit->getWidget<gui::Button>("quitsave");
	gui::Button* cancel = overwrite->getWidget<gui::Button>("overwritecancel");
	gui::Label* text = quit->getWidget<gui::Label>("quittext");
	ASSERT_TRUE(save && cancel && text);
	capture([&] { states.requestQuit(); });
	capture([&] { save->eventPressed(save); });
	ASSERT_TRUE(overwrite->isVisible());
	EXPECT_EQ(capture([&] { cancel->eventPressed(cancel); }),
		"Warning: data/earth.pt not saved; the file on disk is left as it is and the edits stay unsaved\n");
	EXPECT_TRUE(quit->isVisible());
	std::string caption = text->getCaption();
	EXPECT_EQ(caption.find("data/earth.pt was left unsaved, as you chose"), 0u) << caption;
	EXPECT_EQ(caption.find("Could not save"), std::string::npos) << caption;
	EXPECT_EQ(states.getNext(), state);
	EXPECT_EQ(scratch.read("data/earth.pt"), THEIRS);
}

// Save on quitting, then Overwrite for a file changed on disk: the file is saved and the program ends,
// as Save on quitting promised, rather than stopping on a question that says the save failed
TEST_F(ParticleEditorTest, AnOverwriteOnQuittingSavesAndEnds) {
	ScratchData scratch(hub);
	scratch.write("data/earth.pt", SPRAY);
	states.setNext(state);
	capture([&] { states.update(); });
	ASSERT_TRUE(edit("earth.pt", 7));
	scratch.write("data/earth.pt", "system = { emitters[] = { type = \"PointEmitter\" rate = 4 } }");
	gui::Widget* quit = component->getQuitQuestion();
	gui::Widget* overwrite = component->getOverwriteQuestion();
	ASSERT_TRUE(quit && overwrite);
	gui::Button* save = quit->getWidget<gui::Button>("quitsave");
	gui::Button* yes = overwrite->getWidget<gui::Button>("overwriteyes");
	gui::Label* text = quit->getWidget<gui::Label>("quittext");
	ASSERT_TRUE(save && yes && text);
	capture([&] { states.requestQuit(); });
	capture([&] { save->eventPressed(save); });
	ASSERT_TRUE(overwrite->isVisible());
	std::string caption = text->getCaption();
	EXPECT_EQ(caption.find("Could not save"), std::string::npos) << caption;
	EXPECT_EQ(states.getNext(), state);
	EXPECT_EQ(capture([&] { yes->eventPressed(yes); }), "Saved data/earth.pt\n");
	EXPECT_FALSE(overwrite->isVisible());
	EXPECT_FALSE(quit->isVisible());
	EXPECT_FALSE(component->hasUnsavedChanges());
	EXPECT_EQ(states.getNext(), nullptr) << "the program did not go on to end";
	EXPECT_NE(scratch.read("data/earth.pt").find("rate = 7"), std::string::npos) << scratch.read("data/earth.pt");
}

TEST_F(ParticleEditorTest, AFileChangedInPlaceIsOverwrittenOnlyWhenThePersonSaysSo) {
	ScratchData scratch(hub);
	gui::Widget* question = component->getOverwriteQuestion();
	ASSERT_TRUE(question);
	gui::Button* cancel = question->getWidget<gui::Button>("overwritecancel");
	ASSERT_TRUE(cancel);
	// Each way another program leaves other bytes under the same name: written in place with the
	// same size (within one tick of the clock the time may not move), removed and made again (the
	// inode may come back), and only the time moved with the same bytes
	const char* SAME_SIZE = "system = { emitters[] = { type = \"PointEmitter\" rate = 4 } }";
	struct Case {
		const char* name;
		std::function<void(const std::string&)> change;
	} cases[] = {
		{ "in place", [&](const std::string& file) { scratch.write(file, SAME_SIZE); } },
		{ "removed and made again", [&](const std::string& file) {
			EXPECT_EQ(unlink((std::string(scratch.dir) + "/" + file).c_str()), 0);
			scratch.write(file, SAME_SIZE);
		} },
		{ "touched", [&](const std::string& file) {
			struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 123456789 } };
			EXPECT_EQ(utimensat(AT_FDCWD, (std::string(scratch.dir) + "/" + file).c_str(), times, 0), 0);
		} },
		// Only the bytes tell this one: the same inode and size, and the time put back as a copy
		// keeping times leaves it
		{ "in place, its time put back", [&](const std::string& file) {
			std::string path = std::string(scratch.dir) + "/" + file;
			struct stat before;
			EXPECT_EQ(stat(path.c_str(), &before), 0);
			scratch.write(file, SAME_SIZE);
			struct timespec times[2] = { { 0, UTIME_OMIT }, before.st_mtim };
			EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
		} },
	};
	int n = 0;
	for(const Case& c: cases) {
		std::string name = "changed" + std::to_string(n++) + ".pt";
		std::string file = "data/" + name;
		scratch.write(file, SPRAY);
		ParticleEditor* e = edit(name.c_str(), 9);
		ASSERT_TRUE(e) << c.name;
		c.change(file);
		std::string theirs = scratch.read(file);
		std::string out = saveAll();
		// Made again, it may also have another inode: replaced then
		EXPECT_TRUE(out == "Warning: " + file + ": the file was changed since it was opened; overwrite it?\n" ||
			(n == 2 && out == "Warning: " + file + ": the file was replaced since it was opened; overwrite it?\n")) << c.name << ": " << out;
		EXPECT_TRUE(question->isVisible()) << c.name;
		// The question takes every key, as the other questions do
		EXPECT_TRUE(root->isKeyboardTaken()) << c.name;
		EXPECT_EQ(scratch.read(file), theirs) << c.name;
		EXPECT_TRUE(e->isModified()) << c.name;
		capture([&] { cancel->eventPressed(cancel); });
		EXPECT_FALSE(question->isVisible()) << c.name;
		EXPECT_EQ(scratch.read(file), theirs) << c.name;
		e->clearModified();
		close(e);
	}
	// A save writes what the editor knows afterwards: its own file is no change
	scratch.write("data/mine.pt", SPRAY);
	ParticleEditor* e = open("mine.pt");
	ASSERT_TRUE(e);
	e->setModified();
	EXPECT_EQ(saveAll(), "Saved data/mine.pt\n");
	e->setModified();
	EXPECT_EQ(saveAll(), "Saved data/mine.pt\n");
	EXPECT_FALSE(question->isVisible());
}

TEST_F(ParticleEditorTest, EndingOnASignalWritesRecoveryCopiesAndAsksNothing) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	scratch.write("data/other.pt", SPRAY);
	scratch.write("data/clean.pt", SPRAY);
	states.setNext(state);
	capture([&] { states.update(); });
	// An open editor's edits, the edits kept from a closed one, and an editor without edits
	ASSERT_TRUE(edit("spray.pt", 7));
	ASSERT_TRUE(editAndClose("other.pt", 5));
	ASSERT_TRUE(open("clean.pt"));
	// The question before quitting was showing when the signal came
	capture([&] { states.requestQuit(); });
	ASSERT_TRUE(component->getQuitQuestion() && component->getQuitQuestion()->isVisible());

	std::string out = capture([&] { states.saveForRecovery(); });
	EXPECT_EQ(out, "Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n"
		"Unsaved changes to data/other.pt saved as data/other.pt.recovered\n");
	EXPECT_EQ(scratch.rate("data/spray.pt.recovered"), 7);
	EXPECT_EQ(scratch.rate("data/other.pt.recovered"), 5);
	// Never over the files themselves
	EXPECT_EQ(scratch.read("data/spray.pt"), SPRAY);
	EXPECT_EQ(scratch.read("data/other.pt"), SPRAY);
	EXPECT_FALSE(scratch.exists("data/clean.pt.recovered"));
	// Nothing more is asked: the question goes, and the program may end
	EXPECT_FALSE(component->getQuitQuestion()->isVisible());
	bool ended = false;
	EXPECT_EQ(capture([&] { ended = states.requestQuit(); }), "");
	EXPECT_TRUE(ended);
}

namespace {
// The row of a property in an editor's panel; null when there is none
gui::Widget* propertyRow(ParticleEditor* e, const char* name) {
	gui::Widget* panel = e->getWindow()->findWidget("properties");
	for(gui::Widget* r: *panel) {
		gui::Label* label = r->getWidgetCount() ? r->getWidget<gui::Label>(0u) : nullptr;
		if(label && strcmp(label->getCaption(), name) == 0) return r;
	}
	return nullptr;
}
// Keys typed into a box, over all it held, and no Return
void typeOver(gui::Root* root, gui::Textbox* box, const char* text) {
	box->setFocus();
	box->select(0, box->getLength());
	for(const char* c = text; *c; ++c) root->keyEvent(0, (uint16_t)*c);
}
const char* SPRITE = "system = { emitters[] = { particle = { type = \"SpriteRenderer\" } type = \"PointEmitter\" rate = 3"
                     " colour = [0xFFFFFFFF] } }";
}

// Text typed into a box and not applied with Return is an edit as the box shows it: the close asks
// about it and Save writes it, a signal's recovery copy holds it. Taken back with Escape, or applied
// and saved, it is none.
TEST_F(ParticleEditorTest, TextTypedAndNotAppliedIsAnEdit) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRITE);
	states.setNext(state);
	capture([&] { states.update(); });
	ParticleEditor* e = open("spray.pt");
	ASSERT_TRUE(e);
	Emitter* emitter = e->getSystem()->getEmitters()[0];
	capture([&] { e->selectNode(e->findNode(emitter)); });
	gui::Widget* rateRow = propertyRow(e, "rate");
	gui::SpinboxFloat* rate = rateRow ? rateRow->getWidget<gui::SpinboxFloat>(1u) : nullptr;
	gui::Widget* colourRow = propertyRow(e, "colour");
	editor::GradientBox* strip = colourRow ? colourRow->getWidget<editor::GradientBox>(1u) : nullptr;
	ASSERT_TRUE(rate && rate->getTextbox() && strip);
	gui::Textbox* colour = e->getGradientEditor()->getWidget<gui::Textbox>("colour");
	ASSERT_TRUE(colour);
	gui::Button* save = component->getQuitQuestion()->getWidget<gui::Button>("quitsave");
	ASSERT_TRUE(save);
	bool ended = false;

	// Taken back with Escape; a colour applied with Return (not in the box's own spelling) and saved
	typeOver(root, rate->getTextbox(), "8");
	root->keyEvent(base::KEY_ESC, 0);
	strip->eventMouseUp(strip, Point(), 1);
	ASSERT_TRUE(e->getGradientEditor()->isVisible());
	typeOver(root, colour, "ff2010");
	root->keyEvent(base::KEY_RETURN, 0);
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	EXPECT_EQ(capture([&] { ended = states.requestQuit(); }), "");
	EXPECT_TRUE(ended);
	EXPECT_EQ(emitter->rate.evaluate(0), 3);
	states.setNext(state);

	// Typed and left, a colour (which only Return applies) and the rate: the close asks, and Save
	// writes what the boxes show
	typeOver(root, colour, "0000ff");
	typeOver(root, rate->getTextbox(), "8");
	EXPECT_EQ(capture([&] { ended = states.requestQuit(); }), "Warning: Unsaved changes to data/spray.pt: save them before quitting?\n");
	EXPECT_FALSE(ended);
	ASSERT_TRUE(component->getQuitQuestion()->isVisible());
	EXPECT_EQ(capture([&] { save->eventPressed(save); }), "Saved data/spray.pt\n");
	EXPECT_EQ(states.getNext(), nullptr);
	script::Variable written = runScript(scratch.read("data/spray.pt").c_str())["system"]["emitters"][0];
	EXPECT_EQ(written["rate"].toFloat(), 8);
	Gradient colours = toGradient(written["colour"]);
	ASSERT_EQ(colours.size(), 1);
	EXPECT_EQ(colours[0].value, 0xff0000ffu);

	// Save alone takes the colour the box shows as well, then has nothing more to write
	typeOver(root, colour, "00ff00");
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	written = runScript(scratch.read("data/spray.pt").c_str())["system"]["emitters"][0];
	colours = toGradient(written["colour"]);
	ASSERT_EQ(colours.size(), 1);
	EXPECT_EQ(colours[0].value, 0xff00ff00u);
	EXPECT_EQ(saveAll(), "Nothing to save\n");
	EXPECT_EQ(statusOf(e), "Nothing to save");
	std::string saved = scratch.read("data/spray.pt");

	// A signal: the renderer's material typed and left is in the copy, not in the file
	capture([&] { e->selectNode(e->findNode(emitter->getRenderer())); });
	gui::Widget* materialRow = propertyRow(e, "material");
	gui::Textbox* material = materialRow ? materialRow->getWidget<gui::Textbox>(1u) : nullptr;
	ASSERT_TRUE(material);
	// Its empty box for a material not set is no edit
	e->applyTypedText();
	EXPECT_FALSE(e->isModified());
	typeOver(root, material, "spray.mat");
	EXPECT_EQ(capture([&] { states.saveForRecovery(); }), "Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n");
	// Nothing is drawn any more: the running effect loads no material (the display may be gone)
	EXPECT_EQ(instances.back()->rendererUpdates, 0);
	script::Variable copy = runScript(scratch.read("data/spray.pt.recovered").c_str())["system"]["emitters"][0];
	EXPECT_STREQ(copy["particle"]["material"].getString(), "spray.mat");
	EXPECT_EQ(scratch.read("data/spray.pt"), saved);
}

// Cut short, the editor's layout lacks its questions, but the editor works: Save refuses to overwrite
// a file changed on disk and says why; closing the program keeps the edits in recovery copies, as a
// signal does, and ends. Only when no copy can be written does the program stay open, once, saying so.
TEST_F(ParticleEditorTest, WithoutTheQuestionClosingKeepsTheEditsInRecoveryCopies) {
	ScratchData scratch(hub);
	// The game's data in the scratch folder, its particle editor layout cut in half
	std::string layout = readFileText(SAIL_SOURCE_DIR "/data/editor/particles.xml");
	ASSERT_GT(layout.size(), 1000u);
	scratch.write("data/spray.pt", SPRAY);
	base::GameState* damaged = nullptr;
	editor::SceneEditor* tools = withLayout(scratch, layout.substr(0, layout.size() / 2), damaged);
	editor::ParticleEditorComponent* particles = tools->getTool<editor::ParticleEditorComponent>();
	ASSERT_TRUE(particles && particles->getWindow());
	EXPECT_FALSE(particles->getQuitQuestion());
	EXPECT_FALSE(particles->getOverwriteQuestion());
	// Nor can it ask before it overwrites a file changed on disk: Save says why and writes nothing
	ParticleEditor* e = editThenSaveOverTheirs(scratch, tools, particles);
	ASSERT_TRUE(e);
	EXPECT_TRUE(e->isModified());
	base::GameStateManager ending;
	ending.setNext(damaged);
	capture([&] { ending.update(); });

	// No copy can be written: the program stays, once
	char* home = getenv("XDG_DATA_HOME");
	std::string before = home ? home : "";
	setenv("XDG_DATA_HOME", scratch.dir, 1);
	syscallhooks::openError = [](const char*, int flags) { return flags & O_CREAT ? EROFS : 0; };
	bool ended = true;
	std::string out = capture([&] { ended = ending.requestQuit(); });
	EXPECT_FALSE(ended);
	EXPECT_NE(out.find("Error: Could not write a recovery copy of data/spray.pt"), std::string::npos) << out;
	EXPECT_NE(out.find("Error: The program stays open"), std::string::npos) << out;
	// Asked again, it ends, and has said what is lost
	out = capture([&] { ended = ending.requestQuit(); });
	syscallhooks::openError = nullptr;
	EXPECT_TRUE(ended);
	EXPECT_NE(out.find("its unsaved changes are lost"), std::string::npos) << out;
	ending.setNext(damaged);

	// A copy beside the file, never over it, and the program ends
	out = capture([&] { ended = ending.requestQuit(); });
	if(home) setenv("XDG_DATA_HOME", before.c_str(), 1);
	else unsetenv("XDG_DATA_HOME");
	EXPECT_TRUE(ended);
	EXPECT_EQ(out, "Warning: No question window to ask about unsaved changes to data/spray.pt; they are kept in recovery copies\n"
		"Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n");
	EXPECT_EQ(scratch.rate("data/spray.pt.recovered"), 7);
	EXPECT_EQ(scratch.read("data/spray.pt"), THEIRS);
	ending.setNext(nullptr);
	capture([&] { ending.update(); delete damaged; });
}

// A question cut off before its buttons could not be answered, and would come back at every close:
// it counts as missing, said as the editor opens, and closing keeps the edits in recovery copies.
// The same for the question about a file changed on disk, without which Save refuses and says why.
TEST_F(ParticleEditorTest, AQuestionWithoutItsButtonsCountsAsMissing) {
	std::string layout = readFileText(SAIL_SOURCE_DIR "/data/editor/particles.xml");
	struct Cut {
		const char* before;	// the layout ends right before this
		bool quit, overwrite;	// the questions left
		const char* said;	// the warning as the editor opens
	} cuts[] = {
		{ "<widget template=\"button\" name=\"quitsave\"", false, false, "question particlequit in data/editor/particles.xml has no button quitsave" },
		{ "<widget template=\"button\" name=\"quitcancel\"", false, false, "question particlequit in data/editor/particles.xml has no button quitcancel" },
		{ "<widget template=\"button\" name=\"overwritecancel\"", true, false, "question particleoverwrite in data/editor/particles.xml has no button overwritecancel" },
	};
	for(const Cut& cut: cuts) {
		SCOPED_TRACE(cut.before);
		ScratchData scratch(hub);
		size_t at = layout.find(cut.before);
		ASSERT_NE(at, std::string::npos);
		scratch.write("data/spray.pt", SPRAY);
		base::GameState* damaged = nullptr;
		editor::SceneEditor* tools = withLayout(scratch, layout.substr(0, at), damaged);
		EXPECT_NE(layoutSaid.find(std::string("Warning: The ") + cut.said + "; it is not asked\n"), std::string::npos) << layoutSaid;
		editor::ParticleEditorComponent* particles = tools->getTool<editor::ParticleEditorComponent>();
		ASSERT_TRUE(particles && particles->getWindow());
		EXPECT_EQ(particles->getQuitQuestion() != nullptr, cut.quit);
		EXPECT_EQ(particles->getOverwriteQuestion() != nullptr, cut.overwrite);
		// Nobody can be asked about a change on disk: Save says why and writes nothing
		ASSERT_TRUE(editThenSaveOverTheirs(scratch, tools, particles));
		base::GameStateManager ending;
		ending.setNext(damaged);
		capture([&] { ending.update(); });
		bool ended = false;
		std::string out = capture([&] { ended = ending.requestQuit(); });
		if(cut.quit) {
			// The question that has its buttons is asked
			EXPECT_FALSE(ended);
			EXPECT_TRUE(particles->getQuitQuestion()->isVisible());
			EXPECT_FALSE(scratch.exists("data/spray.pt.recovered"));
			out = capture([&] { particles->getQuitQuestion()->getWidget<gui::Button>("quitdiscard")->eventPressed(nullptr); });
		}
		else {
			EXPECT_TRUE(ended);
			EXPECT_EQ(out, "Warning: No question window to ask about unsaved changes to data/spray.pt; they are kept in recovery copies\n"
				"Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n");
			EXPECT_EQ(scratch.rate("data/spray.pt.recovered"), 7);
		}
		ending.setNext(nullptr);
		capture([&] { ending.update(); delete damaged; });
	}
}

// A close without the question that could keep only some edits stays open; closing again writes the
// copies still missing, not a second copy of those already written
TEST_F(ParticleEditorTest, ClosingAgainCopiesOnlyWhatIsNotYetCopied) {
	ScratchData scratch(hub);
	std::string layout = readFileText(SAIL_SOURCE_DIR "/data/editor/particles.xml");
	scratch.write("data/spray.pt", SPRAY);
	scratch.write("data/other.pt", SPRAY);
	base::GameState* damaged = nullptr;
	editor::SceneEditor* tools = withLayout(scratch, layout.substr(0, layout.find("particlequit")), damaged);
	editor::ParticleEditorComponent* particles = tools->getTool<editor::ParticleEditorComponent>();
	ASSERT_TRUE(particles && !particles->getQuitQuestion());
	particles->setParticleManager(&manager);
	for(const char* name: {"spray.pt", "other.pt"}) capture([&] { EXPECT_TRUE(tools->openFile(name)); });
	ASSERT_EQ(particles->getEditors().size(), 2u);
	for(ParticleEditor* e: particles->getEditors()) {
		static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = 7;
		e->setModified();
	}
	base::GameStateManager ending;
	ending.setNext(damaged);
	capture([&] { ending.update(); });
	// Neither beside the file nor in the user's folder can other.pt's copy be placed
	char* home = getenv("XDG_DATA_HOME");
	std::string before = home ? home : "";
	setenv("XDG_DATA_HOME", (std::string(scratch.dir) + "/share").c_str(), 1);
	syscallhooks::linkError = [](const char*, const char* to) { return strstr(to, "other.pt") ? EIO : 0; };
	syscallhooks::renameError = [](const char*, const char* to, unsigned) { return strstr(to, "other.pt") ? EIO : 0; };
	bool ended = true;
	std::string out = capture([&] { ended = ending.requestQuit(); });
	EXPECT_FALSE(ended);
	EXPECT_NE(out.find("Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Error: Could not write a recovery copy of data/other.pt"), std::string::npos) << out;
	out = capture([&] { ended = ending.requestQuit(); });
	syscallhooks::linkError = nullptr;
	syscallhooks::renameError = nullptr;
	EXPECT_TRUE(ended);
	EXPECT_EQ(out.find("data/spray.pt"), out.rfind("data/spray.pt")) << out;	// named once, in the warning
	EXPECT_NE(out.find("Error: Could not write a recovery copy of data/other.pt"), std::string::npos) << out;
	EXPECT_TRUE(scratch.exists("data/spray.pt.recovered"));
	EXPECT_FALSE(scratch.exists("data/spray.pt.recovered.2"));
	EXPECT_FALSE(scratch.exists("share/sail/spray.pt.recovered"));
	EXPECT_EQ(scratch.rate("data/spray.pt.recovered"), 7);

	// Edited since its copy, a system is copied anew: a signal now writes that edit
	ending.setNext(damaged);
	static_cast<Emitter*>(particles->getEditors()[0]->getSystem()->getEmitters()[0])->rate = 9;
	out = capture([&] { ending.saveForRecovery(); });
	if(home) setenv("XDG_DATA_HOME", before.c_str(), 1);
	else unsetenv("XDG_DATA_HOME");
	EXPECT_NE(out.find(".recovered.2\n"), std::string::npos) << out;
	EXPECT_EQ(out.find("Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n"), std::string::npos) << out;
	ending.setNext(nullptr);
	capture([&] { ending.update(); delete damaged; });
}

// The record of what went to recovery copies lasts while the file is open unsaved: once it is saved,
// or its editor closed, the next end copies its edits anew, even with the text of the last copy
// (which the person may have taken and removed meanwhile)
TEST_F(ParticleEditorTest, ACopyIsRecordedUntilTheFileIsSavedOrClosed) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	states.setNext(state);
	capture([&] { states.update(); });
	ParticleEditor* e = edit("spray.pt", 7);
	ASSERT_TRUE(e);
	const char* COPIED = "Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n";
	EXPECT_EQ(capture([&] { states.saveForRecovery(); }), COPIED);
	EXPECT_EQ(capture([&] { states.saveForRecovery(); }), "");

	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	ASSERT_EQ(remove((scratch.data + "/spray.pt.recovered").c_str()), 0);
	static_cast<Emitter*>(e->getSystem()->getEmitters()[0])->rate = 7;
	e->setModified();
	EXPECT_EQ(capture([&] { states.saveForRecovery(); }), COPIED);
	EXPECT_EQ(scratch.rate("data/spray.pt.recovered"), 7);

	ASSERT_EQ(remove((scratch.data + "/spray.pt.recovered").c_str()), 0);
	close(e);
	EXPECT_TRUE(component->hasUnsavedChanges());
	EXPECT_EQ(capture([&] { states.saveForRecovery(); }), COPIED);
	EXPECT_EQ(scratch.rate("data/spray.pt.recovered"), 7);
}

// A question waiting for its answer stays in front of a window opened or raised meanwhile (a file
// opened from the console): hidden, it would still take every key
TEST_F(ParticleEditorTest, AQuestionStaysInFrontOfWindowsOpenedOverIt) {
	gui::Widget* top = root->getRootWidget();
	// The first opens the file, the others raise its window
	for(const char* name: { "particleoverwrite", "particlequit", "assetconfirm" }) {
		gui::Widget* question = top->findWidget(name);
		ASSERT_TRUE(question) << name;
		question->setVisible(true);
		question->raise();
		question->setFocus();
		capture([&] { EXPECT_TRUE(scene->editFile("hit.pt")) << name; });
		capture([&] { state->updateComponents(); });
		EXPECT_FALSE(question->isCovered()) << name;
		EXPECT_TRUE(question->hasFocus()) << name;
		question->setVisible(false);
	}
}

// Save looks at the file, then writes the edits beside it and replaces it: a change in that moment is
// found by a second look right before the replace, and said as one before Save would be
TEST_F(ParticleEditorTest, AChangeWhileTheEditsAreWrittenIsAskedAboutAsOneBefore) {
	ScratchData scratch(hub);
	gui::Widget* question = component->getOverwriteQuestion();
	ASSERT_TRUE(question);
	gui::Label* text = question->getWidget<gui::Label>("overwritetext");
	gui::Button* cancel = question->getWidget<gui::Button>("overwritecancel");
	ASSERT_TRUE(text && cancel);
	const char* THEIRS = "system = { emitters[] = { type = \"PointEmitter\" rate = 4 } }";	// SPRAY's size
	struct Case {
		const char* name;
		bool gone;	// deleted behind the editor's back before Save, which makes it anew
		int error;	// the write of the edits fails with it; else the file is written in place meanwhile
		std::string said;
		const char* asked;	// the question's start; none asked when null
	} cases[] = {
		{ "inplace.pt", false, 0, "Warning: data/inplace.pt: the file was changed since it was opened; overwrite it?\n",
			"data/inplace.pt changed on disk since it was opened." },
		{ "appeared.pt", true, 0, "Warning: data/appeared.pt: another file of that name appeared since it was opened; overwrite it?\n",
			"Another file named data/appeared.pt appeared since it was opened." },
		{ "failed.pt", true, ENOSPC, std::string("Error: Could not save data/failed.pt: ") + strerror(ENOSPC) + "\n", nullptr },
	};
	for(const Case& c: cases) {
		std::string file = std::string("data/") + c.name;
		scratch.write(file, SPRAY);
		ParticleEditor* e = edit(c.name, 9);
		ASSERT_TRUE(e) << c.name;
		if(c.gone) {
			EXPECT_EQ(unlink((std::string(scratch.dir) + "/" + file).c_str()), 0) << c.name;
		}
		// The edits' own file beside it is made first
		bool done = false;
		syscallhooks::openError = [&](const char* path, int flags) {
			if(done || !(flags & O_CREAT) || std::string(path).rfind("data/.", 0) != 0) return 0;
			done = true;
			if(!c.error) scratch.write(file, THEIRS);
			return c.error;
		};
		std::string out = saveAll();
		syscallhooks::openError = nullptr;
		EXPECT_TRUE(done) << c.name;
		EXPECT_EQ(out, c.said) << c.name;
		EXPECT_TRUE(e->isModified()) << c.name;
		EXPECT_EQ(question->isVisible(), c.asked != nullptr) << c.name;
		if(c.asked) {
			EXPECT_EQ(std::string(text->getCaption()).find(c.asked), 0u) << c.name << ": " << text->getCaption();
			EXPECT_EQ(scratch.read(file), THEIRS) << c.name;
			capture([&] { cancel->eventPressed(cancel); });
		}
		else EXPECT_FALSE(scratch.exists(file)) << c.name;
		e->clearModified();
		close(e);
	}
}

// Overwrite holds for the file the question showed: one changed again before the answer, or while the
// edits are written, is asked about again and left as it is
TEST_F(ParticleEditorTest, OverwriteHoldsOnlyForTheFileTheQuestionShowed) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	gui::Widget* question = component->getOverwriteQuestion();
	ASSERT_TRUE(question);
	gui::Label* text = question->getWidget<gui::Label>("overwritetext");
	gui::Button* yes = question->getWidget<gui::Button>("overwriteyes");
	ASSERT_TRUE(text && yes);
	ParticleEditor* e = edit("spray.pt", 9);
	ASSERT_TRUE(e);
	scratch.replace("data/spray.pt", "system = { emitters = [] }");
	EXPECT_EQ(saveAll(), "Warning: data/spray.pt: the file was replaced since it was opened; overwrite it?\n");
	ASSERT_TRUE(question->isVisible());

	const std::string again = "Warning: data/spray.pt: the file changed again since the question; overwrite it?\n";
	const char* NEWER = "system = { pool = 5 emitters = [] }";
	scratch.write("data/spray.pt", NEWER);
	EXPECT_EQ(capture([&] { yes->eventPressed(yes); }), again);
	EXPECT_TRUE(question->isVisible());
	EXPECT_EQ(std::string(text->getCaption()).find("data/spray.pt changed on disk again since the question."), 0u) << text->getCaption();
	EXPECT_EQ(scratch.read("data/spray.pt"), NEWER);
	EXPECT_TRUE(e->isModified());

	// Changed once more while Overwrite writes the edits beside it
	const char* NEWEST = "system = { pool = 50 emitters = [] }";
	bool done = false;
	syscallhooks::openError = [&](const char* path, int flags) {
		if(done || !(flags & O_CREAT) || std::string(path).rfind("data/.", 0) != 0) return 0;
		done = true;
		scratch.write("data/spray.pt", NEWEST);
		return 0;
	};
	std::string out = capture([&] { yes->eventPressed(yes); });
	syscallhooks::openError = nullptr;
	EXPECT_TRUE(done);
	EXPECT_EQ(out, again);
	EXPECT_TRUE(question->isVisible());
	EXPECT_EQ(scratch.read("data/spray.pt"), NEWEST);

	// Nothing newer than the question: Overwrite writes the edits
	EXPECT_EQ(capture([&] { yes->eventPressed(yes); }), "Saved data/spray.pt\n");
	EXPECT_FALSE(question->isVisible());
	EXPECT_FALSE(e->isModified());
	EXPECT_EQ(scratch.rate("data/spray.pt"), 9);
}

// After each applied edit the copy the watchdog writes, should the loop not come round after an end
// signal, is kept ready as the loop would write it, the file's leading comments included; it is
// dropped once the edits are saved, and once the loop has written its own copy
TEST_F(ParticleEditorTest, EachAppliedEditKeepsTheRecoveryCopyReadyUntilSavedOrWritten) {
	ScratchData scratch(hub);
	std::string text = std::string("// Sparks from the forge\n\n") + SPRITE;
	scratch.write("data/spray.pt", text.c_str());
	states.setNext(state);
	capture([&] { states.update(); });
	ParticleEditor* e = open("spray.pt");
	ASSERT_TRUE(e);
	const char* PATH = "data/spray.pt";
	EXPECT_FALSE(base::NewFile::isCopyReady(PATH));
	capture([&] { e->selectNode(e->findNode(e->getSystem()->getEmitters()[0])); });
	gui::Widget* row = propertyRow(e, "rate");
	gui::SpinboxFloat* rate = row ? row->getWidget<gui::SpinboxFloat>(1u) : nullptr;
	ASSERT_TRUE(rate);
	// What the loop writes is what is kept ready: each edit applied shows in it at once
	for(float value: { 8.f, 9.f }) {
		rate->setValue(value);
		base::String ready;
		ASSERT_TRUE(base::NewFile::isCopyReady(PATH, &ready)) << value;
		base::String copy = writeRecoveryCopy(e->getSystem(), PATH);
		ASSERT_FALSE(copy.empty());
		EXPECT_EQ(std::string(ready.str()), scratch.read(copy.str()));
		EXPECT_EQ(std::string(ready.str()).find("// Sparks from the forge\n"), 0u) << ready.str();
		EXPECT_EQ(scratch.rate(copy.str()), value);
		ASSERT_EQ(remove(copy.str()), 0);
	}
	EXPECT_EQ(saveAll(), "Saved data/spray.pt\n");
	EXPECT_FALSE(base::NewFile::isCopyReady(PATH)) << "kept after the save";

	// Kept while the edits are kept from the closed editor, and no longer once the loop wrote them
	rate->setValue(10);
	close(e);
	EXPECT_TRUE(base::NewFile::isCopyReady(PATH));
	EXPECT_EQ(capture([&] { states.saveForRecovery(); }), "Unsaved changes to data/spray.pt saved as data/spray.pt.recovered\n");
	EXPECT_FALSE(base::NewFile::isCopyReady(PATH)) << "the watchdog would write it a second time";
}

static System* build(const script::Variable& v) {
	registerTypes();
	return createSystem(v);
}

// The hub destroys a system and makes another at its address: the file record of the first is not
// taken for the second's, which would be saved over the first one's file
TEST_F(ParticleEditorTest, ASystemMadeWhereADestroyedOneWasIsNotTakenForIt) {
	ScratchData scratch(hub);
	scratch.write("data/spray.pt", SPRAY);
	scratch.write("data/other.pt", SPRAY);
	// Systems made in one place, as an allocator may place a new one where one was freed
	alignas(System) static unsigned char slot[sizeof(System)];
	base::ParticleLoader::setBuilder(build, [](System* s) {
		if((void*)s == (void*)slot) s->~System();
		else destroySystem(s);
	});
	struct Restore { ~Restore() { base::ParticleLoader::setBuilder(build, destroySystem); } } restore;
	component->setParticleManager(nullptr);
	System* first = new(slot) System();
	hub->particles.add("spray.pt", first);
	capture([&] { EXPECT_TRUE(scene->openFile("spray.pt")); });
	ASSERT_EQ(component->getEditors().size(), 1u);
	component->getEditors()[0]->setModified();
	close(component->getEditors()[0]);
	ASSERT_TRUE(component->hasUnsavedEdits(first));
	hub->particles.release(hub->particles.getEntry("spray.pt"), true);

	System* second = new(slot) System();
	ASSERT_EQ(second, first);
	hub->particles.add("other.pt", second);
	EXPECT_FALSE(component->hasUnsavedEdits(second));
	EXPECT_FALSE(component->hasUnsavedChanges());
	EXPECT_EQ(saveAll(), "Nothing to save\n");
	EXPECT_EQ(scratch.read("data/spray.pt"), SPRAY);
	// Opened, it is its own file's, with nothing unsaved
	capture([&] { EXPECT_TRUE(scene->openFile("other.pt")); });
	ASSERT_EQ(component->getEditors().size(), 1u);
	EXPECT_FALSE(component->getEditors()[0]->isModified());
	EXPECT_STREQ(component->getSavePath(second), "data/other.pt");

	close(component->getEditors()[0]);
	hub->particles.release(hub->particles.getEntry("other.pt"), true);
}
