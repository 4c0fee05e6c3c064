/*
 * Translates SDL's key positions into set 1 keyboard scan codes, with no state and no calls to
 * SDL: only its constants are used. Runs of keys that SDL numbers consecutively are handled by
 * arithmetic or a small table, and the rest by a switch. A result fits in one byte, and 0 stands
 * for a key without a code.
 */
#include "scancodes.h"
#include <SDL_scancode.h>

namespace base {
namespace platform {

unsigned toSetOneScanCode(int sdl) {
	// Marks the keys whose set 1 code has an E0 prefix. Plain codes stay below 128, so the sum
	// cannot meet one: keypad 7 gives 0x47, Home gives 128 + 0x47 = 0xC7.
	const unsigned E = 128;
	// Letters A..Z in SDL order
	static const unsigned char letters[26] = { 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
		0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C };
	// Set 1 numbers letters by their place on the keyboard, not by alphabet, hence the table: Q is
	// index 16 and gives 0x10.
	if(sdl >= SDL_SCANCODE_A && sdl <= SDL_SCANCODE_Z) return letters[sdl - SDL_SCANCODE_A];
	if(sdl >= SDL_SCANCODE_1 && sdl <= SDL_SCANCODE_0) return 0x02 + (sdl - SDL_SCANCODE_1); // 1..9 then 0 (0x0B)
	// F10 gives 0x3B + 9 = 0x44. F11 and F12 do not continue this run, so the switch has them.
	if(sdl >= SDL_SCANCODE_F1 && sdl <= SDL_SCANCODE_F10) return 0x3B + (sdl - SDL_SCANCODE_F1);
	// In SDL's order, 1 to 9 and then 0, so the last entry is keypad 0.
	static const unsigned char keypad[10] = { 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52 };
	if(sdl >= SDL_SCANCODE_KP_1 && sdl <= SDL_SCANCODE_KP_0) return keypad[sdl - SDL_SCANCODE_KP_1];
	switch(sdl) {
	case SDL_SCANCODE_RETURN: return 0x1C;
	case SDL_SCANCODE_ESCAPE: return 0x01;
	case SDL_SCANCODE_BACKSPACE: return 0x0E;
	case SDL_SCANCODE_TAB: return 0x0F;
	case SDL_SCANCODE_SPACE: return 0x39;
	case SDL_SCANCODE_MINUS: return 0x0C;
	case SDL_SCANCODE_EQUALS: return 0x0D;
	case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
	case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
	case SDL_SCANCODE_BACKSLASH: return 0x2B;
	// Shares its code with the backslash, so a code cannot always be turned back into one SDL key.
	case SDL_SCANCODE_NONUSHASH: return 0x2B;
	case SDL_SCANCODE_SEMICOLON: return 0x27;
	case SDL_SCANCODE_APOSTROPHE: return 0x28;
	case SDL_SCANCODE_GRAVE: return 0x29;
	case SDL_SCANCODE_COMMA: return 0x33;
	case SDL_SCANCODE_PERIOD: return 0x34;
	case SDL_SCANCODE_SLASH: return 0x35;
	case SDL_SCANCODE_CAPSLOCK: return 0x3A;
	case SDL_SCANCODE_F11: return 0x57;
	case SDL_SCANCODE_F12: return 0x58;
	case SDL_SCANCODE_PRINTSCREEN: return E + 0x37;
	case SDL_SCANCODE_SCROLLLOCK: return 0x46;
	// Num Lock has the same base code and differs only by the added 128.
	case SDL_SCANCODE_PAUSE: return 0x45;
	case SDL_SCANCODE_INSERT: return E + 0x52;
	case SDL_SCANCODE_HOME: return E + 0x47;
	case SDL_SCANCODE_PAGEUP: return E + 0x49;
	case SDL_SCANCODE_DELETE: return E + 0x53;
	case SDL_SCANCODE_END: return E + 0x4F;
	case SDL_SCANCODE_PAGEDOWN: return E + 0x51;
	case SDL_SCANCODE_RIGHT: return E + 0x4D;
	case SDL_SCANCODE_LEFT: return E + 0x4B;
	case SDL_SCANCODE_DOWN: return E + 0x50;
	case SDL_SCANCODE_UP: return E + 0x48;
	case SDL_SCANCODE_NUMLOCKCLEAR: return E + 0x45;
	case SDL_SCANCODE_KP_DIVIDE: return E + 0x35;
	case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
	case SDL_SCANCODE_KP_MINUS: return 0x4A;
	case SDL_SCANCODE_KP_PLUS: return 0x4E;
	case SDL_SCANCODE_KP_ENTER: return E + 0x1C;
	case SDL_SCANCODE_KP_PERIOD: return 0x53;
	case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
	case SDL_SCANCODE_APPLICATION: return E + 0x5D;
	case SDL_SCANCODE_LCTRL: return 0x1D;
	case SDL_SCANCODE_LSHIFT: return 0x2A;
	case SDL_SCANCODE_LALT: return 0x38;
	case SDL_SCANCODE_LGUI: return E + 0x5B;
	case SDL_SCANCODE_RCTRL: return E + 0x1D;
	case SDL_SCANCODE_RSHIFT: return 0x36;
	case SDL_SCANCODE_RALT: return E + 0x38;
	case SDL_SCANCODE_RGUI: return E + 0x5C;
	default: return 0;
	}
}

}
}
