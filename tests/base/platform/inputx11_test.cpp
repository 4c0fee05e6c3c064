// Keys and pointer from a real X server reach the input object; run on a private one by tests/e2e/typedkey.sh.
#include <base/game.h>
#include <base/input.h>
#include <base/window.h>
#include "platform/sdlwindow.h"
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstdlib>
#include <functional>

using namespace base;

namespace {

class InputX11 : public ::testing::Test {
	protected:
	void SetUp() override {
		if(!getenv("SAIL_X11_E2E")) GTEST_SKIP() << "needs an X server: tests/e2e/typedkey.sh runs it";
		game = new Game(new SDLWindow(200, 150, false, 32, 24, 0));
		window = Game::getWindow();
		ASSERT_TRUE(window->isCreated());
		window->setTitle("InputProbe");
		input = Game::getInput();
		steps([] { return false; }, 20);
		ASSERT_EQ(system("xdotool search --sync --onlyvisible --name '^InputProbe$' windowfocus --sync mousemove --window %1 5 5"), 0);
	}
	void TearDown() override {
		delete game;
		Game::cleanup();
	}
	/// Runs steps as the main loop does until the check holds; false when it never did
	bool steps(const std::function<bool()>& check, int count = 300) {
		for(int i = 0; i < count; ++i) {
			input->update();
			window->processEvents(input);
			if(check()) return true;
			SDL_Delay(10);
		}
		return false;
	}
	static int xdotool(const char* args) {
		char command[256];
		snprintf(command, sizeof(command), "xdotool %s", args);
		return system(command);
	}

	Game* game = nullptr;
	Window* window = nullptr;
	Input* input = nullptr;
};

}

TEST_F(InputX11, TypedKeyReachesAnAction) {
	int jump = input->getAction("jump");
	input->bindKey(jump, KEY_J);
	ASSERT_EQ(xdotool("key j"), 0);
	// Down and up may arrive in one step
	bool pressed = false, released = false;
	steps([&] {
		pressed |= input->isActionPressed(jump);
		released |= pressed && input->isActionReleased(jump);
		return released;
	});
	EXPECT_TRUE(pressed);
	EXPECT_TRUE(released);
	EXPECT_FALSE(input->isActionDown(jump));

	ASSERT_EQ(xdotool("keydown Alt_L"), 0);
	EXPECT_TRUE(steps([&] { return (input->getModifiers() & MOD_ALT) != 0; }));
	ASSERT_EQ(xdotool("keyup Alt_L"), 0);
	EXPECT_TRUE(steps([&] { return input->getModifiers() == 0; }));
}

TEST_F(InputX11, PointerIsCurrentBeforeThePump) {
	ASSERT_EQ(xdotool("mousemove --sync --window $(xdotool getwindowfocus) 30 40"), 0);
	SDL_Delay(100);
	// No pump in between: the position must come from the pointer itself
	input->update();
	EXPECT_EQ(input->getMouse()->getPosition(), Point(30, window->getHeight() - 40));
}
