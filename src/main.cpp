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
#include <base/guicomponent.h>
#include "datapanel.h"
#include <base/script/variable.h>
#include <cstdio>

// Until the game's own states exist the program shows the data set: a crate to circle around
class PreviewComponent : public base::SceneComponent {
	public:
	PreviewComponent(base::Scene* scene, base::OrbitCamera* camera, base::CompositorGraph* graph)
	    : SceneComponent(scene, camera, graph), m_camera(camera) {}
	void update() override {
		m_camera->update();
		SceneComponent::update();
	}

	private:
	base::OrbitCamera* m_camera;
};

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

	// The game data that the console's expressions see
	script::Variable data;
	data.makeObject();
	gui::Font* consoleFont = new gui::Font("DejaVu Sans Mono", 16);

	// The GUI drawn over the scene, from the game's GUI file; its help window closes with its button
	gui::Root* root = new gui::Root(base::Game::getSize());
	root->load("data/gui.xml", nullptr, gui::Root::LOAD_ALL);
	gui::Widget* help = root->getWidget<gui::Widget>("help");
	if(gui::Button* ok = root->getWidget<gui::Button>("helpok")) ok->eventPressed.bind([help](gui::Button*) { if(help) help->setVisible(false); });
	// Beside it, the data folder as a tree and a list of files
	DataPanel dataPanel(root, "data");

	base::GameState* state = new base::GameState();
	state->addComponent(new PreviewComponent(scene, camera, resources->graphs.getExisting("Main")));
	state->addComponent(new base::GUIComponent(root, base::Game::getHeight()));
	state->addComponent(new base::ConsoleComponent(data, consoleFont));
	game->setState(state);
	game->run();
	delete game;
	delete consoleFont;
	scene->getRoot()->deleteDrawables(true);
	delete scene;
	delete camera;
	return 0;
}
