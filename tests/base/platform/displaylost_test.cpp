#include "base/fakes.h"
#include "inchild.h"
#include <base/game.h>
#include <base/gamestate.h>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
// Last: its macros (None, Bool) would meet the names of what comes before
#include <X11/Xlib.h>

namespace {

// The handler the game installed for a lost display, called as Xlib calls it
void loseDisplay() {
	XIOErrorHandler installed = XSetIOErrorHandler(nullptr);
	XSetIOErrorHandler(installed);
	installed(nullptr);
}

// Says when it is asked to save for recovery, then does what the case wants; the display may be lost
// as its state is left (closing its windows, say)
struct Saver : base::GameStateComponent {
	std::function<void()> then;
	bool loseOnLeave = false;
	Saver() : GameStateComponent(0, 0, 0) {}
	void update() override {}
	void draw() override {}
	void saveForRecovery() override {
		printf("saved\n");
		fflush(stdout);
		if(then) then();
	}
	void leave() override {
		if(loseOnLeave) loseDisplay();
	}
};

// Without GL; the display is lost as it is made or as it is closed
struct LosingWindow : FakeWindow {
	bool onCreate = false, onDestroy = false;
	bool create() override {
		if(onCreate) loseDisplay();
		return false;
	}
	~LosingWindow() override {
		if(onDestroy) loseDisplay();
	}
};

const std::string LOST = "Error: The connection to the display  is lost; the program ends\n";

}

// The handler a game installs for a lost display saves what the components hold, once, and only
// while a game with its states is there: not a second time when a save is under way or done (the
// signal's), and not while the game is made or after it is gone (the exit handler closing its window
// over the dead connection). It ends the program at once with 1 each time.
TEST(DisplayLost, SavesOnceAndOnlyWhileAGameIsThere) {
	struct Case {
		const char* name;
		std::function<void(LosingWindow*, Saver*)> act;
		std::string out;
	} cases[] = {
		{ "while playing", [](LosingWindow*, Saver*) { loseDisplay(); }, LOST + "saved\n" },
		{ "again while saving", [](LosingWindow*, Saver* saver) {
			saver->then = loseDisplay;
			loseDisplay();
		}, LOST + "saved\n" },
		{ "after a signal's save, as the state is left", [](LosingWindow*, Saver* saver) {
			saver->loseOnLeave = true;
			base::Game::getInstance()->setFPS(60);
			// The signal comes in the first step; the loop saves in the next and leaves the state
			struct Raiser : base::GameStateComponent {
				Raiser() : GameStateComponent(1, 0, 0) {}
				void update() override { raise(SIGTERM); }
				void draw() override {}
			};
			base::Game::getInstance()->getStateManager()->getCurrent()->addComponent(new Raiser());
			base::Game::getInstance()->run();
			printf("the loop ended\n");
		}, "Ending on SIGTERM\nsaved\n" + LOST },
		{ "while the window is made", [](LosingWindow*, Saver*) {
			delete base::Game::getInstance();
			base::Game::cleanup();
			LosingWindow* window = new LosingWindow();
			window->onCreate = true;
			FakeClock clock;
			new base::Game(window, &clock);
		}, LOST },
		{ "as the window is closed at exit", [](LosingWindow* window, Saver*) {
			window->onDestroy = true;
			delete base::Game::getInstance();
			base::Game::cleanup();
		}, LOST },
	};
	for(const Case& c: cases) {
		SCOPED_TRACE(c.name);
		std::string out;
		int status = inChild([&c] {
			// Crash reports are seen with the rest
			dup2(STDOUT_FILENO, STDERR_FILENO);
			signal(SIGTERM, SIG_DFL);
			FakeClock clock;
			LosingWindow* window = new LosingWindow();
			new base::Game(window, &clock);
			base::GameState* state = new base::GameState(true);
			Saver* saver = new Saver();
			state->addComponent(saver);
			base::Game::getInstance()->setState(state);
			base::Game::getInstance()->getStateManager()->update();
			c.act(window, saver);
			printf("the display was never lost\n");
			fflush(stdout);
			_exit(0);
		}, out);
		EXPECT_EQ(out, c.out);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << described(status);
	}
}
