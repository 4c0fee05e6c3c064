/*
 * Runs the program's main loop over one window, one input and a manager of game states. Creating a
 * game builds these, setState hands the manager a first state, and run loops until the manager
 * holds neither a current nor a next state. Each turn reads input and window events, looks for an
 * end signal, updates the states, draws and swaps. The window and input are static and outlive the
 * game object, so the static queries share them, and cleanup frees them at exit. When a signal or
 * a lost display ends the program, the states save for recovery once.
 */
#include <base/game.h>
#include <base/print.h>
#include <base/gamestate.h>
#include <base/window.h>
#include <base/input.h>
#include <base/clock.h>
#include <base/opengl.h>
#include <base/script/context.h>
#include "platform/sdlwindow.h"
#include "platform/platform.h"
#include <cstdio>
#include <cstdlib>

namespace base {

Game* Game::s_instance = nullptr;
Window* Game::s_window = nullptr;
Input* Game::s_input = nullptr;

// With a game already running only the frame rate is taken over; the size, colour bits, fullscreen
// and samples asked for are ignored. Otherwise the constructor itself sets s_instance, through
// initialise.
Game* Game::create(int width, int height, int colourBits, bool fullscreen, unsigned fps, int samples) {
	if(s_instance) {
		printf("Warning: A game instance already exists.\n");
		s_instance->setFPS(fps);
		return s_instance;
	}
	Game* game = new Game(width, height, colourBits, fullscreen, samples);
	game->setFPS(fps);
	return game;
}

Game::Game(int width, int height, int colourBits, bool fullscreen, int samples) : m_stateManager(nullptr) {
	// Before anything is printed, the window's constructor's lines included: a pipe's reader gone
	// (sail | less, quit) would otherwise end the program at its next line, and an end signal's
	// recovery copies with it
	platform::ignoreClosedOutput();
	if(s_instance) {
		printf("Warning: Cant have more than one Game instance\n");
		return;
	}
	initialise(new SDLWindow(width, height, fullscreen, colourBits, 24, samples), Clock::system());
}

Game::Game(Window* window, Clock* clock) : m_stateManager(nullptr) {
	platform::ignoreClosedOutput();
	if(s_instance) {
		printf("Warning: Cant have more than one Game instance\n");
		delete window; // it was handed over to us
		return;
	}
	initialise(window, clock ? clock : Clock::system());
}

// Shared by both constructors once they know that no other game exists. Takes ownership of the
// window. The input and state manager are made even when the window can't be created; only the GL
// setup is left out then.
void Game::initialise(Window* window, Clock* clock) {
	s_instance = this;
	m_clock = clock;
	m_updateRate = 0;
	m_frameTicks = m_idleTicks = m_drawTicks = m_stepTicks = m_updateTicks = 0;
	m_gameTime = m_frameTime = 0;
	m_ending = false;
	delete s_window; // a window left by an earlier game in this process
	s_window = window;
	window->centre();
	if(window->create()) {
		window->makeCurrent();
		window->setupGL();
	}
	m_stateManager = new GameStateManager();
	delete s_input;
	s_input = new Input();
	platform::whenDisplayLost(&Game::saveAsDisplayLost);
	// initialise runs once for each game in the process, but the exit handler must be registered
	// only once. It works on the static pointers, so it frees whatever the last game left.
	static bool registered = false;
	if(!registered) {
		registered = true;
		atexit(&Game::cleanup);
	}
}

Game::~Game() {
	// A display lost meanwhile finds no manager to save from
	GameStateManager* manager = m_stateManager;
	m_stateManager = nullptr;
	delete manager;
	// Later lookups must not find a deleted game
	if(s_instance == this) s_instance = nullptr;
}

void Game::cleanup() {
	delete s_window;
	s_window = nullptr;
	delete s_input;
	s_input = nullptr;
}

// The state is only noted here; the switch happens in the manager's next update, so this may be
// called from within a state's own update.
void Game::setState(GameState* state) { m_stateManager->setNext(state); }
void Game::setClock(Clock* clock) { m_clock = clock ? clock : Clock::system(); }

// May be called with no game, and does nothing then. The loop isn't broken off: it finishes its
// turn and ends once the manager has left the current state.
void Game::quit() {
	if(s_instance && s_instance->m_stateManager) s_instance->m_stateManager->clearNext();
}

int64_t Game::now() { return m_clock->counter(); }

void Game::run() {
	glEnable(GL_TEXTURE_2D);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glEnable(GL_CULL_FACE);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	m_ending = false;
	platform::catchEndSignals();
	// A script running when the signal comes (a console line) halts at its next step, so the loop
	// comes round to save the edits within its time
	script::Context::setStopFlag(platform::endSignalFlag());
	// A rate of 0 means one update for each drawn frame, with the time that really passed; other
	// rates give updates of a fixed length.
	if(m_updateRate) runFixed();
	else runVariable();
	script::Context::setStopFlag(nullptr);
	platform::releaseEndSignals();
}

int Game::getEndSignal() { return platform::endSignal(); }

void Game::endBySignal() { platform::endBySignal(platform::endSignal()); }

// Called by the platform when the display is lost. m_ending is set before the saving, so a second
// call, or a signal seen later in the same run, does not save again.
void Game::saveAsDisplayLost() {
	if(!s_instance || !s_instance->m_stateManager || s_instance->m_ending) return;
	s_instance->m_ending = true;
	s_instance->m_stateManager->saveForRecovery();
}

// True once the program is ending. The first call that sees a signal saves the states; later ones
// only clear the next state again, since a component may have asked for one in between.
bool Game::checkEndSignal() {
	if(m_ending) {
		// Nothing may start another state now
		m_stateManager->clearNext();
		return true;
	}
	const int sig = platform::endSignal();
	if(!sig) return false;
	platform::endingBySignal();
	m_ending = true;
	base::print("Ending on %s\n", base::Plain(platform::endSignalName(sig)));
	m_stateManager->saveForRecovery();
	m_stateManager->clearNext();
	fflush(stdout);
	return true;
}

// Time passed is gathered in a backlog of clock ticks and spent in steps of S. With 1000 ticks a
// second and a rate of 50, S is 20 and s is 0.02: after 45 ticks two steps run and 5 stay for the
// next turn. Several updates may so share one draw.
void Game::runFixed() {
	const uint64_t F = m_clock->frequency();
	const uint64_t S = F / m_updateRate;
	const float s = 1.0f / m_updateRate;
	const uint64_t cap = 6 * S;
	uint64_t backlog = 0;
	int64_t last = now();
	int64_t frameEnd = last;
	m_frameTime = s;
	m_gameTime = 0;
	while(m_stateManager->getCurrent() || m_stateManager->getNext()) {
		int64_t n = now();
		backlog += n - last;
		// Not enough time for a step yet. What passed is already in the backlog, so last must move
		// on to n or it would be counted twice.
		if(backlog < S) {
			m_clock->sleep(1);
			last = n;
			continue;
		}
		m_idleTicks = (unsigned)(n - frameEnd);
		// After a long stall at most six steps are made up for and the rest of the time is
		// dropped; otherwise slow updates could pile up more backlog than they work off.
		if(backlog > cap) backlog = cap;
		int64_t t = n;
		while(backlog >= S) {
			m_stepTicks = (unsigned)S;
			backlog -= S;
			m_gameTime += s;
			s_input->update();
			// A signal ends the program without asking; the close button asks nothing more then
			const int events = s_window->processEvents(s_input);
			// checkEndSignal stands first so that it runs in each step, not just when the window
			// was closed.
			if(!checkEndSignal() && events == 256) m_stateManager->requestQuit();
			m_stateManager->update();
			int64_t u = now();
			m_updateTicks = (unsigned)(u - t);
			// Moving t on makes m_updateTicks the length of the last step alone, and leaves t at
			// the start of the drawing for m_drawTicks.
			t = u;
		}
		m_stateManager->draw();
		s_window->swapBuffers();
		frameEnd = now();
		m_frameTicks = (unsigned)(frameEnd - n);
		m_drawTicks = (unsigned)(frameEnd - t);
		float measured = (float)m_frameTicks / F;
		// Never less than a step: at a rate of 50, a frame that took 0.005 seconds still reports
		// 0.02, and one that took 0.03 reports 0.03.
		m_frameTime = measured > s ? measured : s;
		last = n;
	}
}

// One update and one draw a turn, with no sleep here. The frame time is the distance between the
// starts of two turns, so the first one is close to zero.
void Game::runVariable() {
	const int64_t F = m_clock->frequency();
	int64_t last = now();
	int64_t frameEnd = last;
	m_gameTime = 0;
	while(m_stateManager->getCurrent() || m_stateManager->getNext()) {
		int64_t n = now();
		m_stepTicks = (unsigned)(n - last);
		s_input->update();
		const int events = s_window->processEvents(s_input);
		if(!checkEndSignal() && events == 256) m_stateManager->requestQuit();
		int64_t t = now();
		// Counted from the last swap until input and events are handled, so their cost is part of
		// the idle time here, unlike in runFixed.
		m_idleTicks = (unsigned)(t - frameEnd);
		float dt = (float)(n - last) / F;
		m_frameTicks = m_stepTicks;
		m_frameTime = dt;
		m_gameTime += dt;
		m_stateManager->update();
		int64_t u = now();
		m_updateTicks = (unsigned)(u - t);
		m_stateManager->draw();
		s_window->swapBuffers();
		frameEnd = now();
		m_drawTicks = (unsigned)(frameEnd - u);
		last = n;
	}
}

Point Game::getSize() { return s_window->getSize(); }
int Game::getWidth() { return s_window->getWidth(); }
int Game::getHeight() { return s_window->getHeight(); }
float Game::getTime() { return s_instance->m_gameTime; }
float Game::getFrameTime() { return s_instance->m_frameTime; }

void Game::getFrameTimes(unsigned& frame, unsigned& idle, unsigned& update, unsigned& draw) {
	frame = s_instance->m_frameTicks;
	idle = s_instance->m_idleTicks;
	update = s_instance->m_updateTicks;
	draw = s_instance->m_drawTicks;
}

// Falls back to the system clock, so time can be measured before a game exists and after it is
// gone.
int64_t Game::queryCounter() { return s_instance ? s_instance->m_clock->counter() : Clock::system()->counter(); }
int64_t Game::queryFrequency() { return s_instance ? s_instance->m_clock->frequency() : Clock::system()->frequency(); }
bool Game::isKeyDown(int key) { return s_input->isKeyDown(key); }
bool Game::isKeyPressed(int key) { return s_input->isKeyPressed(key); }
int Game::getMouseButtons() { return s_input->getMouse()->button; }

int Game::getMousePosition(int& x, int& y) {
	const Mouse* m = s_input->getMouse();
	x = m->x;
	y = m->y;
	return m->button;
}

int Game::getMousePressed() { return s_input->getMouse()->pressed; }
void Game::setMousePosition(int x, int y) { s_input->setMousePosition(x, y); }
float Game::getMouseWheel() { return s_input->getMouse()->wheel; }
int Game::getLastKey() { return s_input->getLastKey(); }
// The result lies between 0 and 255: a byte of 0xE9 gives 233, not a negative number where char is
// signed.
int Game::getLastChar() { return (unsigned char)s_input->getLastChar(); }

}
