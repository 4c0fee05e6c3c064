#include <base/game.h>
#include <base/gamestate.h>
#include <base/window.h>
#include <base/opengl.h>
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
	base::GameState* state = new base::GameState();
	state->addComponent(new ClearComponent());
	game->setState(state);
	game->run();
	delete game;
	return 0;
}
