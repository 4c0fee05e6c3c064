#include <base/consolecomponent.h>
#include <base/console.h>
#include <base/framebuffer.h>

namespace base {

// The keyboard, and the flag that the editor also raises while it is open
static const int CONSOLE_INPUT = INPUT_KEYBOARD | 32;

ConsoleComponent::ConsoleComponent(const script::Variable& data, gui::Font* font) : GameStateComponent(-90, 90, 1) {
	m_console = new Console(font, Point(FrameBuffer::getScreen()->getWidth(), 400), 32);
	if(data.isObject()) m_console->getData() = data;
}

ConsoleComponent::~ConsoleComponent() {
	delete m_console;
}

void ConsoleComponent::update() {
	m_console->update();
	if(m_console->isOpen()) consumeInput(CONSOLE_INPUT);
}

void ConsoleComponent::draw() {
	m_console->draw();
}

}
