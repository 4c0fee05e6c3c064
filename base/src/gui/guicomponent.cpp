#include <base/guicomponent.h>
#include <base/gui/root.h>
#include <base/game.h>
#include <base/input.h>

namespace base {

GUIComponent::GUIComponent(gui::Root* root, int virtualHeight)
	: GameStateComponent(-20, 60, 1), m_root(root), m_scale(1.0f), m_virtualHeight((float)virtualHeight) {
	setVirtualHeight(virtualHeight);
}

GUIComponent::~GUIComponent() {
	delete m_root;
}

void GUIComponent::setVirtualHeight(int height) {
	m_virtualHeight = (float)height;
	if(Game::getWindow()) resize(Game::getSize());
}

void GUIComponent::resize(const Point& windowSize) {
	// A window without height keeps the old scale rather than dividing by zero
	if(m_virtualHeight > 0 && windowSize.y > 0) m_scale = m_virtualHeight / (float)windowSize.y;
	if(m_root) m_root->resize((int)(m_scale * windowSize.x), (int)(m_scale * windowSize.y));
}

unsigned GUIComponent::convertModifiers(int mask) {
	return (mask & 0x200 ? 1 : 0) | (mask & 0x400 ? 2 : 0) | (mask & 0x800 ? 4 : 0) | (mask & 0x1000 ? 8 : 0);
}

void GUIComponent::feedKeys(gui::Root* root, const Input& input, int skip) {
	for(int i = 0; i < input.getKeyPressCount(); ++i) {
		const KeyPress& press = input.getKeyPresses()[i];
		if(press.key == skip) continue;
		root->setKeyModifiers(convertModifiers(press.modifiers));
		root->keyEvent(press.key, (uint16_t)(unsigned char)press.character);
	}
	root->setKeyModifiers(convertModifiers(input.getModifiers()));
}

void GUIComponent::update() {
	Input* input = Game::getInput();
	if(!m_root || !input) return;
	const Mouse* mouse = input->getMouse();
	m_root->setKeyModifiers(convertModifiers(input->getModifiers()));
	int wheel = isInputConsumed(INPUT_WHEEL) ? 0 : (int)mouse->wheel;
	if(isInputConsumed(INPUT_MOUSE)) m_root->mouseEvent(Point(-1, -1), 0, wheel);
	else {
		Point p((int)(m_scale * mouse->x), (int)(m_scale * (Game::getHeight() - mouse->y)));
		Point pressedAt = mouse->pressed ? Point((int)(m_scale * mouse->pressX), (int)(m_scale * (Game::getHeight() - mouse->pressY))) : p;
		m_root->mouseEvent(p, (unsigned)mouse->button, wheel, pressedAt);
	}
	// Text boxes keep the keyboard while focused, also in steps without a key, and a question keeps
	// it while it is asked
	bool typing = m_root->isKeyboardTaken();
	// Every key of the step in order: quick typing can bring several between two steps
	if(!isInputConsumed(INPUT_KEYBOARD)) feedKeys(m_root, *input);
	m_root->update();
	// A drag that began on a widget stays the GUI's over the scene, until the button is let go
	if(m_root->ownsMouse()) consumeInput(INPUT_MOUSE);
	if(m_root->isWheelConsumed()) consumeInput(INPUT_WHEEL);
	if(typing) consumeInput(INPUT_KEYBOARD);
}

void GUIComponent::draw() {
	if(m_root && Game::getWindow()) m_root->draw(Game::getSize());
}

}
