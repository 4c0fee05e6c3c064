#pragma once

#include <base/point.h>
#include <cstdint>

namespace base {

class GameState;
class GameStateManager;
class Window;
class Input;
class Clock;

/// The application singleton: owns the window, the state manager and the input object, and runs the main loop.
class Game {
	public:
	/// Creates the game, or returns the existing one with the new update rate.
	static Game* create(int width, int height, int colourBits, bool fullscreen, unsigned fps = 60, int samples = 0);
	Game(int width, int height, int colourBits, bool fullscreen, int samples = 0);
	/// Runs on a window and clock made elsewhere (tests, tools); the game takes the window over.
	Game(Window* window, Clock* clock = nullptr);
	~Game();

	/// Exit handler: deletes the window and the input object.
	static void cleanup();

	void setFPS(unsigned rate) { m_updateRate = rate; }
	void setState(GameState* state);
	void setClock(Clock* clock);
	/// Ends the program after this step, without asking the components (see GameStateManager::requestQuit)
	static void quit();
	/// Main loop; returns when no state is current and none is pending. A close request of the window
	/// ends it only when every component of the current state agrees (GameStateComponent::quitRequested).
	/// SIGTERM, SIGINT or SIGHUP ends it without asking, once the components saved what they hold for
	/// recovery (GameStateComponent::saveForRecovery); repeats meanwhile change nothing, and a loop
	/// still running 10 seconds after the signal is ended at once. A lost display saves the same way
	/// and ends the program at once with 1.
	void run();
	/// The signal that ended the last run, 0 when none did
	static int getEndSignal();
	/// After a run that a signal ended, ends the program as that signal ends one (no exit handlers; a
	/// shell sees 128 + its number), as what was unsaved has been saved; returns when none did
	static void endBySignal();

	static Game* getInstance() { return s_instance; }
	static Window* getWindow() { return s_window; }
	static Point getSize();
	static int getWidth();
	static int getHeight();
	static Input* getInput() { return s_input; }
	static float getTime();
	static float getFrameTime();
	static void getFrameTimes(unsigned& frame, unsigned& idle, unsigned& update, unsigned& draw);
	static int64_t queryCounter();
	static int64_t queryFrequency();
	static bool isKeyDown(int key);
	static bool isKeyPressed(int key);
	static int getMouseButtons();
	static int getMousePosition(int& x, int& y);
	static int getMousePressed();
	static void setMousePosition(int x, int y);
	static float getMouseWheel();
	static int getLastKey();
	static int getLastChar();

	GameStateManager* getStateManager() const { return m_stateManager; }
	unsigned getStepTicks() const { return m_stepTicks; }

	private:
	void initialise(Window* window, Clock* clock);
	void runFixed();
	void runVariable();
	/// Acts on a caught end signal: true once the loop is ending by one
	bool checkEndSignal();
	/// The components save what they hold for recovery as the display is lost, unless an end signal
	/// had them do so already
	static void saveAsDisplayLost();
	int64_t now();

	GameStateManager* m_stateManager;
	unsigned m_updateRate;
	unsigned m_frameTicks;
	unsigned m_idleTicks;
	unsigned m_drawTicks;
	unsigned m_stepTicks;
	unsigned m_updateTicks;
	float m_gameTime;
	float m_frameTime;
	Clock* m_clock;
	bool m_ending;	// by a signal: no state may follow

	static Game* s_instance;
	static Window* s_window;
	static Input* s_input;
};

}
