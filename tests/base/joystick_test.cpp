/*
 * Checks how a joystick turns raw polled readings into axis values, button changes and hat
 * directions, and how Input hands out its list of joysticks. The tests feed readings through
 * setState by way of ScriptedStick and then query the getters. Pressed and released states depend
 * on the poll before, so the order of reads within a test matters.
 */
#include <base/input.h>
#include <base/joystick.h>
#include <gtest/gtest.h>

using namespace base;

namespace {

// Takes readings the test hands it, as a device poll would
struct ScriptedStick : Joystick {
	ScriptedStick(int axes = 6, int buttons = 32) : Joystick(axes, buttons) {}
	// At most six axes may be given, the size of the array. Those left out go in as 0 and still
	// count as read, because the default flags set all six bits.
	void read(std::initializer_list<int> axes, unsigned buttons = 0, int hat = 65535, unsigned axisFlags = 0x3F) {
		int values[6] = {};
		int i = 0;
		for(int v : axes) values[i++] = v;
		setState(values, axisFlags, buttons, hat);
	}
};

}

TEST(Joystick, ConstructionDefaults) {
	// Eight axes are asked for but six are kept, so the last pair of limits, for axis 5, lands at
	// indices 10 and 11.
	Joystick j(8, 12);
	EXPECT_EQ(j.getAxisCount(), 6);
	EXPECT_EQ(j.getButtonCount(), 12);
	EXPECT_EQ(j.getIndex(), -1);
	EXPECT_EQ(j.getDeviceID(), -1);
	EXPECT_FLOAT_EQ(j.getDeadZone(), 0.1f);
	int ranges[16] = {};
	j.getAxisRanges(8, ranges);
	EXPECT_EQ(ranges[10], -100);
	EXPECT_EQ(ranges[11], 100);
	EXPECT_EQ(ranges[12], 0); // only six pairs copied
	// A joystick without a device reads nothing and changes nothing
	EXPECT_FALSE(j.update());
	Joystick none(0, 0);
	EXPECT_EQ(none.getAxis(0), 0);
	EXPECT_EQ(none.getRawAxis(0), 0);
}

TEST(Joystick, AxisReadsMinusOneToOneWithADeadBand) {
	// The dead band is cut out and the rest stretched back to full scale: raw 11 of 100 gives
	// (0.11 - 0.1) / 0.9 = 1/90, and -55 gives -(0.55 - 0.1) / 0.9 = -0.5.
	struct Case { int min, max; float deadZone; int raw; float value; };
	const Case cases[] = {
		{ 0, 65535, 0.1f, 65535, 1.0f }, { 0, 65535, 0.1f, 0, -1.0f }, { 0, 65535, 0.1f, 32767, 0 },
		{ -100, 100, 0.1f, 10, 0 }, { -100, 100, 0.1f, -10, 0 }, { -100, 100, 0.1f, 11, 1 / 90.0f },
		{ -100, 100, 0.1f, -55, -0.5f }, { -100, 100, 0.0f, 1, 0.01f },
		// No live band to divide by: reads 0 rather than infinity or NaN
		{ -100, 100, 1.0f, 100, 0 }, { 5, 5, 0.1f, 5, 0 }, { -100, 100, 2.0f, 100, 0 },
	};
	for(const Case& c : cases) {
		ScriptedStick j;
		int range[2] = { c.min, c.max };
		j.setAxisRanges(1, range);
		j.setDeadZone(c.deadZone);
		j.read({ c.raw });
		EXPECT_EQ(j.getRawAxis(0), c.raw);
		EXPECT_FLOAT_EQ(j.getAxis(0), c.value) << c.min << ".." << c.max << " dead " << c.deadZone << " raw " << c.raw;
	}
	ScriptedStick j;
	EXPECT_EQ(j.getAxis(6), 0);
	EXPECT_EQ(j.getAxis(-1), 0);
}

TEST(Joystick, ButtonChangesAcrossPolls) {
	ScriptedStick j;
	j.read({}, 1u << 3);
	EXPECT_TRUE(j.isButtonPressed(3));
	EXPECT_TRUE(j.isButtonDown(3));
	// Button 3 is held over from the last poll, so it is down but no longer newly pressed. Button
	// 31 uses the top bit of the mask.
	j.read({}, 1u << 3 | 1u << 31);
	EXPECT_FALSE(j.isButtonPressed(3));
	EXPECT_TRUE(j.isButtonDown(3));
	EXPECT_TRUE(j.isButtonPressed(31));
	j.read({}, 1u << 31);
	EXPECT_TRUE(j.isButtonReleased(3));
	EXPECT_FALSE(j.isButtonDown(3));
	EXPECT_FALSE(j.isButtonReleased(31));
	for(int b : { -1, 32, 255 }) EXPECT_FALSE(j.isButtonDown(b));
}

TEST(Joystick, AxesWithoutAReadingKeepTheirValues) {
	ScriptedStick j;
	j.read({ 10, 20, 30 });
	// The flags mark axis 1 alone as read, so the zeros passed for axes 0 and 2 must not overwrite
	// 10 and 30.
	j.read({ 0, 99, 0 }, 0, 65535, 1u << 1);
	EXPECT_EQ(j.getRawAxis(0), 10);
	EXPECT_EQ(j.getRawAxis(1), 99);
	EXPECT_EQ(j.getRawAxis(2), 30);
}

TEST(Joystick, HatAnglesGiveDirections) {
	// Angles are hundredths of a degree clockwise from up, so 4500 is up and right. A full turn of
	// 36000 still means up; anything beyond it, or negative, is centred.
	struct Case { int angle; Point hat; };
	const Case cases[] = {
		{ 0, Point(0, 1) }, { 4500, Point(1, 1) }, { 9000, Point(1, 0) }, { 13500, Point(1, -1) },
		{ 18000, Point(0, -1) }, { 22500, Point(-1, -1) }, { 27000, Point(-1, 0) }, { 31500, Point(-1, 1) },
		{ 36000, Point(0, 1) }, { 36001, Point(0, 0) }, { 65535, Point(0, 0) }, { -1, Point(0, 0) },
	};
	for(const Case& c : cases) {
		ScriptedStick j;
		j.read({}, 0, c.angle);
		EXPECT_EQ(j.getHat(), c.hat) << c.angle;
	}
}

TEST(JoystickList, MissingEntriesGiveTheSharedEmptyJoystick) {
	Input input;
	Joystick* empty = input.getJoystick(5);
	EXPECT_EQ(empty->getAxis(0), 0);
	EXPECT_EQ(empty->getAxisCount(), 0);
	EXPECT_EQ(empty->getDeviceID(), -1);
	EXPECT_FLOAT_EQ(empty->getDeadZone(), 0.1f);
	EXPECT_EQ(input.getJoystick(-1), empty);

	Joystick* j = new Joystick(2, 4);
	// Setting index 2 in an empty list makes it three long, with entries 0 and 1 left empty.
	EXPECT_EQ(input.setJoystick(j, 2), 2);
	EXPECT_EQ(input.getJoystickCount(), 3);
	EXPECT_EQ(input.getJoystick(0), empty);
	EXPECT_EQ(input.getJoystick(1), empty);
	EXPECT_EQ(input.getJoystick(2), j);
	EXPECT_EQ(j->getIndex(), 2);

	// Replacing deletes the old one; appending goes after the end
	Joystick* k = new Joystick(2, 4);
	EXPECT_EQ(input.setJoystick(k, 2), 2);
	EXPECT_EQ(input.getJoystick(2), k);
	EXPECT_EQ(input.setJoystick(new Joystick(1, 1)), 3);
	EXPECT_EQ(input.setJoystick(nullptr), -1);
	input.updateJoysticks(); // empty entries skipped
}
