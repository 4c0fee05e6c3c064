/*
 * Exercises the orbit and first-person camera controllers against a fake window and clock, with no
 * real mouse or keyboard. Each test places the cursor or sends key and wheel events, calls
 * input->update() to start a new input tick, and then lets the camera's update() turn that input
 * into movement. The fixture creates the Game before it fetches the Input, and the cameras read
 * that same shared Input.
 */
#include "base/fakes.h"
#include <base/cameracontrol.h>
#include <base/game.h>
#include <base/input.h>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// A window whose cursor the test places; warps move it
struct MouseWindow : FakeWindow {
	Point cursor;
	int warps = 0;
	MouseWindow() : FakeWindow(800, 600) {}
	Point getMousePosition() const override { return cursor; }
	bool warpMouse(int x, int y) override { cursor = Point(x, y); ++warps; return true; }
};

class CameraControl : public ::testing::Test {
	protected:
	void SetUp() override {
		window = new MouseWindow();
		game = new base::Game(window, &clock);
		input = base::Game::getInput();
		// The tests never pass these binding numbers to a camera, so its defaults must agree with
		// them.
		input->bindKey(0, base::KEY_W);
		input->bindKey(1, base::KEY_S);
		input->bindKey(2, base::KEY_A);
		input->bindKey(3, base::KEY_D);
	}
	void TearDown() override {
		delete game;
		base::Game::cleanup();
	}
	void key(int scan, bool down) { input->keyEvent(scan, down); }
	FakeClock clock;
	MouseWindow* window;
	base::Game* game;
	base::Input* input;
};

void expectNear(const vec3& a, const vec3& b, float e = 1e-4f) {
	EXPECT_NEAR(a.x, b.x, e);
	EXPECT_NEAR(a.y, b.y, e);
	EXPECT_NEAR(a.z, b.z, e);
}

}

TEST_F(CameraControl, OrbitStartsAtMinimumDistanceAndOrbits) {
	base::OrbitCamera cam(60, 0, 0.5f, 1000);
	expectNear(cam.getPosition(), vec3(0, 0, 0.5f));
	EXPECT_FLOAT_EQ(cam.getAspect(), 800.f / 600.f); // aspect 0 takes the window's
	cam.setOrbit(0, 0, 24);
	expectNear(cam.getPosition(), vec3(0, 0, 24));
	expectNear(cam.getUp(), vec3(0, 1, 0));
	// Limits wider than pi, so the half turn set next lies within them.
	cam.setPitchLimits(-10, 10);
	cam.setOrbit(0, (float)M_PI, 24);
	EXPECT_LT(cam.getUp().y, 0); // upside down
}

TEST_F(CameraControl, OrbitWheelZoomSteps) {
	base::OrbitCamera cam(60, 1, 1, 1000);
	cam.setOrbit(0, 0, 10);
	struct Step { float wheel; float distance; };
	// One whole wheel step scales the distance by 0.8 inwards or 1.2 outwards: 10 becomes 8, and
	// two steps out give 8 * 1.2 * 1.2 = 11.52. The 0.7 is less than a step and is not carried
	// over. The last two rows run into the far and near distances, 1000 and 1.
	const Step steps[] = { { 1, 8 }, { 0.7f, 8 }, { -2, 11.52f }, { -30, 1000 }, { 40, 1 } };
	for(const Step& s : steps) {
		input->update();
		input->mouseWheelEvent(s.wheel);
		cam.update();
		EXPECT_NEAR((cam.getPosition() - cam.getTarget()).length(), s.distance, 1e-3) << "wheel " << s.wheel;
	}
	// Without the zoom flag the wheel does nothing
	input->update();
	input->mouseWheelEvent(1);
	cam.update(base::CameraBase::MOVE | base::CameraBase::ROTATE);
	EXPECT_NEAR((cam.getPosition() - cam.getTarget()).length(), 1, 1e-3);
}

TEST_F(CameraControl, OrbitMouseTurnsAroundTarget) {
	base::OrbitCamera cam(60, 1, 1, 1000);
	cam.setTarget(vec3(5, 0, 0));
	cam.setOrbit(0, 0.2f, 10);
	cam.setPitchLimits(-1.5f, 1.5f);
	input->update();
	window->cursor = Point(300, 0); // a large drag: the pitch is limited, the camera stays on its sphere
	input->update();
	for(int i = 0; i < 3; ++i) {
		window->cursor.y += 400;
		input->update();
		cam.update();
		EXPECT_NEAR((cam.getPosition() - cam.getTarget()).length(), 10, 1e-3);
		EXPECT_TRUE(std::isfinite(cam.getPosition().y));
	}
	// The limit stops just short of the pole at about 1.571; the small tolerance covers rounding
	// in asinf.
	EXPECT_LE(asinf(cam.getDirection().y), 1.5f + 1e-4f);
}

TEST_F(CameraControl, FPSMovesTenUnitsPerTickAndStops) {
	base::FPSCamera cam(60, 1, 1, 1000);
	input->update();
	key(0x11, true); // W
	cam.update();
	expectNear(cam.getPosition(), vec3(0, 0, -10));
	input->update();
	cam.update();
	expectNear(cam.getPosition(), vec3(0, 0, -20));
	key(0x11, false);
	input->update();
	cam.update();
	expectNear(cam.getPosition(), vec3(0, 0, -20));
	// Forward and back together: the first named wins
	key(0x11, true);
	key(0x1F, true);
	input->update();
	cam.update();
	// From -20 this is one step of 10 towards +z, so with both keys held it is the back key that
	// decides.
	expectNear(cam.getPosition(), vec3(0, 0, -10));
}

TEST_F(CameraControl, FPSPitchIsLimitedAndLevelled) {
	base::FPSCamera cam(60, 1, 1, 1000);
	cam.setPitchLimits(-0.5f, 0.5f);
	input->update();
	window->cursor.y = -200; // the mouse moves up 200 pixels: 0.8 radians up, past the limit
	input->update();
	cam.update();
	// The direction vector points away from what the camera looks at, so its y is negated to give
	// the upward pitch.
	float pitch = asinf(-cam.getDirection().y);
	EXPECT_NEAR(pitch, 0.5f, 1e-3);
	EXPECT_NEAR(cam.getRight().y, 0, 1e-5); // no roll
}

TEST_F(CameraControl, UpVectorAndMouseCapture) {
	base::FPSCamera cam(60, 1, 1, 1000);
	EXPECT_TRUE(cam.hasUpConstraint());
	cam.setUpVector(vec3());
	EXPECT_FALSE(cam.hasUpConstraint());

	cam.captureMouse(false); // never captured: no warp
	EXPECT_EQ(window->warps, 0);
	window->cursor = Point(100, 500); // y down: (100, 100) with y up
	input->update();
	cam.captureMouse(true);
	// Moved between the two captures, so a second capture that overwrote the saved position would
	// show in the final check.
	window->cursor = Point(700, 50);
	input->update();
	cam.captureMouse(true); // again: keeps the first saved position
	cam.captureMouse(false);
	EXPECT_EQ(window->warps, 1);
	// The saved y of 100 is flipped back with the window height, 600 - 100 = 500.
	EXPECT_EQ(window->cursor, Point(100, 500));
}
