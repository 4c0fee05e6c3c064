#include <base/game.h>
#include <base/gamestate.h>
#include <base/input.h>
#include <base/window.h>
#include <base/resources.h>
#include <base/resourceloaders.h>
#include <base/model.h>
#include <base/layoutextension.h>
#include <base/cameracontrol.h>
#include <base/compositorgraph.h>
#include <base/drawablemesh.h>
#include <base/scene.h>
#include <base/scenecomponent.h>
#include <base/scenenode.h>
#include <base/consolecomponent.h>
#include <base/console.h>
#include <base/gui/font.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/window.h>
#include <base/gui/textbox.h>
#include <base/guicomponent.h>
#include "datapanel.h"
#include <base/script/variable.h>
#include <base/particle/definition.h>
#include <base/particle/manager.h>
#include "particles.h"
#include "world.h"
#include <base/directory.h>
#include <base/path.h>
#include <cstdio>
#include <cstring>
#include <vector>

// Until the game's own states exist the program shows the data set: a crate to circle around,
// on which keys 1 to 4 play the effects
class PreviewComponent : public base::SceneComponent {
	public:
	PreviewComponent(base::Scene* scene, base::OrbitCamera* camera, base::CompositorGraph* graph)
	    : SceneComponent(scene, camera, graph), m_camera(camera) {
		for(const char* effect : { "cannon.pt", "splash.pt", "earth.pt", "hit.pt" }) m_effects.push_back(Particles::create(effect, scene->getRoot()));
	}
	void update() override {
		// What an earlier component (the open console) has claimed does not steer the camera
		unsigned flags = base::CameraBase::ALL;
		if(isInputConsumed(base::INPUT_KEYBOARD)) flags &= ~base::CameraBase::MOVE;
		if(isInputConsumed(base::INPUT_MOUSE)) flags &= ~base::CameraBase::ROTATE;
		if(isInputConsumed(base::INPUT_WHEEL)) flags &= ~base::CameraBase::ZOOM;
		m_camera->update(flags);
		if(!isInputConsumed(base::INPUT_KEYBOARD)) {
			base::Input* input = base::Game::getInput();
			for(size_t i = 0; i < m_effects.size(); ++i) {
				if(input->isKeyPressed(base::KEY_1 + (int)i)) m_effects[i]->setTransform(vec3(0, 1, 0), Quaternion(), vec3());
			}
		}
		Particles::getManager().update(1 / 60.f, m_camera->getTransform().m);
		SceneComponent::update();
	}

	private:
	base::OrbitCamera* m_camera;
	std::vector<Particles*> m_effects;	// nodes of the scene
};

// Run from another folder the program finds nothing to show, so it says where it looked
static void checkDataFolder(const char* folder) {
	base::Directory here(".");
	for(const base::Directory::Entry& entry : here) {
		if(entry.directory && strcmp(entry.name, folder) == 0) return;
	}
	char path[2048];
	base::absolutePath(folder, path, sizeof(path));
	printf("Error: No game data found: there is no folder %s\n", path);
	printf("Start the game from the folder that holds data/\n");
}

int main() {
	setvbuf(stdout, nullptr, _IOLBF, 0);
	base::Game* game = base::Game::create(948, 533, 32, false, 60, 0);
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
	input->bindMouseButton(7, 2);	// right button (bit 2) turns the view
	particle::registerTypes();
	World::setEffectFactory(Particles::create);

	// The console comes first so that it also shows what loading prints.
	// The game data that the console's expressions see
	script::Variable data;
	data.makeObject();
	gui::Font* consoleFont = new gui::Font("DejaVu Sans Mono", 16);
	base::ConsoleComponent* console = new base::ConsoleComponent(data, consoleFont);
	checkDataFolder("data");

	// The hub lives as long as the process
	base::Resources* resources = new base::Resources();
	resources->addPath("data");
	resources->shaders.addPath("data/shaders");
	resources->loadResourceFile("data/compositor.xml");

	base::Scene* scene = new base::Scene();
	if(base::Model* crate = resources->models.get("models/crate.qmf")) {
		base::SceneNode* node = scene->createNode("crate");
		for(int i = 0; i < crate->getMeshCount(); ++i) {
			base::Material* material = base::ModelLoader::findMaterial(resources, "models/crate.qmf", crate->getMaterialName(i));
			node->attach(new base::DrawableMesh(crate->getMesh(i), material));
		}
	}
	base::OrbitCamera* camera = new base::OrbitCamera(50, 0, 0.1f, 500);
	camera->setActions(0, 1, 2, 3, -1, -1, 7);
	camera->setTarget(vec3(0, 0.5f, 0));
	camera->setDistanceLimits(1.5f, 40);
	camera->setOrbit(0.7f, 0.5f, 3.5f);

	// The GUI drawn over the scene, from the game's GUI file; its help window closes with its button
	// and takes the ship's name typed into its text box as its caption
	gui::Root* root = new gui::Root(base::Game::getSize());
	root->load("data/gui.xml", nullptr, gui::Root::LOAD_ALL);
	gui::Window* help = root->getWidget<gui::Window>("help");
	if(gui::Button* ok = root->getWidget<gui::Button>("helpok")) ok->eventPressed.bind([help](gui::Button*) { if(help) help->setVisible(false); });
	if(gui::Textbox* name = root->getWidget<gui::Textbox>("shipname")) {
		name->eventEnter.bind([help](gui::Textbox* box) { if(help) help->setCaption(box->getText()[0] ? box->getText() : "Sail"); });
	}
	// Beside it, the data folder as a tree and a list of files
	DataPanel dataPanel(root, "data");

	base::GameState* state = new base::GameState();
	base::CompositorGraph* graph = resources->graphs.getExisting("Main");
	if(!graph) printf("Error: No compositor graph \"Main\" in data/compositor.xml; the scene is drawn plainly\n");
	state->addComponent(new PreviewComponent(scene, camera, graph));
	state->addComponent(new base::GUIComponent(root, base::Game::getHeight()));
	state->addComponent(console);
	game->setState(state);
	game->run();
	delete game;
	delete consoleFont;
	scene->getRoot()->deleteDrawables(true);
	delete scene;
	delete camera;
	return 0;
}
