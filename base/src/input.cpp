/*
 * Collects key, mouse and joystick input into a state that lasts one step, and tests named actions
 * against it. Events change the state as they arrive; update() opens a new step by clearing the
 * pressed and released marks, delivering held-back releases, measuring mouse movement and polling
 * the joysticks. Code that reads the state should therefore run after the step's events and before
 * the next update. Each action id indexes a list of bindings packed into 32-bit words, which can
 * be saved to and loaded from the "input" section of an INI document.
 */
#include <base/input.h>
#include <base/print.h>
#include <base/game.h>
#include <base/inifile.h>
#include <base/joystick.h>
#include <base/window.h>
#include "platform/joystickdevice.h"
#include <cstdio>
#include <cstring>

namespace base {

// Maps a scan code to a key code, with 0 for no key. The tables are static, so every Input shares
// them.
static int scanTable[256];
// The first plane holds plain characters and the second shifted ones, both indexed by key code; 0
// means the key types nothing.
static char charPlanes[2][128];

void Input::buildKeyTables() {
	memset(scanTable, 0, sizeof(scanTable));
	memset(charPlanes, 0, sizeof(charPlanes));
	// Added to the scan code of extended keys, which share their low bits with others: 0x4B is
	// numpad 4, and E + 0x4B is the left arrow.
	const unsigned E = 128;
	// Scan codes of the letters A..Z
	static const unsigned char letters[26] = { 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
		0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C };
	for(int i = 0; i < 26; ++i) {
		// Depends on the letter key codes being consecutive from KEY_A, as the digits must be from
		// KEY_0.
		scanTable[letters[i]] = KEY_A + i;
		charPlanes[0][KEY_A + i] = 'a' + i;
		charPlanes[1][KEY_A + i] = 'A' + i;
	}
	// Indexed by digit, so shift and 4 give '$'.
	static const char digitShift[] = ")!\"\xA3$%^&*(";
	scanTable[0x0B] = KEY_0;
	// Digits 1 to 9 sit at 0x02 to 0x0A, with 0 after them at 0x0B, which is why it is set on its
	// own.
	for(int i = 1; i <= 9; ++i) scanTable[0x01 + i] = KEY_0 + i;
	for(int i = 0; i <= 9; ++i) {
		charPlanes[0][KEY_0 + i] = '0' + i;
		charPlanes[1][KEY_0 + i] = digitShift[i];
		charPlanes[0][KEY_NUMPAD_0 + i] = charPlanes[1][KEY_NUMPAD_0 + i] = '0' + i;
	}
	static const unsigned char keypad[10] = { 0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49 };
	for(int i = 0; i < 10; ++i) scanTable[keypad[i]] = KEY_NUMPAD_0 + i;
	for(int i = 0; i < 9; ++i) scanTable[0x3B + i] = KEY_F1 + i;
	scanTable[0x57] = KEY_F11;
	scanTable[0x58] = KEY_F12;

	struct Entry { unsigned scan; int code; char lower, upper; };
	static const Entry entries[] = {
		{ 0x01, KEY_ESC, 0, 0 }, { 0x29, KEY_GRAVE, '`', '\xAC' }, { 0x0C, KEY_MINUS, '-', '_' }, { 0x0D, KEY_EQUALS, '=', '+' },
		{ 0x0E, KEY_BACKSPACE, 0, 0 }, { 0x0F, KEY_TAB, '\t', '\t' }, { 0x1A, KEY_LBRACKET, '[', '{' }, { 0x1B, KEY_RBRACKET, ']', '}' },
		{ 0x1C, KEY_RETURN, '\n', '\n' }, { 0x27, KEY_SEMICOLON, ';', ':' }, { 0x28, KEY_APOSTROPHE, '\'', '@' },
		{ 0x2B, KEY_HASH, '#', '~' }, { 0x56, KEY_BACKSLASH, '\\', '|' }, { 0x33, KEY_COMMA, ',', '<' },
		{ 0x34, KEY_PERIOD, '.', '>' }, { 0x35, KEY_SLASH, '/', '?' }, { 0x39, KEY_SPACE, ' ', ' ' },
		{ E + 0x52, KEY_INSERT, 0, 0 }, { E + 0x53, KEY_DEL, 0, 0 }, { E + 0x47, KEY_HOME, 0, 0 }, { E + 0x4F, KEY_END, 0, 0 },
		{ E + 0x49, KEY_PAGEUP, 0, 0 }, { E + 0x51, KEY_PAGEDOWN, 0, 0 },
		{ E + 0x4B, KEY_LEFT, 0, 0 }, { E + 0x4D, KEY_RIGHT, 0, 0 }, { E + 0x48, KEY_UP, 0, 0 }, { E + 0x50, KEY_DOWN, 0, 0 },
		{ E + 0x35, KEY_DIVIDE, '/', '/' }, { 0x37, KEY_MULTIPLY, '*', '*' }, { 0x4A, KEY_SUBTRACT, '-', '-' },
		{ 0x4E, KEY_ADD, '+', '+' }, { 0x53, KEY_DECIMAL, '.', '.' }, { E + 0x1C, KEY_ENTER, '\n', '\n' },
		{ 0x45, KEY_PAUSE, 0, 0 }, { 0x2A, KEY_LSHIFT, 0, 0 }, { 0x36, KEY_RSHIFT, 0, 0 }, { 0x1D, KEY_LCONTROL, 0, 0 },
		{ E + 0x1D, KEY_RCONTROL, 0, 0 }, { 0x38, KEY_LALT, 0, 0 }, { E + 0x38, KEY_RALT, 0, 0 }, { E + 0x5B, KEY_LWIN, 0, 0 },
		{ E + 0x5C, KEY_RWIN, 0, 0 }, { E + 0x5D, KEY_MENU, 0, 0 }, { 0x46, KEY_SCROLL_LOCK, 0, 0 },
		{ E + 0x45, KEY_NUM_LOCK, 0, 0 }, { 0x3A, KEY_CAPS_LOCK, 0, 0 },
	};
	for(const Entry& e : entries) {
		scanTable[e.scan] = e.code;
		charPlanes[0][e.code] = e.lower;
		charPlanes[1][e.code] = e.upper;
	}
}

int Input::scanToKey(unsigned scan) { return scan < 256 ? scanTable[scan] : 0; }

char Input::keyToChar(int code, bool shift) { return code >= 0 && code < 128 ? charPlanes[shift ? 1 : 0][code] : 0; }

Input::Input() : m_mousePointer(&m_mouse), m_actions(8) {
	// Must come before the cursor is read, because it zeroes the mouse position. Starting from the
	// real cursor keeps the first update from reporting a large false movement.
	clear();
	buildKeyTables();
	Point p = getCursorPosition();
	m_mouse.x = p.x;
	m_mouse.y = p.y;
}

Input::~Input() {
	// The list owns its joysticks
	for(Joystick* j : m_joysticks) delete j;
}

// Resets the input state only; actions, bindings and joysticks are kept.
void Input::clear() {
	memset(m_keys, 0, sizeof(m_keys));
	memset(m_keyFlags, 0, sizeof(m_keyFlags));
	m_modifiers = 0;
	m_lastKey = 0;
	m_lastChar = 0;
	m_keyPressCount = 0;
	memset(&m_mouse, 0, sizeof(m_mouse));
	m_pendingRelease = 0;
}

// Flips the window's y axis so that y grows upwards: in a window 600 high, a y of 10 becomes 590.
// Without a window the result is a default point.
Point Input::getCursorPosition() {
	Window* window = Game::getWindow();
	if(!window) return Point();
	Point p = window->getMousePosition();
	return Point(p.x, window->getHeight() - p.y);
}

void Input::update() {
	// A key tapped within the last step is seen held for that step, and let go now
	for(int code = 0; code < 128; ++code) {
		bool tapped = m_keyFlags[code] & KEY_TAPPED;
		// Bit 1 marks a key pressed in this step and bit 2 one released in it. A key tapped in
		// step N is thus pressed and held in N, then released in N + 1.
		m_keyFlags[code] = tapped ? 2 : 0;
		if(tapped) m_keys[code] = 0;
	}
	m_lastKey = 0;
	m_lastChar = 0;
	m_keyPressCount = 0;
	Point p = getCursorPosition();
	m_mouse.pressed = m_mouse.released = 0;
	// A click that went down and up within the last step is seen held for that step, and let go now
	m_mouse.released = m_pendingRelease;
	m_mouse.button &= ~m_pendingRelease;
	m_pendingRelease = 0;
	m_mouse.wheel = 0;
	// Movement since the last update, plus what setMousePosition saved before it moved the cursor.
	m_mouse.dx = p.x - m_mouse.x + m_mouse.pendingX;
	m_mouse.dy = p.y - m_mouse.y + m_mouse.pendingY;
	m_mouse.x = p.x;
	m_mouse.y = p.y;
	m_mouse.pendingX = m_mouse.pendingY = 0;
	// Axis states from the previous poll, so pressed and released see the change of this one
	for(AxisEntry& e : m_axes) e.state = isBeyond(e);
	updateJoysticks();
}

static int modifierOf(int code) {
	switch(code) {
	case KEY_LCONTROL: case KEY_RCONTROL: return MOD_CONTROL;
	case KEY_LSHIFT: case KEY_RSHIFT: return MOD_SHIFT;
	case KEY_LALT: return MOD_ALT;
	case KEY_LWIN: case KEY_RWIN: return MOD_SYSTEM;
	default: return 0;
	}
}

void Input::keyEvent(unsigned scan, bool down) {
	int code = scanToKey(scan);
	m_keys[code] = down;
	if(down) {
		// Going down again after a tap in the same step cancels the delayed release, so the key
		// stays held.
		m_keyFlags[code] = (m_keyFlags[code] | 1) & ~KEY_TAPPED;
		m_modifiers |= modifierOf(code);
		m_lastKey = code;
		// The modifiers are updated first, so the character follows the shift state at this press.
		m_lastChar = keyToChar(code, m_modifiers & MOD_SHIFT);
		// Presses beyond the queue's size are left out of it, though m_lastKey and m_lastChar
		// still follow them.
		if(m_keyPressCount < KEY_QUEUE_SIZE) m_keyPresses[m_keyPressCount++] = KeyPress { m_lastKey, m_lastChar, m_modifiers };
	}
	else {
		// A tap shorter than a step would otherwise never be seen held. The modifier goes at once:
		// the characters typed after it in the same step are unshifted
		if(m_keyFlags[code] & 1) m_keys[code] = 1, m_keyFlags[code] |= KEY_TAPPED;
		else m_keyFlags[code] |= 2;
		m_modifiers &= ~modifierOf(code);
	}
}

void Input::mouseButtonEvent(int button, bool down, const Point& position) {
	if(button < 1 || button > 31) return;
	// Buttons count from 1 but bits from 0: button 3 sets bit 2, a mask of 4.
	int bit = 1 << (button - 1);
	if(down) {
		Window* window = Game::getWindow();
		m_mouse.pressX = position.x;
		m_mouse.pressY = window ? window->getHeight() - position.y : position.y;
		m_mouse.pressed |= bit;
		m_mouse.button |= bit;
		// A new press in the same step withdraws the release still waiting from the click before
		// it.
		m_pendingRelease &= ~bit;
	}
	else if(m_mouse.pressed & bit) {
		// On a slow frame a whole click can arrive in one step; holding it until the next keeps it visible
		m_pendingRelease |= bit;
	}
	else {
		// The press was seen in an earlier step, so the release can take effect at once.
		m_mouse.released |= bit;
		m_mouse.button &= ~bit;
	}
}

// Moves the cursor without the jump counting as movement. If the last position was 100, the cursor
// has reached 110 and it is sent to 400, 10 is kept as pending; a later reading of 405 then gives
// 405 - 400 + 10 = 15.
void Input::setMousePosition(int x, int y) {
	Point cursor = getCursorPosition();
	Window* window = Game::getWindow();
	// Without the jump the next update measures the movement itself; keeping it here as well would count it twice
	if(window && window->warpMouse(x, window->getHeight() - y)) {
		m_mouse.pendingX += cursor.x - m_mouse.x;
		m_mouse.pendingY += cursor.y - m_mouse.y;
		m_mouse.x = x;
		m_mouse.y = y;
	}
}

// Binding word: bits 0-7 code, 8-9 kind, 10-15 extra (key modifiers >> 8, or joystick index)
static uint32_t bindingWord(int code, int kind, int extra) { return (code & 0xFF) | (kind & 3) << 8 | (extra & 0x3F) << 10; }

// Returns the id of a name, giving it the next free one if it is new. A null name gives -1, which
// addBinding and testAction ignore.
int Input::getAction(const char* name) {
	if(!name) return -1;
	HashMap<int>::iterator it = m_actions.find(name);
	if(it != m_actions.end()) return it->value;
	// The count of names may already be taken when ids were set by hand
	int id = (int)m_actions.size();
	while(getActionName(id)) ++id;
	m_actions[name] = id;
	return id;
}

// The id is assigned even after the warning. Bindings belong to ids, so those under the name's
// former id do not move with it.
int Input::setAction(const char* name, int id) {
	if(!name) return -1;
	if(m_actions.contains(name)) {
		const char* holder = getActionName(id);
		print("Warning: setAction %s already exists as %s\n", Name(name), Name(holder ? holder : "(none)"));
	}
	m_actions[name] = id;
	return id;
}

// Searches every entry, and when several names share an id the first in map order is returned.
const char* Input::getActionName(int id) const {
	for(const HashMap<int>::Entry& e : m_actions) {
		if(e.value == id) return e.key;
	}
	return nullptr;
}

void Input::addBinding(int action, uint32_t word) {
	if(action < 0) return;
	if((size_t)action >= m_bindings.size()) m_bindings.resize(action + 1);
	m_bindings[action].push_back(word);
}

// The key may carry modifier flags above its low 8 bits; they go into the extra field and
// testBinding shifts them back.
void Input::bindKey(int action, int key) { addBinding(action, bindingWord(key, BIND_KEY, key >> 8)); }

// Either key triggers the action; this is not a combination of the two.
void Input::bindKey(int action, int key, int secondKey) {
	bindKey(action, key);
	bindKey(action, secondKey);
}

void Input::bindMouseButton(int action, int button) { addBinding(action, bindingWord(button, BIND_MOUSE, 0)); }

void Input::bindJoystickButton(int action, int joystick, int button) {
	addBinding(action, bindingWord(button, BIND_JOYSTICK_BUTTON, joystick));
}

void Input::bindJoystickAxis(int action, int joystick, int axis, float threshold) {
	// The binding word holds the entry's index in 8 bits
	if(m_axes.size() >= 256) {
		printf("Warning: no room for another joystick axis binding\n");
		return;
	}
	// The threshold is kept in 127ths, cut toward zero: 0.5 becomes 63 and -0.5 becomes -63. Its
	// sign chooses the direction of the axis.
	AxisEntry e = { (uint8_t)joystick, (uint8_t)axis, (int8_t)(int)(threshold * 127), 0 };
	m_axes.push_back(e);
	addBinding(action, bindingWord((int)m_axes.size() - 1, BIND_JOYSTICK_AXIS, joystick));
}

// Axis entries are left in m_axes, because other binding words refer to them by index.
void Input::clearBindings(int action) {
	if(action >= 0 && (size_t)action < m_bindings.size()) m_bindings[action].clear();
}

void Input::clearBindings() {
	for(std::vector<uint32_t>& list : m_bindings) list.clear();
}

const std::vector<uint32_t>& Input::getBindings(int action) const {
	static const std::vector<uint32_t> none;
	return action >= 0 && (size_t)action < m_bindings.size() ? m_bindings[action] : none;
}

// The axis value is scaled and cut like the threshold, and must go strictly past it: a threshold
// of 0.5 needs at least 64 of 127. A threshold that rounds to 0 never triggers.
bool Input::isBeyond(const AxisEntry& e) const {
	int8_t value = (int8_t)(int)(getJoystick(e.joystick)->getAxis(e.axis) * 127);
	return e.threshold > 0 ? value > e.threshold : e.threshold < 0 ? value < e.threshold : false;
}

bool Input::testBinding(uint32_t word, Test test) const {
	// Undoes bindingWord: 2309 splits into code 5, kind 1 and extra 2, as 5 + 256 + 2048.
	int code = word & 0xFF, kind = word >> 8 & 3, extra = word >> 10 & 0x3F;
	switch(kind) {
	case BIND_KEY: {
		int modifiers = extra << 8;
		// Every modifier in the binding must be held, but others may be held too, so a plain key
		// also fires while control is down.
		if((m_modifiers & modifiers) != modifiers) return false;
		return test == DOWN ? isKeyDown(code) : test == PRESSED ? isKeyPressed(code) : isKeyReleased(code);
	}
	case BIND_MOUSE: {
		if(code >= 32) return false;
		int mask = test == DOWN ? m_mouse.button : test == PRESSED ? m_mouse.pressed : m_mouse.released;
		// The code is the bit number, so code 0 is the button that arrives in mouseButtonEvent as
		// 1.
		return mask >> code & 1;
	}
	case BIND_JOYSTICK_BUTTON: {
		const Joystick* j = getJoystick(extra);
		return test == DOWN ? j->isButtonDown(code) : test == PRESSED ? j->isButtonPressed(code) : j->isButtonReleased(code);
	}
	default: {
		// Words read from a file may name axis entries this process never made
		if((size_t)code >= m_axes.size()) return false;
		const AxisEntry& e = m_axes[code];
		bool beyond = isBeyond(e);
		// e.state is the result from before the latest poll, stored by update(), so a change
		// between the two polls counts as a press or release.
		return test == DOWN ? beyond : test == PRESSED ? !e.state && beyond : e.state && !beyond;
	}
	}
}

// One matching binding is enough, so an action can be pressed through one binding while another
// already holds it down.
bool Input::testAction(int action, Test test) const {
	if(action < 0 || (size_t)action >= m_bindings.size()) return false;
	for(uint32_t word : m_bindings[action]) {
		if(testBinding(word, test)) return true;
	}
	return false;
}

bool Input::isActionDown(int action) const { return testAction(action, DOWN); }
bool Input::isActionPressed(int action) const { return testAction(action, PRESSED); }
bool Input::isActionReleased(int action) const { return testAction(action, RELEASED); }

// Adds to the bindings already there, so call clearBindings() first to replace them. Going through
// the entries rather than looking names up is what finds several lines with one name. Names not
// yet known become new actions.
void Input::loadBindings(const INIFile& ini) {
	const INIFile::Section& section = ini.getSection("input");
	for(const INIFile::Section::Entry& e : section) {
		if(e.key) addBinding(getAction(e.key), (uint32_t)e.value.toInt());
	}
}

void Input::saveBindings(INIFile& ini) const {
	// The section holds the bindings as they are now, not every save's on top of each other
	INIFile::Section& section = ini.getSection("input");
	section.clear();
	for(size_t id = 0; id < m_bindings.size(); ++id) {
		const char* name = getActionName((int)id);
		// Ids without a name cannot be written, since the name is the key in the file.
		if(!name) continue;
		// add is used rather than set, so an action with two bindings writes two lines under the
		// same name.
		for(uint32_t word : m_bindings[id]) section.add(name, INIFile::Value((unsigned)word));
	}
}

void Input::updateJoysticks() {
	for(Joystick* j : m_joysticks) {
		if(j) j->update();
	}
}

// Never returns null: an unknown index or an empty slot gives one shared joystick with no axes or
// buttons, so callers need no check.
Joystick* Input::getJoystick(int i) const {
	if(i >= 0 && (size_t)i < m_joysticks.size() && m_joysticks[i]) return m_joysticks[i];
	static Joystick empty(0, 0);
	return &empty;
}

// Takes ownership. A negative index appends, while any other replaces that slot, growing the list
// with null slots as needed. The old joystick is deleted unless it is the one being set again.
int Input::setJoystick(Joystick* joystick, int i) {
	if(i < 0) {
		if(!joystick) return -1;
		joystick->m_index = (int)m_joysticks.size();
		m_joysticks.push_back(joystick);
		return joystick->m_index;
	}
	if((size_t)i >= m_joysticks.size()) m_joysticks.resize(i + 1, nullptr);
	if(m_joysticks[i] != joystick) delete m_joysticks[i];
	m_joysticks[i] = joystick;
	if(joystick) joystick->m_index = i;
	return i;
}

int Input::findJoysticks() {
	int count = platform::joystickDeviceCount();
	for(int id = 0; id < count; ++id) {
		platform::JoystickPosition position;
		platform::JoystickCaps caps;
		// Devices that do not answer both queries are skipped, so a joystick's index in the list
		// can differ from its device id.
		if(!platform::getJoystickPosition(id, position) || !platform::getJoystickCaps(id, caps)) continue;
		Joystick* j = new Joystick(caps.axes, caps.buttons);
		j->setDeviceID(id);
		j->setName(caps.name);
		j->setAxisRanges(caps.axes, &caps.ranges[0][0]);
		print("Joystick %s: %d axes, %d buttons\n", Name(j->getName()), j->getAxisCount(), j->getButtonCount());
		setJoystick(j, -1);
	}
	// This is the size of the whole list, including joysticks added earlier.
	return (int)m_joysticks.size();
}

}
