#include <base/game.h>
#include <base/gamestate.h>
#include <base/input.h>
#include <base/window.h>
#include <base/opengl.h>
#include <base/resources.h>
#include <base/model.h>
#include <base/layoutextension.h>
#include <cstdio>

// Placeholder behaviour until the game's own state exists: clears the screen every frame
class ClearComponent : public base::GameStateComponent {
	public:
	ClearComponent() : GameStateComponent(0, 0, 0) {}
	void update() override {}
	void draw() override {
		glClearColor(0, 0, 0.1f, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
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
	// The hub lives as long as the process
	base::Resources* resources = new base::Resources();
	resources->addPath("data");
	resources->loadResourceFile("data/compositor.xml");
	base::GameState* state = new base::GameState();
	state->addComponent(new ClearComponent());
	game->setState(state);
	game->run();
	delete game;
	return 0;
}
