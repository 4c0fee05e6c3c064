/*
 * Pushes made-up SDL events into the queue and checks what the window's processEvents passes on to
 * Input, to the game state's components and to its caller. A step is input->update(), which ends
 * the last step's presses, then pump(), which takes events from the queue and returns 0, or 256
 * for a request to quit. Sizes and focus changes are read back from the Recorder's log. The last
 * tests leave the queue alone and check that the OpenGL context outlives changes of window
 * settings and another window's failed creation.
 */
#include "printed.h"
#include "glfixture.h"
#include <base/gamestate.h>
#include <base/input.h>
#include <base/framebuffer.h>
#include <SDL.h>
#include <string>

namespace {

// Writes each resize and focus call into one string, so that a single comparison checks the calls,
// their values and their order, and an empty log proves that none came.
struct Recorder : base::GameStateComponent {
	std::string log;
	Recorder() : GameStateComponent(0, 0, 0) {}
	void update() override {}
	void draw() override {}
	void resize(const Point& s) override { log += "resize " + std::to_string(s.x) + "x" + std::to_string(s.y) + ";"; }
	void focus(bool gained) override { log += gained ? "focus;" : "blur;"; }
};

class Pump : public GLTest {
	protected:
	void SetUp() override {
		GLTest::SetUp();
		// Making the window can leave events of its own, such as focus or size. They are first
		// brought into SDL's queue and then flushed, or they would show up in the log and in the
		// first pump.
		SDL_PumpEvents();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		window = base::Game::getWindow();
		input = base::Game::getInput();
		state = new base::GameState(true);
		recorder = new Recorder();
		state->addComponent(recorder);
		game->setState(state);
		// The state is set through the manager, and this update lets it take over before a test
		// pumps, so that the recorder is there to be told of events.
		game->getStateManager()->update();
	}
	void TearDown() override {
		delete state;
		GLTest::TearDown();
	}
	void key(SDL_Scancode code, bool down) {
		SDL_Event e {};
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		// Only the window and the scan code are filled in: no key symbol and no text event is
		// sent, so the characters tests expect must come from the scan code and the shift state.
		e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
		e.key.keysym.scancode = code;
		SDL_PushEvent(&e);
	}
	// For a size change a and b are the width and height. The window ID stays 0, unlike in key(),
	// so these tests also need processEvents to take events that name no window.
	void windowEvent(Uint8 event, int a = 0, int b = 0) {
		SDL_Event e {};
		e.type = SDL_WINDOWEVENT;
		e.window.event = event;
		e.window.data1 = a;
		e.window.data2 = b;
		SDL_PushEvent(&e);
	}
	int pump() { return window->processEvents(input); }

	base::Window* window;
	base::Input* input;
	base::GameState* state;
	Recorder* recorder;
};

}

TEST_F(Pump, KeysArriveAsSetOneScanCodes) {
	struct Case { SDL_Scancode sdl; int key; };
	const Case cases[] = {
		{ SDL_SCANCODE_A, base::KEY_A }, { SDL_SCANCODE_0, base::KEY_0 }, { SDL_SCANCODE_F12, base::KEY_F12 },
		{ SDL_SCANCODE_RCTRL, base::KEY_RCONTROL }, { SDL_SCANCODE_LEFT, base::KEY_LEFT }, { SDL_SCANCODE_UP, base::KEY_UP },
		{ SDL_SCANCODE_KP_ENTER, base::KEY_ENTER }, { SDL_SCANCODE_RETURN, base::KEY_RETURN },
		{ SDL_SCANCODE_KP_4, base::KEY_NUMPAD_4 }, { SDL_SCANCODE_KP_PERIOD, base::KEY_DECIMAL },
		{ SDL_SCANCODE_DELETE, base::KEY_DEL }, { SDL_SCANCODE_KP_DIVIDE, base::KEY_DIVIDE },
	};
	for(const Case& c : cases) {
		input->update();
		key(c.sdl, true);
		EXPECT_EQ(pump(), 0);
		EXPECT_EQ(input->getLastKey(), c.key) << SDL_GetScancodeName(c.sdl);
		EXPECT_TRUE(input->isKeyDown(c.key));
		// Let go in a later step: one let go in the step it went down is held to the step's end
		input->update();
		key(c.sdl, false);
		pump();
		EXPECT_FALSE(input->isKeyDown(c.key));
	}
	// Shift changes the character plane
	input->update();
	key(SDL_SCANCODE_LSHIFT, true);
	key(SDL_SCANCODE_2, true);
	pump();
	// The 2 key gives a double quote with shift, as on a British layout. It is then pressed again
	// without a release between, and still has to give a new character.
	EXPECT_EQ(input->getLastChar(), '"');
	key(SDL_SCANCODE_LSHIFT, false);
	key(SDL_SCANCODE_2, true);
	pump();
	EXPECT_EQ(input->getLastChar(), '2');
}

// Typing faster than a slow step takes: presses past what one step holds wait for the next steps
TEST_F(Pump, KeysBeyondAStepsQueueWaitForTheNextStep) {
	// At most KEY_QUEUE_SIZE presses fit a step, so this many need three: two full ones and one
	// for the last 10. The fourth step's update lets go of keys pressed and released within the
	// third, without which the last check would find them down.
	const int count = base::Input::KEY_QUEUE_SIZE * 2 + 10;
	const SDL_Scancode letters[3] = { SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C };
	for(int i = 0; i < count; ++i) {
		key(letters[i % 3], true);
		key(letters[i % 3], false);
	}
	std::string typed;
	for(int step = 0; step < 4; ++step) {
		input->update();
		pump();
		EXPECT_LE(input->getKeyPressCount(), base::Input::KEY_QUEUE_SIZE);
		for(int i = 0; i < input->getKeyPressCount(); ++i) typed += input->getKeyPresses()[i].character;
	}
	std::string expected;
	// The letters go round in a fixed order, so a press that is lost, doubled or out of turn shows
	// in the text, not only in its length.
	for(int i = 0; i < count; ++i) expected += "abc"[i % 3];
	EXPECT_EQ(typed, expected);
	EXPECT_FALSE(input->isKeyDown(base::KEY_A) || input->isKeyDown(base::KEY_B) || input->isKeyDown(base::KEY_C));
}

TEST_F(Pump, MouseButtonsAndWheel) {
	input->update();
	const Uint8 buttons[] = { SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT };
	for(Uint8 b : buttons) {
		SDL_Event e {};
		e.type = SDL_MOUSEBUTTONDOWN;
		e.button.button = b;
		SDL_PushEvent(&e);
	}
	SDL_Event wheel {};
	wheel.type = SDL_MOUSEWHEEL;
	wheel.wheel.y = 1;
	wheel.wheel.preciseY = 1.f;
	// SDL_PushEvent copies the event, so the same variable can be changed and pushed again.
	SDL_PushEvent(&wheel);
	wheel.wheel.y = -2;
	wheel.wheel.preciseY = -2.f;
	SDL_PushEvent(&wheel);
	pump();
	// One bit for each button: 1 + 2 + 4 = 7. Wheel turns within a step add up: 1 - 2 = -1. The
	// next update clears pressed and wheel, while button stays 7 because nothing was released.
	EXPECT_EQ(input->getMouse()->button, 7);
	EXPECT_EQ(input->getMouse()->pressed, 7);
	EXPECT_FLOAT_EQ(input->getMouse()->wheel, -1.f);
	input->update();
	EXPECT_EQ(input->getMouse()->pressed, 0);
	EXPECT_FLOAT_EQ(input->getMouse()->wheel, 0.f);
	EXPECT_EQ(input->getMouse()->button, 7);
}

TEST_F(Pump, SizeAndFocusReachComponentsInQueueOrder) {
	windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
	windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
	windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0); // minimised: not a size
	windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
	pump();
	EXPECT_EQ(recorder->log, "blur;resize 640x480;focus;");
	EXPECT_EQ(base::Game::getSize(), Point(640, 480));
	EXPECT_EQ(base::FrameBuffer::getScreenSize(), Point(640, 480));
	EXPECT_TRUE(window->hasFocus());
}

TEST_F(Pump, CloseRequestReturnsQuitAndKeepsWindowAndLaterEvents) {
	windowEvent(SDL_WINDOWEVENT_CLOSE);
	windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 240);
	// The pump stops at the close request and leaves the size change in the queue, so the caller
	// can act on the request first. The log is empty until the next pump.
	EXPECT_EQ(pump(), 256);
	EXPECT_TRUE(window->isCreated());
	EXPECT_EQ(recorder->log, "");
	EXPECT_EQ(pump(), 0);
	EXPECT_EQ(recorder->log, "resize 320x240;");
}

// SDL queues SDL_QUIT right after the close of its last window: the pair is one request, so that a
// question shown for it is not asked again (or passed over) at the next step. Two presses are two,
// and an SDL_QUIT alone is one.
TEST_F(Pump, OneCloseWithItsQuitIsOneRequest) {
	SDL_Event quit {};
	quit.type = SDL_QUIT;
	windowEvent(SDL_WINDOWEVENT_CLOSE);
	SDL_PushEvent(&quit);
	windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
	EXPECT_EQ(pump(), 256);
	// The SDL_QUIT went with its close, so this pump finds only the lost focus. Taken as a request
	// of its own, it would return 256 here.
	EXPECT_EQ(pump(), 0);
	EXPECT_EQ(recorder->log, "blur;");
	for(int press = 0; press < 2; ++press) {
		windowEvent(SDL_WINDOWEVENT_CLOSE);
		SDL_PushEvent(&quit);
	}
	EXPECT_EQ(pump(), 256);
	EXPECT_EQ(pump(), 256);
	EXPECT_EQ(pump(), 0);
	SDL_PushEvent(&quit);
	EXPECT_EQ(pump(), 256);
	EXPECT_EQ(pump(), 0);
}

TEST_F(Pump, SamplesAndFullscreenKeepTheContextAndItsObjects) {
	GLuint texture = 0;
	glGenTextures(1, &texture);
	// A name from glGenTextures becomes a texture only once bound; without this glIsTexture would
	// be false from the start.
	glBindTexture(GL_TEXTURE_2D, texture);
	const unsigned char red[4] = { 0xff, 0, 0, 0xff };
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
	SDL_GLContext context = SDL_GL_GetCurrentContext();
	// Run after each change: the context must be the same one, still hold the texture and still
	// draw. The colour is read as RGBA, so opaque green is 0x00ff00ff.
	auto alive = [&] {
		EXPECT_TRUE(window->isCreated());
		EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
		EXPECT_TRUE(glIsTexture(texture));
		glClearColor(0, 1, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		EXPECT_EQ(readPixel(1, 1), 0x00ff00ffu);
	};

	EXPECT_TRUE(window->setSamples(0));
	// Another sample count needs a new context: refused, nothing lost
	captureOutput();
	EXPECT_FALSE(window->setSamples(4));
	EXPECT_EQ(capturedOutput(), "Error: Multisampling cannot change without a new OpenGL context\n");
	EXPECT_EQ(window->getSamples(), 0);
	alive();

	// Full screen and back switch the window itself
	EXPECT_TRUE(window->setFullscreen(true));
	EXPECT_TRUE(window->isFullscreen());
	alive();
	// Asking for the mode the window is already in succeeds too.
	EXPECT_TRUE(window->setFullscreen(true));
	EXPECT_TRUE(window->setFullscreen(false));
	EXPECT_FALSE(window->isFullscreen());
	alive();
	glDeleteTextures(1, &texture);

	// Before creation both only store the value
	base::SDLWindow later(100, 80, false, 32, 24, 0);
	EXPECT_TRUE(later.setFullscreen(true));
	EXPECT_TRUE(later.setSamples(2));
	EXPECT_FALSE(later.isCreated());
	EXPECT_TRUE(later.isFullscreen());
	EXPECT_EQ(later.getSamples(), 2);
}

TEST_F(Pump, AWindowWithoutEntryPointsIsNotCreated) {
	// Makes create() fail at the step that loads the OpenGL entry points, and counts how often
	// that step is reached.
	struct NoEntryPoints : base::SDLWindow {
		NoEntryPoints() : SDLWindow(100, 80, false, 32, 24, 0) {}
		bool loadEntryPoints() override { ++attempts; return false; }
		int attempts = 0;
	} broken;
	for(int i = 1; i <= 2; ++i) {
		captureOutput();
		EXPECT_FALSE(broken.create());
		EXPECT_NE(capturedOutput().find("Fatal: Failed to initialise extensions.\n"), std::string::npos);
		EXPECT_FALSE(broken.isCreated());
		EXPECT_EQ(broken.attempts, i);	// the second create tries again
	}
	// The failed creations may have changed which context is current, so the fixture's window is
	// made current again before drawing. Reading back opaque blue shows that it still works.
	ASSERT_TRUE(window->makeCurrent());
	glClearColor(0, 0, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	EXPECT_EQ(readPixel(1, 1), 0x0000ffffu);
}
