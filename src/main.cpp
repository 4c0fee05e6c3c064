#include <base/game.h>
#include <base/print.h>
#include <base/gamestate.h>
#include <base/input.h>
#include <base/window.h>
#include <base/resources.h>
#include <base/model.h>
#include <base/layoutextension.h>
#include <base/consolecomponent.h>
#include <base/console.h>
#include <base/gui/font.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/window.h>
#include <base/gui/textbox.h>
#include <base/guicomponent.h>
#include "datapanel.h"
#include "debugswitch.h"
#include <base/script/variable.h>
#include <base/particle/definition.h>
#include "demo.h"
#include "editor/sceneeditor.h"
#include "editor/particleeditorcomponent.h"
#include "map.h"
#include "particles.h"
#include "world.h"
#include <base/directory.h>
#include <base/path.h>
#include <cstdio>
#include <cstring>

// Run from another folder the program finds nothing to show, so it says where it looked
static bool checkDataFolder(const char* folder) {
	base::Directory here(".");
	for(const base::Directory::Entry& entry : here) {
		if(entry.directory && strcmp(entry.name, folder) == 0) return true;
	}
	char path[2048];
	base::absolutePath(folder, path, sizeof(path));
	base::print("Error: No game data found: there is no folder %s\n", base::Name(path));
	printf("Start the game from the folder that holds data/\n");
	return false;
}

// F1 and F2 show and hide the help window and the data panel, unless a text box or the console has the keys
class PanelKeys : public base::GameStateComponent {
	public:
	explicit PanelKeys(gui::Root* root) : GameStateComponent(-10, 0, 1), m_root(root) {}
	void draw() override {}
	void update() override {
		if(isInputConsumed(base::INPUT_KEYBOARD)) return;
		base::Input* input = base::Game::getInput();
		if(input->isKeyPressed(base::KEY_F1)) toggle("help");
		if(input->isKeyPressed(base::KEY_F2)) toggle("data");
	}

	private:
	void toggle(const char* name) {
		if(gui::Widget* w = m_root->getWidget<gui::Widget>(name)) {
			w->setVisible(!w->isVisible());
			if(w->isVisible()) w->raise();
		}
	}
	gui::Root* m_root;
};

int main() {
	setvbuf(stdout, nullptr, _IOLBF, 0);
	base::Game* game = base::Game::create(948, 533, 32, false, 60, 0);
	// Without its window the game cannot be played: the reason is printed, and the program ends
	if(!base::Game::getWindow()->isCreated()) {
		delete game;
		return 1;
	}
	base::Game::getWindow()->setTitle("Sail");
	base::Model::registerExtension("layout", LayoutExtension::create);
	// The game reads its actions by id: four directions with two keys each, then space, M and I
	base::Input* input = base::Game::getInput();
	input->bindKey(0, base::KEY_W, base::KEY_UP);
	input->bindKey(1, base::KEY_S, base::KEY_DOWN);
	input->bindKey(2, base::KEY_A, base::KEY_LEFT);
	input->bindKey(3, base::KEY_D, base::KEY_RIGHT);
	input->bindKey(4, base::KEY_SPACE);
	input->bindKey(5, base::KEY_M);
	input->bindKey(6, base::KEY_I);
	input->bindMouseButton(7, 2);	// right button (bit 2) turns the free camera
	particle::registerTypes();
	World::setEffectFactory(Particles::create);
	// Placing an effect node starts its burst there
	World::setEffectBurst([](Particles* effect, const vec3& position, const Quaternion& orientation, const vec3& velocity) {
		effect->setTransform(position, orientation, velocity);
	});
	gui::Root::registerWidget<MapIsland>();

	// The console comes first so that it also shows what loading prints.
	// The game data that the console's expressions see
	script::Variable data;
	data.makeObject();
	gui::Font* consoleFont = new gui::Font("DejaVu Sans Mono", 16);
	base::ConsoleComponent* console = new base::ConsoleComponent(data, consoleFont);
	bool found = checkDataFolder("data");

	gui::Root* root = new gui::Root(base::Game::getSize());
	// The hub lives as long as the process
	base::Resources* resources = new base::Resources();
	resources->addPath("data");
	resources->shaders.addPath("data/shaders");
	resources->loadResourceFile("data/compositor.xml");
	root->load(Demo::GUI_FILE, nullptr, gui::Root::LOAD_ALL);
	// F1 shows the help window, whose text box names the ship; F2 the data folder
	gui::Window* help = root->getWidget<gui::Window>("help");
	if(gui::Button* ok = root->getWidget<gui::Button>("helpok")) ok->eventPressed.bind([help](gui::Button*) { if(help) help->setVisible(false); });
	if(gui::Textbox* name = root->getWidget<gui::Textbox>("shipname")) {
		// The game being played names its ship and heads the window with her name, as her papers would be.
		// Named, the box lets go of the keyboard, which would go on typing W into it rather than sailing
		name->eventEnter.bind([game, help](gui::Textbox* box) {
			if(Demo* playing = dynamic_cast<Demo*>(game->getStateManager()->getCurrent())) playing->nameShip(box->getText());
			if(help) help->setFocus();
			else if(box->getRoot()) box->getRoot()->getRootWidget()->setFocus();
		});
	}
	DataPanel dataPanel(root, "data");

	if(!resources->graphs.getExisting("Main")) printf("Error: No compositor graph \"Main\" in data/compositor.xml; the scene is drawn plainly\n");
	Demo* demo = new Demo(data, root);
	// Said again after what building the game without its data printed, so the console ends with it
	if(!found) checkDataFolder("data");
	// Without the GUI's screens the console shows why; without a font it cannot, and the program ends
	// on the reason it has printed
	if(demo->lacksScreens() && consoleFont->getLineHeight(16) <= 0) {
		demo->begin();
		printf("Error: the console has no font to show this in; the program ends\n");
		delete console;
		delete demo;
		delete game;
		delete consoleFont;
		return 1;
	}
	demo->addComponent(new base::GUIComponent(root, base::Game::getHeight()));
	demo->addComponent(console);
	// F12 opens the editor over whatever the game shows; its particle editor restarts the game's
	// running effects after changes
	editor::ParticleEditorComponent::setDefaultManager(&Particles::getManager());
	editor::SceneEditor* sceneEditor = new editor::SceneEditor();
	demo->addComponent(sceneEditor);
	// "edit <file>" opens a file of the data folder in the editor, as the asset browser would
	Delegate<void(const char*)> edit;
	edit.bind([sceneEditor, console](const char* name) {
		// Typing stops at the console's line length: a line that reached it may have lost the name's end
		const int most = Console::INPUT_LENGTH - 1;
		sceneEditor->editFile(name, (int)strlen(console->getConsole()->getInput()) >= most ? most : 0);
	});
	console->getConsole()->addFunction("edit", "Open a file in the editor", edit);
	// Debug lines and the spawner's reports in the console are off until "debug" asks for them; made
	// after the game, whose scene brought the debug-geometry service
	DebugSwitch debugSwitch(console->getConsole());
	Delegate<void(const char*)> debug;
	debug.bind([&debugSwitch](const char* text) { debugSwitch.command(text); });
	console->getConsole()->addFunction("debug", "Show or hide debug lines and reports: debug [on|off]", debug);
	demo->addComponent(new PanelKeys(root));
	game->setState(demo);
	game->run();
	// Ended by a signal, with the edits saved for recovery: it ends as that signal ends a program
	base::Game::endBySignal();
	delete game;
	delete consoleFont;
	return 0;
}
