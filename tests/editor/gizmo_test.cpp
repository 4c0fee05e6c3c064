#include "printed.h"
#include "editor/gizmo.h"
#include "glfixture.h"
#include <base/camera.h>
#include <base/material.h>
#include <base/renderqueue.h>
#include <base/renderstate.h>
#include <base/scene.h>
#include <gtest/gtest.h>
#include <cmath>

using editor::Gizmo;
using editor::MouseRay;

namespace {

const Point VIEW(800, 800);

/// Perspective camera at eye looking at the origin
base::Camera makeCamera(const vec3& eye, const vec3& target = vec3()) {
	base::Camera camera(60.f, 1.f, 0.1f, 100.f);
	camera.lookAt(eye, target);
	camera.updateFrustum();
	return camera;
}

vec2 pixelOf(const base::Camera& camera, const vec3& world, const Point& view = VIEW) {
	vec3 w = camera.project(world, view);
	return vec2(w.x, w.y);
}

MouseRay rayTo(const base::Camera& camera, const vec3& world) { return MouseRay(camera, pixelOf(camera, world), VIEW); }

bool finite(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Same rotation: q and -q are one rotation
void expectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 1e-3f) {
	EXPECT_NEAR(fabsf(a.dot(b)), 1.f, tolerance) << "(" << a.w << " " << a.x << " " << a.y << " " << a.z << ") vs ("
	                                             << b.w << " " << b.x << " " << b.y << " " << b.z << ")";
}

void expectNear(const vec3& a, const vec3& b, float tolerance = 1e-3f) {
	EXPECT_NEAR(a.x, b.x, tolerance);
	EXPECT_NEAR(a.y, b.y, tolerance);
	EXPECT_NEAR(a.z, b.z, tolerance);
}

}

TEST(GizmoMaths, HitSegmentTable) {
	struct Case { vec2 mouse; vec3 p0, p1; float threshold; bool hit; float t, depth; };
	const vec3 a(0, 0, 0.2f), b(10, 0, 0.6f);
	const Case cases[] = {
		{ vec2(5, 0), a, b, 36, true, 0.5f, 0.4f },
		{ vec2(5, 5.9f), a, b, 36, true, 0.5f, 0.4f },
		{ vec2(5, 6.1f), a, b, 36, false, 0, 0 },
		{ vec2(14, 0), a, b, 36, true, 1, 0.6f },         // past the end, still within reach
		{ vec2(-7, 0), a, b, 36, false, 0, 0 },
		{ vec2(20, 30), a, b, 1e8f, true, 2, 0.2f },      // unbounded: t unclamped
		{ vec2(3, 4), a, a, 36, true, 0, 0.2f },          // seen end-on: its first point
		{ vec2(5, 5), a, a, 36, false, 0, 0 },
	};
	for(const Case& c : cases) {
		float depth = -1, t = -1;
		SCOPED_TRACE(testing::Message() << "mouse " << c.mouse.x << "," << c.mouse.y << " threshold " << c.threshold);
		bool hit = editor::hitSegment(c.mouse, c.p0, c.p1, c.threshold, depth, t);
		EXPECT_EQ(hit, c.hit);
		EXPECT_TRUE(std::isfinite(t));
		if(c.hit) {
			EXPECT_NEAR(t, c.t, 1e-5f);
			EXPECT_NEAR(depth, c.depth, 1e-5f);
		}
	}
}

TEST(GizmoMaths, ClosestLineParameter) {
	float t = -1;
	// Ray straight down the z axis at x = 3: nearest the x axis at 1.5 lengths of a 2-long line
	ASSERT_TRUE(editor::closestLineParameter(vec3(3, 5, 10), vec3(0, 0, -1), vec3(0, 0, 0), vec3(2, 0, 0), t));
	EXPECT_NEAR(t, 1.5f, 1e-5f);
	// Oblique ray through (1, 4, 0): nearest the vertical line from (1, 0, 0) at y = 4
	vec3 origin(5, 6, 7), through(1, 4, 0);
	ASSERT_TRUE(editor::closestLineParameter(origin, (through - origin).normalise(), vec3(1, 0, 0), vec3(1, 1, 0), t));
	EXPECT_NEAR(t, 4.f, 1e-4f);
	// Parallel to the ray, or a line of no length: no nearest point, t untouched
	t = 7;
	EXPECT_FALSE(editor::closestLineParameter(vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, 0, 0), vec3(2, 0, 0), t));
	EXPECT_FALSE(editor::closestLineParameter(vec3(0, 1, 0), vec3(1, 0, 0), vec3(3, 3, 3), vec3(3, 3, 3), t));
	EXPECT_EQ(t, 7);
}

TEST(GizmoMaths, AxisColourAndHandleAlpha) {
	struct Case { int axis; bool highlighted; Colour expected; };
	const Case cases[] = {
		{ 0, false, Colour(0.7f, 0, 0, 0.25f) },
		{ 1, false, Colour(0, 0.7f, 0, 0.25f) },
		{ 2, false, Colour(0, 0, 0.7f, 0.25f) },
		{ 0, true, Colour(1, 0.4f, 0.4f, 0.25f) },
		{ 2, true, Colour(0.4f, 0.4f, 1, 0.25f) },
	};
	for(const Case& c : cases) {
		Colour colour(0.5f, 0.5f, 0.5f, 0.25f);
		editor::axisColour(colour, c.axis, c.highlighted);
		EXPECT_EQ(colour, c.expected) << "axis " << c.axis << " highlighted " << c.highlighted;
	}
	const vec3 view(0, 0, -1);
	EXPECT_EQ(editor::handleAlpha(vec3(0, 0, 1), view), 0.f);      // pointing at the viewer: transparent
	EXPECT_EQ(editor::handleAlpha(vec3(0, 0, -1), view), 0.f);
	EXPECT_EQ(editor::handleAlpha(vec3(1, 0, 0), view), 1.f);      // across the view: opaque
	EXPECT_EQ(editor::handleAlpha(vec3(0.6f, 0, 0.8f), view), 1.f); // only nearly end-on fades
	EXPECT_NEAR(editor::handleAlpha(vec3(0.1f, 0, 0.995f).normalise(), view), 0.4f, 0.01f);
}

TEST(GizmoMaths, GimbalRingsAreYawPitchAndRoll) {
	// Turned about Y, then tipped about the node's own X; and upside down by a roll
	const Quaternion cases[] = {
		Quaternion(vec3(0, 1, 0), 0.5f) * Quaternion(vec3(1, 0, 0), 0.3f),
		Quaternion(vec3(0, 0, 1), 3.0f),
	};
	for(const Quaternion& g : cases) {
		Quaternion rings[3];
		editor::gimbalRings(g, rings);
		EXPECT_NEAR(fabsf(rings[0].zAxis().dot(vec3(0, 1, 0))), 1.f, 1e-4f);   // the yaw ring stays level
		// The pitch ring turns about the axis across both the yaw axis and the node's Z
		EXPECT_NEAR(rings[1].zAxis().dot(vec3(0, 1, 0)), 0.f, 1e-4f);
		EXPECT_NEAR(rings[1].zAxis().dot(g.zAxis()), 0.f, 1e-4f);
		EXPECT_EQ(rings[2], g);                                                  // the roll ring is the node itself
	}
}

TEST(GizmoMaths, HitRingTable) {
	base::Camera camera = makeCamera(vec3(0, 0, 10));
	const vec3 along(1, 0, 0);   // a ray exactly in the plane of the facing ring
	struct Case { const char* name; vec3 target; vec3 direction; vec3 centre; float threshold; bool hit; float angle; };
	const Case cases[] = {
		{ "on the ring at its X axis", vec3(2, 0, 0), vec3(), vec3(), 36, true, 0 },
		{ "a quarter turn towards Y", vec3(0, 2, 0), vec3(), vec3(), 36, true, 1.5707963f },
		{ "a quarter turn away from Y", vec3(0, -2, 0), vec3(), vec3(), 36, true, -1.5707963f },
		{ "inside the ring", vec3(1, 0, 0), vec3(), vec3(), 36, false, 0 },
		{ "unbounded inside the ring", vec3(1, 1, 0), vec3(), vec3(), 1e8f, true, 0.7853982f },
		{ "through the centre", vec3(), vec3(), vec3(), 1e8f, false, 0 },
		{ "parallel to the plane, bounded", vec3(), along, vec3(0, 0, 5), 36, false, 0 },
		{ "parallel to the plane, unbounded", vec3(), along, vec3(0, 0, 5), 1e8f, true, 0 },
		{ "behind the camera, bounded", vec3(2, 0, 0), vec3(), vec3(0, 0, 20), 36, false, 0 },
		{ "behind the camera, unbounded", vec3(2, 0, 0), vec3(), vec3(0, 0, 20), 1e8f, true, NAN },
	};
	for(const Case& c : cases) {
		SCOPED_TRACE(c.name);
		MouseRay ray = rayTo(camera, c.target);
		if(c.direction.lengthSquared() > 0) ray.direction = c.direction;
		float distance = -1, angle = -1;
		bool hit = editor::hitRing(ray, c.centre, Quaternion(), 2, c.threshold, distance, angle);
		EXPECT_EQ(hit, c.hit);
		if(!hit) continue;
		EXPECT_TRUE(std::isfinite(distance));
		EXPECT_TRUE(std::isfinite(angle));
		if(!std::isnan(c.angle)) {
			EXPECT_NEAR(angle, c.angle, 1e-3f);
		}
		if(c.direction.lengthSquared() == 0 && c.centre.z == 0) {
			EXPECT_NEAR(distance, c.target.distance(vec3(0, 0, 10)), 1e-3f);
		}
	}
}

TEST(GizmoHitTest, MoveHandlesGiveTheFractionGrabbed) {
	base::Camera camera = makeCamera(vec3(6, 5, 10));
	Gizmo gizmo;
	gizmo.updateScreenScale(camera);
	const float u = gizmo.getScreenScale();
	EXPECT_NEAR(u, vec3(6, 5, 10).length() * 0.2f, 1e-4f);
	struct Case { vec3 target; int handle; float param; };
	const Case cases[] = {
		{ vec3(0.5f * u, 0, 0), 1, 0.5f },
		{ vec3(0, 0.9f * u, 0), 2, 0.9f },
		{ vec3(0, 0, 0.25f * u), 3, 0.25f },
		{ vec3(0.5f * u, 0.5f * u, 0), 0, 0 },
	};
	for(const Case& c : cases) {
		float param = -1;
		EXPECT_EQ(gizmo.hitTest(rayTo(camera, c.target), 36, param), c.handle);
		EXPECT_NEAR(param, c.param, 0.04f);   // a fraction on screen: perspective shortens the far part
	}
}

TEST(GizmoHitTest, HoverHighlightsAndAMissStartsNoDrag) {
	base::Camera camera = makeCamera(vec3(6, 5, 10));
	Gizmo gizmo;
	gizmo.updateScreenScale(camera);
	const float u = gizmo.getScreenScale();
	EXPECT_TRUE(gizmo.drag(rayTo(camera, vec3(0, 0.5f * u, 0))));    // hover changes the handle
	EXPECT_EQ(gizmo.getActiveHandle(), 2);
	EXPECT_FALSE(gizmo.drag(rayTo(camera, vec3(0, 0.6f * u, 0))));   // same handle
	EXPECT_FALSE(gizmo.isDragging());
	EXPECT_FALSE(gizmo.beginDrag(rayTo(camera, vec3(2 * u, 2 * u, 0))));
	EXPECT_FALSE(gizmo.isDragging());
	EXPECT_EQ(gizmo.getActiveHandle(), 0);
	expectNear(gizmo.getPosition(), vec3());
}

TEST(GizmoHitTest, RingsHaveTheirOwnRadii) {
	base::Camera camera = makeCamera(vec3(4, 6, 10));
	Gizmo gizmo;
	gizmo.setMode(Gizmo::ROTATE);
	gizmo.setOrientation(Quaternion(vec3(0, 1, 0), 0.4f));
	gizmo.setLocalSpace();
	gizmo.updateScreenScale(camera);
	const float u = gizmo.getScreenScale();
	Quaternion rings[3];
	editor::gimbalRings(Quaternion(), rings);   // local space: the rings of the node's own frame
	const Quaternion frame = gizmo.getSpaceOrientation();
	for(int i = 0; i < 3; ++i) {
		Quaternion ring = frame * rings[i];
		const float angle = 0.7f;
		vec3 onRing = (ring.xAxis() * cosf(angle) + ring.yAxis() * sinf(angle)) * ((1 - 0.05f * i) * u);
		float param = -1;
		EXPECT_EQ(gizmo.hitTest(rayTo(camera, onRing), 36, param), i + 1) << "ring " << i;
		EXPECT_NEAR(param, angle, 0.02f) << "ring " << i;
	}
}

TEST(GizmoHitTest, NearestRingWinsWhereRingsCross) {
	// From slightly above, the level yaw ring crosses the facing roll ring twice on each side:
	// in front of the roll ring's plane and behind it
	base::Camera camera = makeCamera(vec3(0, 10 * sinf(0.17f), 10 * cosf(0.17f)));
	Gizmo gizmo;
	gizmo.setMode(Gizmo::ROTATE);
	gizmo.updateScreenScale(camera);
	const float u = gizmo.getScreenScale();
	int front = 0, back = 0;
	for(int step = 0; step < 360; ++step) {
		float phi = step * 3.14159265f / 180;
		vec3 onYawRing(u * cosf(phi), 0, u * sinf(phi));
		float distance, angle;
		if(!editor::hitRing(rayTo(camera, onYawRing), vec3(), Quaternion(), 0.9f * u, 36, distance, angle)) continue;
		float param;
		int handle = gizmo.hitTest(rayTo(camera, onYawRing), 36, param);
		if(onYawRing.z > 0.1f) {
			EXPECT_EQ(handle, 1) << "front crossing at " << step;
			++front;
		}
		else if(onYawRing.z < -0.1f) {
			EXPECT_EQ(handle, 3) << "back crossing at " << step;
			++back;
		}
	}
	EXPECT_GT(front, 0);
	EXPECT_GT(back, 0);
}

TEST(GizmoDrag, MoveKeepsTheGrabbedPointUnderTheCursor) {
	// Under a turned, scaled and moved parent, in global space
	Matrix parent;
	Quaternion(vec3(0, 1, 0), 1.5707963f).toMatrix(parent);
	parent.scale(2);
	parent.setTranslation(vec3(1, 2, 3));
	base::Camera camera = makeCamera(vec3(8, 9, 15), vec3(1, 2, 3));
	Gizmo gizmo;
	gizmo.setParentTransform(parent);
	gizmo.setPosition(vec3(0.5f, 0, 0));
	gizmo.updateScreenScale(camera);
	const float u = gizmo.getScreenScale();
	const vec3 centre = gizmo.getWorldCentre();
	const vec3 grabbed = centre + vec3(0.9f * u, 0, 0);
	ASSERT_TRUE(gizmo.beginDrag(rayTo(camera, grabbed)));
	EXPECT_EQ(gizmo.getActiveHandle(), 1);
	EXPECT_NEAR(gizmo.getHandleParam(), 0.9f, 0.01f);
	EXPECT_TRUE(gizmo.drag(rayTo(camera, grabbed + vec3(3, 0, 0))));
	// The centre moved by what the cursor moved, not to the cursor
	expectNear(gizmo.getWorldCentre(), centre + vec3(3, 0, 0), 0.05f);
	gizmo.endDrag();
	EXPECT_FALSE(gizmo.isDragging());
}

TEST(GizmoDrag, RayAlongTheAxisChangesNothing) {
	base::Camera camera = makeCamera(vec3(6, 5, 10));
	Gizmo gizmo;
	gizmo.updateScreenScale(camera);
	ASSERT_TRUE(gizmo.beginDrag(rayTo(camera, vec3(0.5f * gizmo.getScreenScale(), 0, 0))));
	MouseRay along = rayTo(camera, vec3());
	along.direction = vec3(1, 0, 0);
	EXPECT_FALSE(gizmo.drag(along));
	expectNear(gizmo.getPosition(), vec3(), 0);
	EXPECT_TRUE(finite(gizmo.getPosition()));
}

TEST(GizmoDrag, RingTurnsByTheAngleSwept) {
	base::Camera camera = makeCamera(vec3(0, 0, 10));
	Gizmo gizmo;
	gizmo.setMode(Gizmo::ROTATE);
	gizmo.updateScreenScale(camera);
	const float r = 0.9f * gizmo.getScreenScale();   // the roll ring faces this camera
	ASSERT_TRUE(gizmo.beginDrag(rayTo(camera, vec3(r * cosf(0.3f), r * sinf(0.3f), 0))));
	ASSERT_EQ(gizmo.getActiveHandle(), 3);
	// Far outside the ring still turns it: the drag is not bounded by the handle
	EXPECT_TRUE(gizmo.drag(rayTo(camera, vec3(3 * r * cosf(1.0f), 3 * r * sinf(1.0f), 0))));
	expectSameRotation(gizmo.getOrientation(), Quaternion(vec3(0, 0, 1), 0.7f));
	// Back to the start undoes it
	EXPECT_TRUE(gizmo.drag(rayTo(camera, vec3(r * cosf(0.3f), r * sinf(0.3f), 0))));
	expectSameRotation(gizmo.getOrientation(), Quaternion());
}

TEST(GizmoDrag, FreeRotationIsOneRadianPerHundredPixels) {
	base::Camera camera = makeCamera(vec3(3, 4, 10));
	Gizmo gizmo;
	gizmo.setMode(Gizmo::ROTATE);
	gizmo.setOrientation(Quaternion(vec3(1, 0, 0), 0.2f));
	gizmo.updateScreenScale(camera);
	vec2 press = pixelOf(camera, camera.getRight() * (0.1f * gizmo.getScreenScale()));
	press = vec2(roundf(press.x), roundf(press.y));
	ASSERT_TRUE(gizmo.beginDrag(MouseRay(camera, press, VIEW)));
	ASSERT_EQ(gizmo.getActiveHandle(), 5);
	EXPECT_TRUE(gizmo.drag(MouseRay(camera, press + vec2(100, 0), VIEW)));
	expectSameRotation(gizmo.getOrientation(), Quaternion(camera.getUp(), 1) * Quaternion(vec3(1, 0, 0), 0.2f));
	// Up the screen turns about the camera's right axis the other way
	EXPECT_TRUE(gizmo.drag(MouseRay(camera, press + vec2(0, 50), VIEW)));
	expectSameRotation(gizmo.getOrientation(), Quaternion(camera.getRight(), -0.5f) * Quaternion(vec3(1, 0, 0), 0.2f));
}

TEST(GizmoDrag, ScaleHandlesChangeNothing) {
	base::Camera camera = makeCamera(vec3(6, 5, 10));
	Gizmo gizmo;
	gizmo.setMode(Gizmo::SCALE);
	gizmo.updateScreenScale(camera);
	ASSERT_TRUE(gizmo.beginDrag(rayTo(camera, vec3(0, 0.5f * gizmo.getScreenScale(), 0))));
	EXPECT_FALSE(gizmo.drag(rayTo(camera, vec3(0, 3, 0))));
	expectNear(gizmo.getScale(), vec3(1, 1, 1), 0);
	expectNear(gizmo.getPosition(), vec3(), 0);
}

TEST(GizmoSpace, ParentLocalAndGlobalAxes) {
	Gizmo gizmo;
	gizmo.setSpaceFromMatrix(Matrix());   // parent space of a node without a parent
	EXPECT_EQ(gizmo.getSpaceOrientation(), Quaternion());
	// A scaled parent still gives a pure rotation
	Matrix parent;
	Quaternion turn(vec3(0, 0, 1), 0.6f);
	turn.toMatrix(parent);
	parent.scale(3);
	gizmo.setSpaceFromMatrix(parent);
	expectSameRotation(gizmo.getSpaceOrientation(), turn, 1e-5f);
	EXPECT_NEAR(gizmo.getSpaceOrientation().lengthSquared(), 1, 1e-5f);
	// Local: the parent's turn and the node's own
	gizmo.setParentTransform(parent);
	gizmo.setOrientation(Quaternion(vec3(1, 0, 0), 0.4f));
	gizmo.setLocalSpace();
	expectSameRotation(gizmo.getSpaceOrientation(), turn * Quaternion(vec3(1, 0, 0), 0.4f), 1e-5f);
	// A zero orientation typed into the properties reads as none rather than collapsing the axes
	gizmo.setSpace(Quaternion(0, 0, 0, 0));
	EXPECT_EQ(gizmo.getSpaceOrientation(), Quaternion());
}

// ---- Drawing --------------------------------------------------------------------------------------

class GizmoDraw : public GLTest {
	protected:
	void TearDown() override {
		Gizmo::releaseShared();
		GLTest::TearDown();
	}

	/// Pixels of the frame whose strongest channel is red, green, blue, or all three (white)
	struct Counts { int red = 0, green = 0, blue = 0, white = 0, lit = 0; };
	Counts drawAndCount(Gizmo& gizmo, const base::Camera& camera) {
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		base::RenderState state;
		state.setCamera(&camera);
		gizmo.draw(state);
		state.reset();
		EXPECT_EQ(glGetError(), (unsigned)GL_NO_ERROR);
		Counts counts;
		for(int y = 0; y < HEIGHT; ++y) {
			for(int x = 0; x < WIDTH; ++x) {
				unsigned p = readPixel(x, y);
				int r = p >> 24, g = (p >> 16) & 0xff, b = (p >> 8) & 0xff;
				if(r + g + b == 0) continue;
				++counts.lit;
				if(r > 100 && g > 100 && b > 100) ++counts.white;
				else if(r > 60 && r > g && r > b) ++counts.red;
				else if(g > 60 && g > r && g > b) ++counts.green;
				else if(b > 60 && b > r && b > g) ++counts.blue;
			}
		}
		return counts;
	}
};

TEST_F(GizmoDraw, EveryModeDrawsItsThreeHandles) {
	base::Camera camera = makeCamera(vec3(6, 5, 10));
	for(int mode : { Gizmo::MOVE, Gizmo::SCALE, Gizmo::ROTATE }) {
		SCOPED_TRACE(mode);
		Gizmo gizmo;
		gizmo.setMode(mode);
		Counts counts = drawAndCount(gizmo, camera);
		EXPECT_GT(counts.red, 3);
		EXPECT_GT(counts.green, 3);
		EXPECT_GT(counts.blue, 3);
		if(mode == Gizmo::ROTATE) EXPECT_GT(counts.white, 3);   // the view rings
		else EXPECT_EQ(counts.white, 0);
	}
}

TEST_F(GizmoDraw, DrawsOverTheSceneAndHighlightsTheHoveredHandle) {
	base::Camera camera = makeCamera(vec3(0, 0.5f, 10));
	Gizmo gizmo;
	gizmo.updateScreenScale(camera);
	// A depth buffer already full of nearer geometry does not hide it
	glClearDepth(0);
	Counts counts = drawAndCount(gizmo, camera);
	glClearDepth(1);
	EXPECT_GT(counts.red, 3);
	EXPECT_GT(counts.green, 3);
	// The Z handle points almost at the camera: faded, not bright
	EXPECT_EQ(counts.blue, 0);
	// Hovering the X handle lifts all of its channels
	const Point view(WIDTH, HEIGHT);
	vec2 onX = pixelOf(camera, vec3(0.5f * gizmo.getScreenScale(), 0, 0), view);
	gizmo.drag(MouseRay(camera, onX, view));
	ASSERT_EQ(gizmo.getActiveHandle(), 1);
	drawAndCount(gizmo, camera);
	bool highlighted = false;
	for(int dy = -2; dy <= 2; ++dy) {
		for(int dx = -2; dx <= 2; ++dx) {
			unsigned p = readPixel((int)onX.x + dx, (int)onX.y + dy);
			highlighted = highlighted || ((p >> 24) > 200 && ((p >> 16) & 0xff) > 60);
		}
	}
	EXPECT_TRUE(highlighted);
}

TEST_F(GizmoDraw, MaterialWithoutShaderDrawsNothing) {
	base::Camera camera = makeCamera(vec3(6, 5, 10));
	base::Material broken;
	broken.addPass("default");
	Gizmo gizmo;
	gizmo.setMaterial(&broken);
	captureOutput();
	Counts counts = drawAndCount(gizmo, camera);
	EXPECT_EQ(capturedOutput(), "Gizmo material error\n");
	EXPECT_EQ(counts.lit, 0);
	// Back on its own material it draws again
	gizmo.setMaterial(nullptr);
	EXPECT_GT(drawAndCount(gizmo, camera).lit, 0);
}

TEST_F(GizmoDraw, DrawnByTheRenderQueueFromTheSceneRoot) {
	base::Camera camera = makeCamera(vec3(6, 5, 10), vec3(1, 1, 0));
	base::Scene scene;
	Gizmo gizmo;
	gizmo.setPosition(vec3(1, 1, 0));
	gizmo.setQueue(10);
	scene.getRoot()->attach(&gizmo);
	base::RenderQueue queue;
	queue.getState().setCamera(&camera);
	scene.fillRenderQueue(&queue, &camera);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	queue.render(10, 10);
	queue.getState().reset();
	// The handles start at the node's position, in the middle of this view
	bool lit = false;
	for(int dy = -1; dy <= 1; ++dy) {
		for(int dx = -1; dx <= 1; ++dx) lit = lit || (readPixel(WIDTH / 2 + dx, HEIGHT / 2 + dy) >> 8) != 0;
	}
	EXPECT_TRUE(lit);
	scene.getRoot()->detach(&gizmo);
}
