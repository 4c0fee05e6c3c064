#include <base/consolecomponent.h>
#include <base/console.h>
#include <base/framebuffer.h>
#include <base/game.h>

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
	// Keys typed while it slides belong to it too
	if(m_console->isOpen() || m_console->getSlideSpeed()) consumeInput(CONSOLE_INPUT);
}

void ConsoleComponent::resize(const Point& size) {
	m_console->setSize(Console::fitWindow(size));
}

void ConsoleComponent::draw() {
	m_console->draw();
}

}
