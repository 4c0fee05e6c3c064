/*
 * Feeds known axis, button and hat values into a virtual SDL joystick and checks what Input and
 * Joystick make of them. SetUp attaches the device, opens the test's own handle to it and lets
 * findJoysticks find it. Values are set through handle and read through stick, with a poll between
 * the two: stick->update(), or input.update() where actions are tested. Pressed and released
 * compare one poll with the one before, so the number of polls matters as much as the values.
 */
#include "printed.h"
#include <base/input.h>
#include <base/joystick.h>
#include <gtest/gtest.h>
#include <SDL.h>

using namespace base;

namespace {

// A virtual device on SDL's joystick driver, found by the input object like a real one
class VirtualJoystick : public ::testing::Test {
	protected:
	void SetUp() override {
		// A failed ASSERT ends SetUp and skips the test body, but TearDown still runs: it relies
		// on handle being null and device negative for whatever was not made.
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
		device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 1);
		ASSERT_GE(device, 0) << SDL_GetError();
		handle = SDL_JoystickOpen(device);
		ASSERT_NE(handle, nullptr) << SDL_GetError();
		captureOutput();
		count = input.findJoysticks();
		found = capturedOutput();
		// Real joysticks may be found too, so the count is only a lower bound and the stick is
		// looked up by its device index.
		ASSERT_GE(count, 1);
		stick = input.getJoystick(device);
	}
	void TearDown() override {
		if(handle) SDL_JoystickClose(handle);
		if(device >= 0 && attached) SDL_JoystickDetachVirtual(device);
		SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
	}
	// Unplugs the device in mid-test. Clearing attached keeps TearDown from detaching the same
	// index twice; handle stays open for TearDown to close.
	void detach() {
		SDL_JoystickDetachVirtual(device);
		attached = false;
	}

	Input input;
	int device = -1;
	bool attached = true;
	SDL_Joystick* handle = nullptr;
	Joystick* stick = nullptr;
	int count = 0;
	std::string found;
};

}

TEST_F(VirtualJoystick, FoundWithItsAxesButtonsAndRanges) {
	EXPECT_EQ(stick->getDeviceID(), device);
	EXPECT_EQ(stick->getIndex(), device);
	EXPECT_EQ(stick->getAxisCount(), 6);
	EXPECT_EQ(stick->getButtonCount(), 32);
	EXPECT_NE(found.find(std::string("Joystick ") + stick->getName() + ": 6 axes, 32 buttons\n"), std::string::npos) << found;
	int ranges[12];
	stick->getAxisRanges(6, ranges);
	// The ranges are pairs of minimum and maximum, so axis 5 is at 2 * 5 = 10 and 11.
	EXPECT_EQ(ranges[10], -32768);
	EXPECT_EQ(ranges[11], 32767);
}

TEST_F(VirtualJoystick, AxesAndDeadZone) {
	const Sint16 values[6] = { 32767, -32768, 0, 3000, -3300, 16384 };
	for(int i = 0; i < 6; ++i) SDL_JoystickSetVirtualAxis(handle, i, values[i]);
	EXPECT_TRUE(stick->update());
	for(int i = 0; i < 6; ++i) EXPECT_EQ(stick->getRawAxis(i), values[i]) << i;
	// Range -32768..32767, dead zone 0.1: half 32767, live 29490, dead band within 3277 of the centre
	EXPECT_FLOAT_EQ(stick->getAxis(0), 1.0f);
	EXPECT_FLOAT_EQ(stick->getAxis(1), -1.0f);
	EXPECT_EQ(stick->getAxis(2), 0);
	EXPECT_EQ(stick->getAxis(3), 0);
	// The live part is counted in from each end: the dead band stops at 32767 - 29490 = 3277 above
	// but at -32768 + 29490 = -3278 below, so -3300 gives -22, not -23.
	EXPECT_FLOAT_EQ(stick->getAxis(4), -22 / 29490.0f);
	EXPECT_FLOAT_EQ(stick->getAxis(5), (16384 - 3277) / 29490.0f);
}

TEST_F(VirtualJoystick, ButtonsPressedAndReleasedAcrossPolls) {
	SDL_JoystickSetVirtualButton(handle, 3, SDL_PRESSED);
	SDL_JoystickSetVirtualButton(handle, 31, SDL_PRESSED);
	stick->update();
	EXPECT_TRUE(stick->isButtonPressed(3));
	EXPECT_TRUE(stick->isButtonDown(31));
	stick->update();
	EXPECT_FALSE(stick->isButtonPressed(3));
	EXPECT_TRUE(stick->isButtonDown(3));
	SDL_JoystickSetVirtualButton(handle, 3, SDL_RELEASED);
	stick->update();
	EXPECT_TRUE(stick->isButtonReleased(3));
	EXPECT_FALSE(stick->isButtonDown(3));
	EXPECT_FALSE(stick->isButtonReleased(31));
}

TEST_F(VirtualJoystick, HatDirections) {
	struct Case { Uint8 hat; Point direction; };
	const Case cases[] = {
		{ SDL_HAT_UP, Point(0, 1) }, { SDL_HAT_RIGHTUP, Point(1, 1) }, { SDL_HAT_RIGHT, Point(1, 0) },
		{ SDL_HAT_RIGHTDOWN, Point(1, -1) }, { SDL_HAT_DOWN, Point(0, -1) }, { SDL_HAT_LEFTDOWN, Point(-1, -1) },
		{ SDL_HAT_LEFT, Point(-1, 0) }, { SDL_HAT_LEFTUP, Point(-1, 1) }, { SDL_HAT_CENTERED, Point(0, 0) },
	};
	for(const Case& c : cases) {
		SDL_JoystickSetVirtualHat(handle, 0, c.hat);
		stick->update();
		EXPECT_EQ(stick->getHat(), c.direction) << (int)c.hat;
	}
}

TEST_F(VirtualJoystick, ActionsThroughInputUpdate) {
	int fire = input.getAction("fire"), steer = input.getAction("steer");
	input.bindJoystickButton(fire, stick->getIndex(), 0);
	// A negative threshold is passed by going below it: -30000 reads as (-30000 + 3278) / 29490,
	// about -0.91, beyond -0.5.
	input.bindJoystickAxis(steer, stick->getIndex(), 0, -0.5f);
	SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
	SDL_JoystickSetVirtualAxis(handle, 0, -30000);
	input.update();
	EXPECT_TRUE(input.isActionPressed(fire));
	EXPECT_TRUE(input.isActionPressed(steer));
	input.update();
	EXPECT_FALSE(input.isActionPressed(steer));
	EXPECT_TRUE(input.isActionDown(steer));
	SDL_JoystickSetVirtualAxis(handle, 0, 0);
	input.update();
	EXPECT_TRUE(input.isActionReleased(steer));
}

TEST_F(VirtualJoystick, FailedPollKeepsThePreviousValues) {
	SDL_JoystickSetVirtualAxis(handle, 0, 20000);
	SDL_JoystickSetVirtualButton(handle, 2, SDL_PRESSED);
	SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_LEFT);
	ASSERT_TRUE(stick->update());
	EXPECT_TRUE(stick->isButtonPressed(2));
	detach();
	EXPECT_FALSE(stick->update());
	EXPECT_EQ(stick->getRawAxis(0), 20000);
	EXPECT_TRUE(stick->isButtonDown(2));
	EXPECT_FALSE(stick->isButtonPressed(2)); // nothing was read, so nothing changed
	EXPECT_EQ(stick->getHat(), Point(-1, 0));
}
