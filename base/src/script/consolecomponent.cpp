#include <base/consolecomponent.h>
#include <base/console.h>
#include <base/framebuffer.h>
#include <base/game.h>
#include <base/input.h>

namespace base {

// The keyboard, and the flag that the editor also raises while it is open
static const int CONSOLE_INPUT = INPUT_KEYBOARD | INPUT_EDITOR;

ConsoleComponent::ConsoleComponent(const script::Variable& data, gui::Font* font) : GameStateComponent(-90, 90, 1) {
	m_console = new Console(font, Console::fitWindow(FrameBuffer::getScreenSize()), 32);
	if(data.isObject()) m_console->getData() = data;
}

ConsoleComponent::~ConsoleComponent() {
	delete m_console;
}

void ConsoleComponent::update() {
	// The window may have changed size while another state was current, so it is asked every step
	if(Game::getWindow()) {
		Point size = Console::fitWindow(Game::getSize());
		if(size != m_console->getSize()) m_console->setSize(size);
	}
	m_console->update();
	// Keys typed while it slides open belong to it too, and so does the step of the toggle key; once that
	// key has closed it, the next key is the game's even while it is still sliding away
	Input* input = Game::getInput();
	bool toggled = input && input->isKeyPressed(KEY_GRAVE);
	if(m_console->holdsKeys() || toggled) consumeInput(CONSOLE_INPUT);
}

void ConsoleComponent::resize(const Point& size) {
	m_console->setSize(Console::fitWindow(size));
}

void ConsoleComponent::draw() {
	m_console->draw();
}

}
