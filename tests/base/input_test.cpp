#include "printed.h"
#include "fakes.h"
#include <base/game.h>
#include <base/inifile.h>
#include <base/input.h>
#include <base/joystick.h>
#include <gtest/gtest.h>
#include <cstring>
#include <utility>
#include <vector>

using namespace base;

namespace {

const unsigned E = 128; // extended keys

// A joystick whose readings the test sets between polls
struct FakeStick : Joystick {
	int axes[6] = {};
	unsigned buttons = 0;
	FakeStick() : Joystick(2, 8) {}
	bool update() override {
		setState(axes, 3, buttons, 65535);
		return true;
	}
};

struct KeyCase { unsigned scan; int key; char plain, shifted; };

}

TEST(InputKeys, ScanCodesGiveBritishKeysAndCharacters) {
	Input input;
	const KeyCase cases[] = {
		{ 0x03, KEY_2, '2', '"' }, { 0x04, KEY_3, '3', '\xA3' }, { 0x0B, KEY_0, '0', ')' },
		{ 0x1E, KEY_A, 'a', 'A' }, { 0x28, KEY_APOSTROPHE, '\'', '@' }, { 0x2B, KEY_HASH, '#', '~' },
		{ 0x29, KEY_GRAVE, '`', '\xAC' }, { 0x56, KEY_BACKSLASH, '\\', '|' },
		{ 0x53, KEY_DECIMAL, '.', '.' }, { 0x58, KEY_F12, 0, 0 }, { 0x48, KEY_NUMPAD_8, '8', '8' },
		{ E + 0x48, KEY_UP, 0, 0 }, { E + 0x1C, KEY_ENTER, '\n', '\n' }, { 0x1C, KEY_RETURN, '\n', '\n' },
		{ E + 0x35, KEY_DIVIDE, '/', '/' }, { 0x35, KEY_SLASH, '/', '?' }, { E + 0x1D, KEY_RCONTROL, 0, 0 },
		{ 0x38, KEY_LALT, 0, 0 }, { E + 0x38, KEY_RALT, 0, 0 }, { 0x44, KEY_NONE, 0, 0 }, // F10 has no scan code
	};
	for(const KeyCase& c : cases) {
		for(int shift = 0; shift < 2; ++shift) {
			input.update();
			if(shift) input.keyEvent(0x2A, true);
			input.keyEvent(c.scan, true);
			EXPECT_EQ(input.getLastKey(), c.key) << std::hex << c.scan;
			EXPECT_EQ(input.getLastChar(), shift ? c.shifted : c.plain) << std::hex << c.scan << " shift " << shift;
			input.keyEvent(c.scan, false);
			if(shift) input.keyEvent(0x2A, false);
		}
	}
	// Shift released again: plain character
	input.update();
	input.keyEvent(0x03, true);
	EXPECT_EQ(input.getLastChar(), '2');
}

TEST(InputKeys, ScanCodesBeyondTheTableAreKeyNone) {
	Input input;
	for(unsigned scan : { 256u, E + 0xFFu, 0xFFFFFFFFu }) {
		input.update();
		input.keyEvent(scan, true);
		EXPECT_EQ(input.getLastKey(), KEY_NONE);
		EXPECT_TRUE(input.isKeyDown(KEY_NONE));
		input.keyEvent(scan, false);
	}
	EXPECT_EQ(Input::scanToKey(E + 0x4B), KEY_LEFT);
}

TEST(InputKeys, ModifiersFollowTheirKeys) {
	Input input;
	struct { unsigned scan; int modifier; } cases[] = {
		{ 0x1D, MOD_CONTROL }, { E + 0x1D, MOD_CONTROL }, { 0x2A, MOD_SHIFT }, { 0x36, MOD_SHIFT },
		{ 0x38, MOD_ALT }, { E + 0x5B, MOD_SYSTEM }, { E + 0x5C, MOD_SYSTEM }, { E + 0x38, 0 }, { 0x1E, 0 },
	};
	for(auto c : cases) {
		input.keyEvent(c.scan, true);
		EXPECT_EQ(input.getModifiers(), c.modifier) << std::hex << c.scan;
		input.keyEvent(c.scan, false);
		EXPECT_EQ(input.getModifiers(), 0);
	}
	input.keyEvent(0x1D, true);
	input.keyEvent(0x38, true);
	EXPECT_EQ(input.getModifiers(), MOD_CONTROL | MOD_ALT);
}

TEST(InputKeys, StepFlagsLastOneStep) {
	Input input;
	input.update();
	input.keyEvent(0x11, true);
	EXPECT_TRUE(input.isKeyPressed(KEY_W));
	EXPECT_TRUE(input.isKeyDown(KEY_W));
	input.update();
	EXPECT_FALSE(input.isKeyPressed(KEY_W));
	EXPECT_TRUE(input.isKeyDown(KEY_W));
	EXPECT_EQ(input.getLastKey(), 0);
	input.keyEvent(0x11, false);
	EXPECT_TRUE(input.isKeyReleased(KEY_W));
	EXPECT_EQ(input.getLastKey(), 0); // a release leaves the last key alone
	input.update();
	EXPECT_FALSE(input.isKeyReleased(KEY_W));
}

// A key pressed and let go within one step (a tap quicker than a frame) is seen held for that step and
// let go in the next, so an action read by its held state never misses it; its modifier goes at once
TEST(InputKeys, TapWithinOneStepIsHeldForThatStep) {
	Input input;
	input.bindKey(4, KEY_SPACE);
	input.update();
	input.keyEvent(0x39, true);
	input.keyEvent(0x39, false);
	EXPECT_TRUE(input.isKeyDown(KEY_SPACE));
	EXPECT_TRUE(input.isActionDown(4));
	EXPECT_TRUE(input.isActionPressed(4));
	EXPECT_FALSE(input.isActionReleased(4));
	input.update();
	EXPECT_FALSE(input.isActionDown(4));
	EXPECT_TRUE(input.isActionReleased(4));
	input.update();
	EXPECT_FALSE(input.isActionReleased(4));

	// Down, up and down again in one step leaves it held with nothing pending
	input.keyEvent(0x39, true);
	input.keyEvent(0x39, false);
	input.keyEvent(0x39, true);
	input.update();
	EXPECT_TRUE(input.isActionDown(4));
	EXPECT_FALSE(input.isActionReleased(4));

	// A tapped shift shifts only what came while it was down
	input.update();
	input.keyEvent(0x2A, true);
	input.keyEvent(0x2A, false);
	input.keyEvent(0x03, true);
	EXPECT_TRUE(input.isKeyDown(KEY_LSHIFT));
	EXPECT_EQ(input.getModifiers(), 0);
	EXPECT_EQ(input.getLastChar(), '2');
}

TEST(InputKeys, EveryPressOfAStepIsQueuedInOrder) {
	Input input;
	input.update();
	// Shift, h, i, shift up, 1, and a held h repeating: all within one step
	const struct { unsigned scan; bool down; } events[] = {
		{ 0x2A, true }, { 0x23, true }, { 0x23, false }, { 0x17, true }, { 0x2A, false }, { 0x02, true }, { 0x23, true }, { 0x23, true },
	};
	for(const auto& e : events) input.keyEvent(e.scan, e.down);
	std::vector<std::pair<int, char>> queued;
	for(int i = 0; i < input.getKeyPressCount(); ++i) queued.emplace_back(input.getKeyPresses()[i].key, input.getKeyPresses()[i].character);
	EXPECT_EQ(queued, (std::vector<std::pair<int, char>> { { KEY_LSHIFT, 0 }, { KEY_H, 'H' }, { KEY_I, 'I' }, { KEY_1, '1' }, { KEY_H, 'h' }, { KEY_H, 'h' } }));
	EXPECT_EQ(input.getLastKey(), KEY_H);
	EXPECT_EQ(input.getLastChar(), 'h');
	// Each press keeps the modifiers held as it went down
	EXPECT_EQ(input.getKeyPresses()[1].modifiers, MOD_SHIFT);
	EXPECT_EQ(input.getKeyPresses()[3].modifiers, 0);
	input.update();
	EXPECT_EQ(input.getKeyPressCount(), 0);

	// A flood keeps the first presses and drops the rest rather than overrunning the queue
	for(int i = 0; i < Input::KEY_QUEUE_SIZE + 10; ++i) input.keyEvent(0x1E, true);
	EXPECT_EQ(input.getKeyPressCount(), Input::KEY_QUEUE_SIZE);
	EXPECT_EQ(input.getKeyPresses()[Input::KEY_QUEUE_SIZE - 1].key, KEY_A);
}

TEST(InputActions, NewNamesGetUnusedIds) {
	Input input;
	EXPECT_EQ(input.getAction("forward"), 0);
	EXPECT_EQ(input.getAction("back"), 1);
	EXPECT_EQ(input.getAction("forward"), 0);
	EXPECT_EQ(input.getAction("left"), 2);

	Input gaps;
	EXPECT_EQ(gaps.setAction("jump", 7), 7);
	EXPECT_EQ(gaps.getAction("run"), 1);
	// The count of names is 2, but a name set by hand already holds it
	EXPECT_EQ(gaps.setAction("fire", 2), 2);
	int id = gaps.getAction("duck");
	EXPECT_NE(id, 1);
	EXPECT_NE(id, 2);
	EXPECT_NE(id, 7);
	EXPECT_STREQ(gaps.getActionName(id), "duck");
	EXPECT_STREQ(gaps.getActionName(7), "jump");
	EXPECT_EQ(gaps.getActionName(99), nullptr);
	EXPECT_EQ(gaps.getAction(nullptr), -1);
}

TEST(InputActions, SetActionOnAKnownNameWarns) {
	Input input;
	input.getAction("forward");
	input.getAction("back");
	captureOutput();
	EXPECT_EQ(input.setAction("forward", 1), 1);
	EXPECT_EQ(input.setAction("back", 5), 5);
	EXPECT_EQ(capturedOutput(),
		"Warning: setAction forward already exists as back\nWarning: setAction back already exists as (none)\n");
	EXPECT_EQ(input.getAction("forward"), 1);
	EXPECT_EQ(input.getAction("back"), 5);
}

TEST(InputActions, KeyBindingsAnswerDownPressedReleased) {
	Input input;
	input.bindKey(0, KEY_W, KEY_UP);
	input.bindKey(3, KEY_S | MOD_SHIFT);
	EXPECT_EQ(input.getBindings(0), (std::vector<uint32_t> { KEY_W, KEY_UP }));
	EXPECT_EQ(input.getBindings(3), (std::vector<uint32_t> { KEY_S | 4 << 10 }));
	EXPECT_TRUE(input.getBindings(1).empty()); // grown with empty lists

	input.update();
	input.keyEvent(E + 0x48, true); // up
	EXPECT_TRUE(input.isActionDown(0));
	EXPECT_TRUE(input.isActionPressed(0));
	input.update();
	EXPECT_TRUE(input.isActionDown(0));
	EXPECT_FALSE(input.isActionPressed(0));
	input.keyEvent(E + 0x48, false);
	EXPECT_FALSE(input.isActionDown(0));
	EXPECT_TRUE(input.isActionReleased(0));

	// A binding with a modifier needs it held
	input.update();
	input.keyEvent(0x1F, true);
	EXPECT_FALSE(input.isActionPressed(3));
	input.keyEvent(0x2A, true);
	input.keyEvent(0x1F, true); // repeat while shift is held
	EXPECT_TRUE(input.isActionPressed(3));
	EXPECT_TRUE(input.isActionDown(3));

	for(int id : { -1, 4, 1000 }) {
		EXPECT_FALSE(input.isActionDown(id));
		EXPECT_FALSE(input.isActionPressed(id));
		EXPECT_FALSE(input.isActionReleased(id));
	}
	input.clearBindings(3);
	EXPECT_FALSE(input.isActionDown(3));
	input.clearBindings(1000);
	input.bindKey(-1, KEY_A); // ignored, not grown
	input.clearBindings();
	EXPECT_TRUE(input.getBindings(0).empty());
}

TEST(InputActions, MouseAndJoystickButtons) {
	Input input;
	FakeStick* stick = new FakeStick();
	input.setJoystick(new FakeStick(), -1);
	input.setJoystick(stick, -1);
	input.bindMouseButton(0, 2);
	input.bindJoystickButton(1, 1, 3);
	input.bindJoystickButton(2, 4, 3); // no such joystick
	EXPECT_EQ(input.getBindings(1)[0], 3u | 2 << 8 | 1 << 10);

	input.update();
	input.mouseButtonEvent(3, true, Point());
	EXPECT_TRUE(input.isActionPressed(0));
	EXPECT_TRUE(input.isActionDown(0));
	input.update();
	EXPECT_FALSE(input.isActionPressed(0));
	input.mouseButtonEvent(3, false, Point());
	EXPECT_TRUE(input.isActionReleased(0));
	EXPECT_FALSE(input.isActionDown(0));

	stick->buttons = 1 << 3;
	input.update();
	EXPECT_TRUE(input.isActionPressed(1));
	EXPECT_TRUE(input.isActionDown(1));
	EXPECT_FALSE(input.isActionDown(2));
	input.update();
	EXPECT_FALSE(input.isActionPressed(1));
	EXPECT_TRUE(input.isActionDown(1));
	stick->buttons = 0;
	input.update();
	EXPECT_TRUE(input.isActionReleased(1));
	EXPECT_FALSE(input.isActionDown(1));
}

TEST(InputActions, AxisBindingsFireBeyondTheirThresholds) {
	// Range -100..100 with dead zone 0.1: raw 90 reads 0.888 (x 127 = 112), raw 55 reads 0.5 (63)
	struct Case { float threshold; int raw; bool down; };
	const Case cases[] = {
		{ 0.5f, 90, true }, { 0.5f, 55, false }, { 0.5f, 56, true }, { 0.5f, -90, false },
		{ -0.5f, -90, true }, { -0.5f, -55, false }, { -0.5f, 90, false },
		{ 0.0f, 100, false }, { 0.0f, -100, false },
	};
	for(const Case& c : cases) {
		Input input;
		FakeStick* stick = new FakeStick();
		input.setJoystick(stick, 0);
		input.bindJoystickAxis(5, 0, 1, c.threshold);
		stick->axes[1] = c.raw;
		input.update();
		EXPECT_EQ(input.isActionDown(5), c.down) << c.threshold << " " << c.raw;
		EXPECT_EQ(input.isActionPressed(5), c.down) << c.threshold << " " << c.raw;
		input.update();
		EXPECT_FALSE(input.isActionPressed(5));
		EXPECT_EQ(input.isActionDown(5), c.down);
		stick->axes[1] = 0;
		input.update();
		EXPECT_EQ(input.isActionReleased(5), c.down);
		EXPECT_FALSE(input.isActionDown(5));
	}
}

TEST(InputActions, WordsOutsideWhatBindsNeverFire) {
	// Words as a saved file may carry them: an axis entry this process never made, bit numbers past the masks
	struct OpenInput : Input {
		using Input::addBinding;
	} input;
	FakeStick* stick = new FakeStick();
	input.setJoystick(stick, 0);
	input.bindJoystickAxis(0, 0, 0, 0.5f);
	stick->axes[0] = 100;
	stick->buttons = 0xFF;
	input.addBinding(1, 1u | Input::BIND_JOYSTICK_AXIS << 8);
	input.addBinding(1, 200u | Input::BIND_JOYSTICK_AXIS << 8);
	input.addBinding(1, 40u | Input::BIND_MOUSE << 8);
	input.addBinding(1, 200u | Input::BIND_JOYSTICK_BUTTON << 8);
	input.addBinding(1, 0xFFFF0000u | KEY_A);
	input.update();
	input.mouseButtonEvent(1, true, Point());
	EXPECT_TRUE(input.isActionDown(0));
	EXPECT_FALSE(input.isActionDown(1));
	EXPECT_FALSE(input.isActionPressed(1));
	input.keyEvent(0x1E, true);
	EXPECT_TRUE(input.isActionDown(1)); // the bits above the word are not part of it
}

namespace {

class InputMouse : public ::testing::Test {
	protected:
	void SetUp() override {
		window = new FakeWindow(320, 200);
		window->cursor.set(10, 150);
		game = new Game(window, &clock);
		input = Game::getInput();
	}
	void TearDown() override {
		delete game;
		Game::cleanup();
	}
	FakeClock clock;
	FakeWindow* window;
	Game* game;
	Input* input;
};

}

TEST_F(InputMouse, PositionGrowsUpwardsAndMovementIsPerStep) {
	EXPECT_EQ(input->getMouse()->getPosition(), Point(10, 50));
	window->cursor.set(30, 140);
	input->update();
	EXPECT_EQ(input->getMouse()->getPosition(), Point(30, 60));
	EXPECT_EQ(input->getMouse()->dx, 20);
	EXPECT_EQ(input->getMouse()->dy, 10);
	input->mouseWheelEvent(1);
	input->mouseWheelEvent(0.5f);
	EXPECT_FLOAT_EQ(input->getMouse()->wheel, 1.5f);
	input->update();
	EXPECT_EQ(input->getMouse()->dx, 0);
	EXPECT_EQ(input->getMouse()->wheel, 0);
}

// The step reads where the mouse is now; a press keeps where it went down (window pixels, y down, as
// the events give it), with y upwards like the position, since the mouse can move on within a step
TEST_F(InputMouse, APressKeepsWhereItWentDown) {
	window->cursor.set(200, 20);
	input->update();
	input->mouseButtonEvent(1, true, Point(30, 150));
	EXPECT_EQ(input->getMouse()->getPosition(), Point(200, 180));
	EXPECT_EQ(input->getMouse()->getPressPosition(), Point(30, 50));
	input->update();
	input->mouseButtonEvent(3, true, Point(40, 190));
	input->mouseButtonEvent(1, false, Point(50, 10));	// a release moves no press
	EXPECT_EQ(input->getMouse()->getPressPosition(), Point(40, 10));
}

TEST_F(InputMouse, WarpsAreNotCountedAsMovement) {
	for(bool warps : { true, false }) {
		window->warpSucceeds = warps;
		input->update();
		Point start = input->getMouse()->getPosition();
		window->cursor.x += 7; // the user moves 7 right, 3 up
		window->cursor.y -= 3;
		input->setMousePosition(160, 100);
		if(warps) {
			EXPECT_EQ(window->cursor, Point(160, 100));
			EXPECT_EQ(input->getMouse()->getPosition(), Point(160, 100));
		}
		else EXPECT_EQ(input->getMouse()->getPosition(), start);
		window->cursor.x += 1;
		input->update();
		EXPECT_EQ(input->getMouse()->dx, 8) << "warp " << warps;
		EXPECT_EQ(input->getMouse()->dy, 3) << "warp " << warps;
	}
}

TEST(InputBindings, IniRoundTripKeepsEveryBindingOfAnAction) {
	Input input;
	int forward = input.getAction("forward"), fire = input.getAction("fire");
	input.setAction("steer", 4);
	input.bindKey(forward, KEY_W, KEY_UP);
	input.bindKey(forward, KEY_F | MOD_CONTROL);
	input.bindMouseButton(fire, 0);
	input.bindJoystickButton(fire, 1, 7);
	input.bindJoystickAxis(4, 2, 0, 0.5f);
	input.bindKey(9, KEY_Q); // no name: not saved
	INIFile ini;
	ini["input"].set("stale", INIFile::Value(1));
	// Saving again replaces what the section held instead of adding to it
	input.saveBindings(ini);
	input.saveBindings(ini);

	std::string path = testing::TempDir() + "input_bindings_test.ini";
	ASSERT_TRUE(ini.save(path.c_str()));
	INIFile read;
	read.load(path.c_str());
	remove(path.c_str());

	int forwardLines = 0;
	for(const INIFile::Section::Entry& e : read["input"]) forwardLines += e.key && strcmp(e.key, "forward") == 0;
	EXPECT_EQ(forwardLines, 3);
	EXPECT_FALSE(read["input"].contains("stale"));

	Input loaded;
	loaded.loadBindings(read);
	int loadedForward = loaded.getAction("forward"), loadedFire = loaded.getAction("fire"), loadedSteer = loaded.getAction("steer");
	EXPECT_EQ(loaded.getBindings(loadedForward), input.getBindings(forward));
	EXPECT_EQ(loaded.getBindings(loadedFire), input.getBindings(fire));
	EXPECT_EQ(loaded.getBindings(loadedSteer), input.getBindings(4));
	EXPECT_EQ(loaded.getBindings(loadedForward).size(), 3u);

	loaded.update();
	loaded.keyEvent(E + 0x48, true);
	EXPECT_TRUE(loaded.isActionPressed(loadedForward));
	loaded.keyEvent(0x21, true);
	EXPECT_FALSE(loaded.isActionDown(loadedFire));
	loaded.mouseButtonEvent(1, true, Point());
	EXPECT_TRUE(loaded.isActionDown(loadedFire));
}

TEST(InputBindings, LoadingWithoutASectionOrWithBadValues) {
	Input input;
	INIFile empty;
	input.loadBindings(empty);
	EXPECT_TRUE(input.getBindings(0).empty());
	INIFile ini;
	ini.parse("[input]\njump=abc\njump=75\nrun=-1\n");
	input.loadBindings(ini);
	int jump = input.getAction("jump");
	EXPECT_EQ(input.getBindings(jump), (std::vector<uint32_t> { 0, KEY_SPACE }));
	input.update();
	input.keyEvent(0x39, true);
	EXPECT_TRUE(input.isActionPressed(jump));
	EXPECT_FALSE(input.isActionDown(input.getAction("run"))); // every bit set: an axis entry that is not there
}

// A click whose press and release both arrive within one step is seen held for that step and let go
// in the next, so widgets that read the held state never miss it
TEST(Input, ClickWithinOneStepIsHeldForThatStep) {
	Input input;
	input.bindMouseButton(0, 0);	// bit 0: the left button, event button 1
	input.update();
	input.mouseButtonEvent(1, true, Point());
	input.mouseButtonEvent(1, false, Point());
	EXPECT_EQ(input.getMouse()->button & 1, 1);
	EXPECT_EQ(input.getMouse()->pressed & 1, 1);
	EXPECT_EQ(input.getMouse()->released & 1, 0);
	EXPECT_TRUE(input.isActionPressed(0));
	input.update();
	EXPECT_EQ(input.getMouse()->button & 1, 0);
	EXPECT_EQ(input.getMouse()->released & 1, 1);
	EXPECT_TRUE(input.isActionReleased(0));
	input.update();
	EXPECT_EQ(input.getMouse()->released & 1, 0);

	// Down, up and down again in one step leaves it held with nothing pending
	input.mouseButtonEvent(1, true, Point());
	input.mouseButtonEvent(1, false, Point());
	input.mouseButtonEvent(1, true, Point());
	input.update();
	EXPECT_EQ(input.getMouse()->button & 1, 1);
	EXPECT_EQ(input.getMouse()->released & 1, 0);
}
