#include "editor/sceneeditor.h"
#include "editor/editorcomponent.h"
#include "editor/compositoreditor.h"
#include "editor/layoutviewer.h"
#include "editor/assetbrowser.h"
#include "editor/renderdoc.h"
#include "editor/particleeditorcomponent.h"
#include "editor/datapath.h"
#include <base/print.h>
#include <base/utf8.h>
#include <base/game.h>
#include <base/input.h>
#include <base/scene.h>
#include <base/scenecomponent.h>
#include <base/compositorchain.h>
#include <base/framebuffer.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/guicomponent.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace editor {

SceneEditor::SceneEditor()
	: GameStateComponent(-50, 80, 1), m_active(false), m_toggleKey(base::KEY_F12), m_gui(nullptr), m_compositorSlot(nullptr),
	  m_camera(nullptr), m_scene(nullptr), m_pickBuffer(nullptr) {
	registerEditors();
}

SceneEditor::~SceneEditor() {
	for(EditorComponent* tool : m_tools) delete tool;
	delete m_pickBuffer;
	delete m_gui;
}

template<class T> static EditorComponent* makeTool() { return new T(); }

void SceneEditor::addEditor(EditorComponent* (*factory)()) {
	m_factories.push_back(factory);
}

void SceneEditor::registerEditors() {
	// Creation, update and dispatch follow this order
	addEditor(makeTool<LayoutViewer>);
	addEditor(makeTool<CompositorEditor>);
	addEditor(makeTool<AssetBrowser>);
	addEditor(makeTool<ParticleEditorComponent>);
	addEditor(makeTool<RenderDoc>);
}

void SceneEditor::leave() {
	setActive(false);
	m_compositorSlot = nullptr;
	m_camera = nullptr;
	m_scene = nullptr;
}

void SceneEditor::createGui() {
	printf("------ EDITOR ------\n");
	m_gui = new gui::Root(base::Game::getSize());
	// The editor wears the game's skins and templates; its own file adds the panel and icons
	m_gui->load("data/gui.xml", nullptr, gui::Root::LOAD_ALL & ~gui::Root::LOAD_WIDGETS);
	m_gui->load("data/editor/editor.xml", nullptr, gui::Root::LOAD_ALL);
	for(EditorComponent* (*factory)() : m_factories) {
		EditorComponent* tool = factory();
		m_tools.push_back(tool);
		tool->m_owner = this;
		tool->initialise();
	}
	m_factories.clear();
	printf("--------------------\n");
}

void SceneEditor::setActive(bool active) {
	if(active == m_active) return;
	m_active = active;
	if(active) {
		if(!m_gui) createGui();
		if(!m_scene) findScene();
		m_gui->getRootWidget()->setFocus();
		for(EditorComponent* tool : m_tools) {
			if(tool->isVisible()) {
				tool->show();
				tool->refresh();
			}
		}
	}
	else {
		for(EditorComponent* tool : m_tools) tool->hide();
	}
}

void SceneEditor::update() {
	base::Input* input = base::Game::getInput();
	if(m_toggleKey && input && base::Game::isKeyPressed(m_toggleKey)) {
		// A question waiting for its answer keeps the editor shown: hidden, it would hold no keys, and
		// the game behind would take the answer's Return as its own
		gui::Widget* question = m_active ? m_gui->getModalWidget() : nullptr;
		if(question) question->raise();
		else setActive(!m_active);
	}
	if(!m_active) return;
	// Before the mouse and keys: they go to the question the person sees
	keepQuestionInFront();
	if(!input) return;
	const base::Mouse* mouse = input->getMouse();
	m_gui->setKeyModifiers(base::GUIComponent::convertModifiers(input->getModifiers()));
	const int height = base::Game::getHeight();
	const Point at((int)mouse->x, height - (int)mouse->y);
	const Point pressedAt = mouse->pressed ? Point((int)mouse->pressX, height - (int)mouse->pressY) : at;
	m_gui->mouseEvent(at, (unsigned)mouse->button, (int)mouse->wheel, pressedAt);
	// A text box focused before the keys keeps them all, also one that moves the focus (Return in
	// a colour box): the game behind would take it as its own. So does a question, until answered
	bool typing = m_gui->isKeyboardTaken();
	// Keys the console took stay out of the editor's text boxes
	// Every key as the game's GUI takes it, but the editor's own toggle
	if(!isInputConsumed(base::INPUT_KEYBOARD)) base::GUIComponent::feedKeys(m_gui, *input, m_toggleKey);
	m_gui->update();
	for(EditorComponent* tool : m_tools) tool->update();
	int flags = base::INPUT_EDITOR;
	if(m_gui->ownsMouse()) flags |= base::INPUT_MOUSE;
	if(m_gui->isWheelConsumed()) flags |= base::INPUT_WHEEL;
	if(typing || m_gui->isKeyboardTaken()) flags |= base::INPUT_KEYBOARD;
	consumeInput(flags);
}

void SceneEditor::draw() {
	if(!m_active || !m_gui) return;
	// A window a tool opened in this step goes under it too
	keepQuestionInFront();
	m_gui->draw(Point(0, 0));
}

void SceneEditor::keepQuestionInFront() {
	// A window opened or raised while a question waits (a file opened from the console, a tool's
	// button) would hide it, and the hidden question would still take every key
	gui::Widget* question = m_gui ? m_gui->getModalWidget() : nullptr;
	if(question && question->isCovered()) question->raise();
}

void SceneEditor::resize(const Point& size) {
	if(m_gui) m_gui->resize(size);
}

bool SceneEditor::quitRequested() {
	for(EditorComponent* tool : m_tools) {
		if(tool->quitRequested()) continue;
		setActive(true);
		return false;
	}
	return true;
}

void SceneEditor::saveForRecovery() {
	for(EditorComponent* tool : m_tools) tool->saveForRecovery();
}

bool SceneEditor::findScene() {
	base::SceneComponent* component = getState() ? getState()->getComponent<base::SceneComponent>() : nullptr;
	if(!component) return false;
	m_compositorSlot = &component->getCompositor();
	m_camera = *m_compositorSlot ? (*m_compositorSlot)->getCamera("default") : nullptr;
	m_scene = component->getScene();
	return m_scene != nullptr;
}

base::CompositorChain* SceneEditor::getCompositor() const {
	return m_compositorSlot ? *m_compositorSlot : nullptr;
}

base::SceneNode* SceneEditor::getSceneRoot() const {
	return m_scene ? m_scene->getRoot() : nullptr;
}

void SceneEditor::setScene(base::Scene* scene, base::Camera* camera) {
	m_scene = scene;
	m_camera = camera;
	for(EditorComponent* tool : m_tools) if(tool->isVisible()) tool->refresh();
}

void SceneEditor::setCompositorSlot(base::CompositorChain** slot) {
	m_compositorSlot = slot;
	for(EditorComponent* tool : m_tools) if(tool->isVisible()) tool->refresh();
}

void SceneEditor::setCompositor(base::CompositorChain* chain) {
	if(!chain || !m_compositorSlot) return;
	delete *m_compositorSlot;
	*m_compositorSlot = chain;
}

gui::Button* SceneEditor::createIconButton(const char* iconList, const char* icon) {
	if(!m_gui) return nullptr;
	gui::Button* button = m_gui->createWidget<gui::Button>("iconbutton");
	if(!button) return nullptr;
	gui::Widget* panel = m_gui->getRootWidget()->findWidget("editor");
	if(panel) panel->add(button);
	else m_gui->getRootWidget()->add(button);
	button->setIcon(m_gui->getIconList(iconList), icon);
	return button;
}

bool SceneEditor::openFile(const char* path) {
	m_refusal = base::String();
	for(size_t i = m_openHandlers.size(); i-- > 0;) {
		if(m_openHandlers[i](path)) {
			m_refusal = base::String();
			return true;
		}
		// The handler of its kind could not open it; no other one would do better
		if(!m_refusal.empty()) return false;
	}
	return false;
}

void SceneEditor::refuseFile(const char* path, const char* reason, bool said) {
	m_refusalSaid = said;
	m_refusal = base::String::format("%s: %s", path && path[0] ? path : "the file", reason && reason[0] ? reason : "it cannot be opened");
}

bool SceneEditor::openFileAndReport(const char* path, const char* name) {
	bool opened = openFile(path);
	if(opened) {
		base::print("Open file: %s\n", base::Name(name));
		return true;
	}
	// A file that is not there was mistyped, whichever tool would have taken its kind: one line says so
	struct stat s;
	base::String file = base::String::format("%s%s", datapath::ROOT, path ? path : "");
	if(lstat(file, &s) != 0 && errno == ENOENT) base::print("Error: No file %s\n", base::Name(file));
	else if(!m_refusal.empty()) {
		if(!m_refusalSaid) base::print("Error: Could not open %s\n", base::Name(m_refusal));
	}
	else base::print("No file handlers for %s\n", base::Name(name));
	return false;
}

bool SceneEditor::editFile(const char* name, int cutAt) {
	if(!name || !name[0]) {
		printf("Error: edit: no file named; \"edit <file>\" opens a file of the data folder\n");
		return false;
	}
	// What the handlers were given would be the start of another name
	if(cutAt > 0) {
		printf("Error: edit: the name is too long: a console line holds at most %d characters\n", cutAt);
		return false;
	}
	setActive(true);
	return openFileAndReport(name, name);
}

bool SceneEditor::dropFile(const Point& position, int button, const char* path) {
	for(EditorComponent* tool : m_tools) if(tool->dropFile(position, button, path)) return true;
	if(m_gui && m_gui->getRootWidget()->getWidgetAt<gui::Widget>(position)) return false;
	for(Delegate<bool(const char*)>& handler : m_dropHandlers) if(handler(path)) return true;
	return false;
}

bool SceneEditor::mouseEvent(const Point& position, int button) {
	for(EditorComponent* tool : m_tools) if(tool->mouseEvent(position, button)) return true;
	return false;
}
}
