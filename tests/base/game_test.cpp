#include "printed.h"
#include "fakes.h"
#include "platform/platform.h"
#include <base/game.h>
#include <base/gamestate.h>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <vector>

namespace {

// Component whose update runs a test-supplied action, recording game time and frame time of each step
struct Probe : base::GameStateComponent {
	std::function<void(Probe&)> onUpdate;
	std::vector<float> times, frameTimes;
	int draws = 0;
	Probe() : GameStateComponent(0, 0, 0) {}
	void update() override {
		times.push_back(base::Game::getTime());
		frameTimes.push_back(base::Game::getFrameTime());
		if(onUpdate) onUpdate(*this);
	}
	void draw() override { ++draws; }
};

class GameLoop : public ::testing::Test {
	protected:
	void SetUp() override {
		window = new FakeWindow();
		game = new base::Game(window, &clock);
		game->setFPS(60);
		state = new base::GameState(true); // kept alive so the probe can be read after run

		probe = new Probe();
		state->addComponent(probe);
		game->setState(state);
	}
	void TearDown() override {
		delete state;
		delete game;
		base::Game::cleanup();
	}
	FakeClock clock;
	FakeWindow* window;
	base::Game* game;
	base::GameState* state;
	Probe* probe;
};

}

TEST_F(GameLoop, RunWithoutStateReturnsAtOnce) {
	game->getStateManager()->clearNext();
	int swaps = window->swaps;
	game->run();
	EXPECT_EQ(window->swaps, swaps);
	EXPECT_EQ(window->pumps, 0u);
	EXPECT_TRUE(probe->times.empty());
}

TEST_F(GameLoop, IdleStepsAdvanceGameTimeByExactSteps) {
	probe->onUpdate = [](Probe& p) { if(p.times.size() == 30) base::Game::quit(); };
	game->run();
	ASSERT_EQ(probe->times.size(), 30u);
	for(size_t i = 0; i < probe->times.size(); ++i) {
		EXPECT_NEAR(probe->times[i], (i + 1) / 60.0f, 1e-5);
		EXPECT_FLOAT_EQ(probe->frameTimes[i], 1 / 60.0f);
	}
	// Never busy-waits: it slept ~16 times per step
	EXPECT_GE(clock.sleeps, 29 * 15);
}

TEST_F(GameLoop, LongFrameRunsAtMostSixStepsAndReportsItsLength) {
	int steps = 0;
	probe->onUpdate = [&](Probe& p) {
		if(++steps == 1) clock.advanceSeconds(0.2); // first step's work takes 200 ms
		if(p.times.size() == 7) base::Game::quit();
	};
	game->run();
	ASSERT_EQ(probe->times.size(), 7u);
	EXPECT_FLOAT_EQ(probe->frameTimes[0], 1 / 60.0f); // the first frame sees exactly one step
	for(int i = 1; i < 7; ++i) {
		EXPECT_NEAR(probe->times[i], (i + 1) / 60.0f, 1e-5);
		EXPECT_NEAR(probe->frameTimes[i], 0.2f, 1e-5);
	}
	// The six catch-up steps ran in one pass: two frames drawn for seven steps
	EXPECT_EQ(probe->draws, 2);
	unsigned frame, idle, update, draw;
	base::Game::getFrameTimes(frame, idle, update, draw);
	EXPECT_EQ(game->getStepTicks(), 10000000u / 60);
}

TEST_F(GameLoop, CloseDuringStepLeavesStateAndEndsAfterThatFrame) {
	struct Watch : base::GameStateComponent {
		int* left;
		Watch(int* l) : GameStateComponent(10, 0, 0), left(l) {}
		void update() override {}
		void draw() override {}
		void leave() override { ++*left; }
	};
	int left = 0;
	state->addComponent(new Watch(&left));
	window->pumpResults = { 0, 0, 256 };
	game->run();
	// Third step: the pump saw the quit and the manager left the state instead of updating it
	EXPECT_EQ(left, 1);
	EXPECT_EQ(window->pumps, 3u);
	EXPECT_EQ(probe->times.size(), 2u);
	EXPECT_EQ(game->getStateManager()->getCurrent(), nullptr);
}

// A component may put a close request off (to ask about unsaved work first): the loop goes on, and
// the next request, agreed to, ends it
TEST_F(GameLoop, CloseRequestPutOffByAComponentWaits) {
	struct Asker : base::GameStateComponent {
		int asked = 0;
		Asker() : GameStateComponent(10, 0, 0) {}
		void update() override {}
		void draw() override {}
		bool quitRequested() override { return ++asked > 1; }
	};
	Asker* asker = new Asker();
	state->addComponent(asker);
	window->pumpResults = { 0, 256, 0, 256 };
	game->run();
	EXPECT_EQ(asker->asked, 2);
	EXPECT_EQ(window->pumps, 4u);
	// Steps 1 to 3 ran; the fourth left the state
	EXPECT_EQ(probe->times.size(), 3u);
	EXPECT_EQ(game->getStateManager()->getCurrent(), nullptr);
}

TEST_F(GameLoop, VariableStepUsesMeasuredTime) {
	game->setFPS(0);
	probe->onUpdate = [&](Probe& p) {
		clock.advanceSeconds(0.05);
		if(p.times.size() == 3) base::Game::quit();
	};
	game->run();
	ASSERT_EQ(probe->times.size(), 3u);
	EXPECT_FLOAT_EQ(probe->frameTimes[0], 0.0f);
	EXPECT_NEAR(probe->frameTimes[1], 0.05f, 1e-6);
	EXPECT_NEAR(probe->times[2], 0.10f, 1e-6);
	EXPECT_EQ(clock.sleeps, 0);
}

// An end signal is acted on at the next step: the components save what they hold for recovery and
// the state is left without asking anyone, also when the close button was pressed in that step
TEST_F(GameLoop, EndSignalSavesForRecoveryAndEndsWithoutAsking) {
	struct Keeper : base::GameStateComponent {
		int asked = 0, saved = 0, left = 0;
		Keeper() : GameStateComponent(10, 0, 0) {}
		void update() override {}
		void draw() override {}
		bool quitRequested() override { ++asked; return false; }
		void saveForRecovery() override { ++saved; }
		void leave() override { ++left; }
	};
	for(int sig: { SIGTERM, SIGINT, SIGHUP }) {
		SCOPED_TRACE(sig);
		Keeper* keeper = new Keeper();
		state->addComponent(keeper);
		game->setState(state);
		window->pumps = 0;
		window->pumpResults = { 0, 0, 256 };
		probe->times.clear();
		probe->onUpdate = [sig](Probe& p) { if(p.times.size() == 2) raise(sig); };
		// What handled the signal before (the default, or a library's own, such as the video layer's)
		struct sigaction before;
		sigaction(sig, nullptr, &before);
		captureOutput();
		game->run();
		std::string out = capturedOutput();
		// Ending by it, the program keeps them until it ends
		struct sigaction kept;
		sigaction(sig, nullptr, &kept);
		EXPECT_NE(kept.sa_handler, before.sa_handler) << "the handler was given back before the end";
		EXPECT_GT(base::platform::watchdogDueInMs(), 0) << "the watchdog was let go before the end";
		const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
		EXPECT_EQ(out, std::string("Ending on ") + name + "\n");
		EXPECT_EQ(base::Game::getEndSignal(), sig);
		EXPECT_EQ(keeper->saved, 1);
		EXPECT_EQ(keeper->asked, 0);
		EXPECT_EQ(keeper->left, 1);
		EXPECT_EQ(probe->times.size(), 2u);
		EXPECT_EQ(game->getStateManager()->getCurrent(), nullptr);
		// The signal's own handling is given back to a test that goes on
		base::platform::goOnAfterEndSignal();
		struct sigaction now;
		sigaction(sig, nullptr, &now);
		EXPECT_EQ(now.sa_handler, before.sa_handler);
		state->removeComponent(keeper);	// deletes it
	}
}

TEST(GameCreate, SecondCreateReturnsFirstWithNewRate) {
	FakeClock clock;
	base::Game* first = new base::Game(new FakeWindow(), &clock);
	captureOutput();
	base::Game* again = base::Game::create(100, 100, 32, false, 30, 0);
	EXPECT_EQ(capturedOutput(), "Warning: A game instance already exists.\n");
	EXPECT_EQ(again, first);
	captureOutput();
	base::Game second(new FakeWindow(), &clock);
	EXPECT_EQ(capturedOutput(), "Warning: Cant have more than one Game instance\n");
	EXPECT_EQ(second.getStateManager(), nullptr);
	EXPECT_EQ(base::Game::getInstance(), first);
	delete first;
	EXPECT_EQ(base::Game::getInstance(), nullptr);
	base::Game::cleanup();
}

TEST(GameCreate, TickStatisticsDoNotWrapOverLongRuns) {
	// Tick differences are 32-bit: at the counter frequency a whole minute must still fit
	EXPECT_LT(base::Clock::system()->frequency() * 60, int64_t(1) << 32);
	EXPECT_GE(base::Clock::system()->frequency(), 1000000);
}
