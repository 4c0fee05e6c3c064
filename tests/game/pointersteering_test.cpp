#include "pointersteering.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

const float STEP = 1.0f / 60;
/// Game time when a press goes down
const float START = 10;
/// The pointer well off the ship, and where it meets the sea from her
const vec2 FAR(200, 120), TO_POINTER(30, 18);

/// A step with nothing pressed, the pointer and the keys the game's
PointerSteering::Step still(float time, vec2 at = FAR) {
	PointerSteering::Step s;
	s.time = time;
	s.free = s.keyboard = true;
	s.fromCentre = at;
	s.onSea = true;
	s.toPointer = TO_POINTER;
	return s;
}

}

// The left button held for a while and let go: a quick still click fires; a press held still steers
// once its half second is out, and moved, at once; on the ship it stops her; a press the game began
// with (the one that left the title) steers only once moved and never fires; one the editor or the
// console took does nothing
TEST(PointerSteering, APressFiresSteersOrStopsByHowItIsHeld) {
	struct Case {
		const char* what;
		vec2 at;
		bool onSea;
		float held, movesAt;	// seconds after the press; movesAt < 0: never
		bool carried, free;
		float steersFrom;	// seconds after the press; < 0: never
		bool course;	// toward the pointer, else the zero course
		int shots;
	};
	const Case cases[] = {
		{ "quick click", FAR, true, 0.2f, -1, false, true, -1, false, 1 },
		{ "click let go just inside its half second", FAR, true, 0.45f, -1, false, true, -1, false, 1 },
		{ "still hold", FAR, true, 1, -1, false, true, 0.5f, true, 0 },
		{ "press moved", FAR, true, 0.3f, 0.1f, false, true, 0.1f, true, 0 },
		{ "still hold over the sky", FAR, false, 1, -1, false, true, 0.5f, false, 0 },
		{ "still hold on the ship", vec2(12, -20), true, 1, -1, false, true, 0.5f, false, 0 },
		{ "quick click on the ship", vec2(12, -20), true, 0.2f, -1, false, true, -1, false, 1 },
		{ "press from the title, still", FAR, true, 1, -1, true, true, -1, false, 0 },
		{ "press from the title, moved", FAR, true, 1, 0.2f, true, true, 0.2f, true, 0 },
		{ "quick click the editor took", FAR, true, 0.2f, -1, false, false, -1, false, 0 },
		{ "still hold the editor took", FAR, true, 1, -1, false, false, -1, false, 0 },
		{ "press moved the editor took", FAR, true, 0.3f, 0.1f, false, false, -1, false, 0 },
	};
	for(const Case& c : cases) {
		PointerSteering pointer;
		float steered = -1, sail = 0;
		vec2 course;
		int shots = 0;
		bool down = true;
		for(int i = 0; i < 120; ++i) {
			float after = i * STEP;
			PointerSteering::Step s = still(START + after, c.at);
			s.free = c.free;
			s.onSea = c.onSea;
			s.pressed = i == 0 && !c.carried;
			if(down && after >= c.held) down = false, s.released = true;
			s.buttons = down ? 1 : 0;
			s.moved = c.movesAt >= 0 && i == (int)lroundf(c.movesAt / STEP);
			s.offPress = c.movesAt >= 0 && i >= (int)lroundf(c.movesAt / STEP);
			PointerSteering::Order order = pointer.update(s);
			if(order.steer && steered < 0) steered = after, course = order.course, sail = order.sail;
			shots += order.fire;
			EXPECT_FALSE(order.steer && !down) << c.what << ": steered with the button up, " << after << " s after the press";
		}
		if(c.steersFrom < 0) {
			EXPECT_LT(steered, 0) << c.what << ": steered " << steered << " s after the press";
		} else {
			EXPECT_NEAR(steered, c.steersFrom, 1.5f * STEP) << c.what;
			EXPECT_EQ(course, c.course ? TO_POINTER : vec2()) << c.what << ": course (" << course.x << ", " << course.y << ")";
			// Toward the pointer under sail; on the ship the sail comes down
			if(c.at == FAR) {
				EXPECT_GT(sail, 0) << c.what;
			} else {
				EXPECT_LE(sail, 0) << c.what;
			}
		}
		EXPECT_EQ(shots, c.shots) << c.what;
	}
}

// A pointer moved and at once pressed: the movement of the press's own step came before it, and so did
// a move that came in with the press (the step read the pointer before the press went down, the next
// measures the move to it). Only leaving where it went down moves the press
TEST(PointerSteering, MovementBeforeThePressIsNotItsOwn) {
	struct Case {
		const char* what;
		bool movedInPressStep, offInPressStep, movedNext;
		int leavesAt;	// step the pointer leaves where the press went down; < 0: never
		bool steers;
		int shots;
	};
	const Case cases[] = {
		{ "moved in the press's step", true, false, false, -1, false, 1 },
		{ "moved in with the press", false, true, true, -1, false, 1 },
		{ "moved before and during", true, false, false, 3, true, 0 },
	};
	for(const Case& c : cases) {
		PointerSteering pointer;
		bool steered = false;
		int shots = 0;
		for(int i = 0; i < 60; ++i) {
			PointerSteering::Step s = still(START + i * STEP);
			bool down = i * STEP < 0.1f;
			s.pressed = i == 0;
			s.released = !down && (i - 1) * STEP < 0.1f;
			s.buttons = down ? 1 : 0;
			s.moved = (i == 0 && c.movedInPressStep) || (i == 1 && c.movedNext) || (c.leavesAt >= 0 && i == c.leavesAt);
			s.offPress = (i == 0 && c.offInPressStep) || (c.leavesAt >= 0 && i >= c.leavesAt);
			PointerSteering::Order order = pointer.update(s);
			steered |= order.steer;
			shots += order.fire;
		}
		EXPECT_EQ(steered, c.steers) << c.what;
		EXPECT_EQ(shots, c.shots) << c.what;
	}
}

// The farther the pointer from the ship, the more sail
TEST(PointerSteering, MoreSailTheFartherThePointer) {
	float last = -1;
	for(float distance : { 60.0f, 100.0f, 150.0f }) {
		PointerSteering pointer;
		PointerSteering::Step s = still(START, vec2(0, distance));
		s.pressed = true;
		s.buttons = 1;
		pointer.update(s);
		s = still(START + STEP, vec2(0, distance));
		s.moved = s.offPress = true;
		s.buttons = 1;
		PointerSteering::Order order = pointer.update(s);
		ASSERT_TRUE(order.steer) << distance;
		EXPECT_GT(order.sail, last) << distance << " pixels from the ship";
		last = order.sail;
	}
}

// The fire key and the right button fire while held, the fire key only while the keys are the game's
// and the right button only where the pointer is the game's and the view follows the ship (in the free
// view it turns the view); either that left the title fires only once let go and pressed again
TEST(PointerSteering, FireKeyAndRightButtonFireButNotTheOneThatLeftTheTitle) {
	struct Case {
		const char* what;
		bool key, keyboard, free, freeCamera, fromTitle;
		bool fires;
	};
	const Case cases[] = {
		{ "fire key", true, true, true, false, false, true },
		{ "fire key in a text box", true, false, true, false, false, false },
		{ "right button", false, true, true, false, false, true },
		{ "right button the editor took", false, true, false, false, false, false },
		{ "right button in the free view", false, true, true, true, false, false },
		{ "fire key that left the title", true, true, true, false, true, false },
		{ "right button that left the title", false, true, true, false, true, false },
	};
	for(const Case& c : cases) {
		PointerSteering pointer;
		if(c.fromTitle) pointer.leaveTitle();
		float time = START;
		auto step = [&](bool held) {
			PointerSteering::Step s = still(time += STEP);
			s.keyboard = c.keyboard;
			s.free = c.free;
			s.freeCamera = c.freeCamera;
			s.fireKey = c.key && held;
			s.buttons = !c.key && held ? 4 : 0;
			return pointer.update(s).fire;
		};
		int shots = 0;
		for(int i = 0; i < 30; ++i) shots += step(true);
		EXPECT_EQ(shots, c.fires ? 30 : 0) << c.what;
		step(false);
		if(c.fromTitle) {
			EXPECT_TRUE(step(true)) << c.what << ": let go and pressed again, it did not fire";
		}
	}
}

// A pointer turn let go of half-way goes on until she has come round to it, then she holds her heading;
// a key turning her, or a press held on her, ends it where she is
TEST(PointerSteering, ATurnLetGoOfHalfWayIsFinished) {
	enum Then { NOTHING, COME_ROUND, KEY, PRESS_ON_SHIP };
	struct Case {
		const char* what;
		Then then;
		bool goesOn;
	};
	const Case cases[] = {
		{ "let go", NOTHING, true },
		{ "come round", COME_ROUND, false },
		{ "a key turns her", KEY, false },
		{ "a press held on her", PRESS_ON_SHIP, false },
	};
	const float away = atan2f(TO_POINTER.x, TO_POINTER.y) + 2.5f, round = atan2f(TO_POINTER.x, TO_POINTER.y);
	for(const Case& c : cases) {
		PointerSteering pointer;
		float time = START;
		PointerSteering::Step s = still(time);
		s.heading = away;
		s.pressed = true;
		s.buttons = 1;
		pointer.update(s);
		s = still(time += STEP);
		s.heading = away;
		s.moved = s.offPress = true;
		s.buttons = 1;
		ASSERT_EQ(pointer.update(s).course, TO_POINTER) << c.what;
		s = still(time += STEP);
		s.heading = away;
		s.released = true;
		ASSERT_EQ(pointer.update(s).course, TO_POINTER) << c.what << ": the turn ended as the button was let go";
		if(c.then == PRESS_ON_SHIP) {
			for(int i = 0; i < 40; ++i) {
				s = still(time += STEP, vec2(5, 5));
				s.heading = away;
				s.pressed = i == 0;
				s.buttons = 1;
				pointer.update(s);
			}
			s = still(time += STEP, vec2(5, 5));
			s.heading = away;
			s.released = true;
			pointer.update(s);
		}
		for(int i = 0; i < 3; ++i) {
			s = still(time += STEP);
			s.heading = c.then == COME_ROUND ? round : away;
			s.keyTurn = c.then == KEY && i == 0;
			PointerSteering::Order order = pointer.update(s);
			EXPECT_FALSE(order.steer) << c.what;
			EXPECT_EQ(order.course, c.goesOn ? TO_POINTER : vec2()) << c.what << ", step " << i;
		}
	}
}
