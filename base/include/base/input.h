#pragma once

#include <base/point.h>
#include <base/hashmap.h>
#include <cstdint>
#include <vector>

namespace base {

class Joystick;
class INIFile;

/// Engine key codes.
enum KeyCode {
	KEY_NONE = 0,
	KEY_A = 1, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
	KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
	KEY_0 = 27, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
	KEY_NUMPAD_0 = 37, KEY_NUMPAD_1, KEY_NUMPAD_2, KEY_NUMPAD_3, KEY_NUMPAD_4,
	KEY_NUMPAD_5, KEY_NUMPAD_6, KEY_NUMPAD_7, KEY_NUMPAD_8, KEY_NUMPAD_9,
	KEY_F1 = 47, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
	KEY_ESC = 59, KEY_GRAVE, KEY_MINUS, KEY_EQUALS, KEY_BACKSPACE, KEY_TAB, KEY_LBRACKET, KEY_RBRACKET,
	KEY_RETURN, KEY_SEMICOLON, KEY_APOSTROPHE, KEY_HASH, KEY_BACKSLASH, KEY_COMMA, KEY_PERIOD, KEY_SLASH,
	KEY_SPACE = 75, KEY_INSERT, KEY_DEL, KEY_HOME, KEY_END, KEY_PAGEUP, KEY_PAGEDOWN,
	KEY_LEFT = 82, KEY_RIGHT, KEY_UP, KEY_DOWN,
	KEY_DIVIDE = 86, KEY_MULTIPLY, KEY_SUBTRACT, KEY_ADD, KEY_DECIMAL, KEY_ENTER,
	KEY_PAUSE = 93,
	KEY_LSHIFT = 115, KEY_RSHIFT, KEY_LCONTROL, KEY_RCONTROL, KEY_LALT, KEY_RALT, KEY_LWIN, KEY_RWIN, KEY_MENU,
	KEY_SCROLL_LOCK = 124, KEY_NUM_LOCK, KEY_CAPS_LOCK,
};

/// Modifier bits of the modifier mask.
enum KeyModifier { MOD_CONTROL = 0x200, MOD_SHIFT = 0x400, MOD_ALT = 0x800, MOD_SYSTEM = 0x1000 };

/// A key that went down, with its character (0 for none).
struct KeyPress {
	int key;
	char character;
	int modifiers;	// the modifier mask as the key went down: it may be let go in the same step
};

/// Mouse state of one step; y grows upwards from the bottom edge of the window.
struct Mouse {
	int x, y;
	int button;     // held buttons: bit 0 left, bit 1 middle, bit 2 right
	int pressed;    // went down this step
	int released;   // went up this step
	float wheel;    // notches this step, positive away from the user
	int dx, dy;     // movement this step
	int pendingX, pendingY;
	int pressX, pressY;	// where the last of pressed went down: within a slow step the mouse can move on
	Point getPosition() const { return Point(x, y); }
	Point getPressPosition() const { return Point(pressX, pressY); }
};

/// Process-wide keyboard, mouse and joystick state, fed by the window's event pump once per step,
/// and named actions bound to keys, mouse buttons, joystick buttons and joystick axes.
class Input {
	public:
	Input();
	virtual ~Input();

	/// Clears every key and mouse state.
	void clear();
	/// Start of a step: clears the step flags and reads the cursor.
	void update();
	/// Scan code of set 1, plus 128 for extended keys.
	void keyEvent(unsigned scan, bool down);
	/// Button 1 left, 2 middle, 3 right; the position in window pixels with y down.
	void mouseButtonEvent(int button, bool down, const Point& position);
	/// Wheel movement in notches.
	void mouseWheelEvent(float notches) { m_mouse.wheel += notches; }
	/// Moves the cursor to a position with y upwards.
	void setMousePosition(int x, int y);
	/// The window's cursor with y flipped to grow upwards.
	static Point getCursorPosition();

	bool isKeyDown(int code) const { return code >= 0 && code < 128 && m_keys[code]; }
	bool isKeyPressed(int code) const { return code >= 0 && code < 128 && (m_keyFlags[code] & 1); }
	bool isKeyReleased(int code) const { return code >= 0 && code < 128 && (m_keyFlags[code] & 2); }
	int getModifiers() const { return m_modifiers; }
	int getLastKey() const { return m_lastKey; }
	char getLastChar() const { return m_lastChar; }
	/// Every key that went down this step, oldest first; a text reader takes them all, since
	/// several keys can arrive within one step. Presses beyond the queue's size are dropped.
	int getKeyPressCount() const { return m_keyPressCount; }
	const KeyPress* getKeyPresses() const { return m_keyPresses; }
	static constexpr int KEY_QUEUE_SIZE = 64;
	Mouse* getMouse() { return m_mousePointer; }
	const Mouse* getMouse() const { return m_mousePointer; }

	/// Engine key code of a scan code (with 128 added for extended keys); 0 for none.
	static int scanToKey(unsigned scan);
	/// Character of a key code in the unshifted or shifted plane; 0 for none.
	static char keyToChar(int code, bool shift);

	static void buildKeyTables();

	/// Id of an action name; a new name gets an id no other name holds
	int getAction(const char* name);
	/// Gives the name this id, warning when the name was known already
	int setAction(const char* name, int id);
	/// First name in table order with this id, or null
	const char* getActionName(int id) const;

	/// Key code in the low 8 bits, modifier mask above (KEY_S | MOD_SHIFT)
	void bindKey(int action, int key);
	void bindKey(int action, int key, int secondKey);
	/// Button bit number: 0 left, 1 middle, 2 right
	void bindMouseButton(int action, int button);
	void bindJoystickButton(int action, int joystick, int button);
	/// Fires beyond the threshold (-1..1): above a positive one, below a negative one, never at 0
	void bindJoystickAxis(int action, int joystick, int axis, float threshold);
	void clearBindings(int action);
	void clearBindings();
	const std::vector<uint32_t>& getBindings(int action) const;

	bool isActionDown(int action) const;
	bool isActionPressed(int action) const;
	bool isActionReleased(int action) const;

	/// Bindings from and to the section "input": one entry per binding, keyed by the action's name
	void loadBindings(const INIFile& ini);
	void saveBindings(INIFile& ini) const;

	/// Polls every joystick of the list
	void updateJoysticks();
	/// The joystick at i, or a shared empty one that never fires
	Joystick* getJoystick(int i) const;
	/// Stores a joystick at i (appends when i < 0) and takes it over; returns its index
	int setJoystick(Joystick* joystick, int i = -1);
	int getJoystickCount() const { return (int)m_joysticks.size(); }
	/// Adds every joystick device present; returns the list length
	int findJoysticks();

	enum BindingKind { BIND_KEY = 0, BIND_MOUSE = 1, BIND_JOYSTICK_BUTTON = 2, BIND_JOYSTICK_AXIS = 3 };

	protected:
	struct AxisEntry {
		uint8_t joystick;
		uint8_t axis;
		int8_t threshold; // threshold x 127
		uint8_t state;    // beyond the threshold at the last update
	};
	enum Test { DOWN, PRESSED, RELEASED };
	bool testAction(int action, Test test) const;
	bool testBinding(uint32_t word, Test test) const;
	bool isBeyond(const AxisEntry& entry) const;
	void addBinding(int action, uint32_t word);

	Mouse* m_mousePointer;
	unsigned char m_keys[128];
	unsigned char m_keyFlags[128];	// 1 pressed, 2 released this step; KEY_TAPPED: let go in the step it went down
	static constexpr unsigned char KEY_TAPPED = 4;
	int m_modifiers;
	int m_lastKey;
	char m_lastChar;
	Mouse m_mouse;
	int m_pendingRelease = 0;	// buttons let go in the step they went down, released in the next
	KeyPress m_keyPresses[KEY_QUEUE_SIZE];
	int m_keyPressCount;
	std::vector<Joystick*> m_joysticks;
	HashMap<int> m_actions;
	std::vector<std::vector<uint32_t>> m_bindings;
	std::vector<AxisEntry> m_axes;
};

}
