/*
 * Compares the projections, frustum planes, culling tests, picking rays and viewpoint changes of a
 * Camera with values worked out by hand. Matrices are read column by column, with the translation
 * in elements 12 to 14. Culling works on planes stored by updateFrustum(), so that call has to
 * follow any change of view or projection before boxes, spheres or points are tested.
 */
#include "printed.h"
#include <base/camera.h>
#include <gtest/gtest.h>
#include <cmath>
#include <string>

static void expectMatrix(const Matrix& m, const float (&expected)[16]) {
	for(int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5) << "element " << i;
}

TEST(Camera, ProjectionMatrices) {
	base::Camera perspective(90.f, 2.f, 1.f, 100.f);
	// At 90 degrees the y scale is 1 / tan(45) = 1, and the aspect of 2 halves the x scale.
	const float p[16] = { 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 101.f / -99.f, -1, 0, 0, 200.f / -99.f, 0 };
	expectMatrix(perspective.getProjectionMatrix(), p);

	base::Camera ortho;
	ortho.setOrthographic(800, 600); // window pixels, y down
	// Window y = 0 maps to +1 at the top and y = 600 to -1.
	const float o[16] = { 2.f / 800, 0, 0, 0, 0, -2.f / 600, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1 };
	expectMatrix(ortho.getProjectionMatrix(), o);

	base::Camera pixels(640, 480); // y up
	const float q[16] = { 2.f / 640, 0, 0, 0, 0, 2.f / 480, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1 };
	expectMatrix(pixels.getProjectionMatrix(), q);

	float a = (float)M_PI / 4;
	// The sides are given as angles: tan(pi / 4) = 1 at near distance 1, hence the unit scales.
	base::Camera frustum(-a, a, -a, a, 1.f, 3.f);
	const float f[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0 };
	expectMatrix(frustum.getProjectionMatrix(), f);
	frustum.setNearFar(2.f, 2.f); // no depth range
	// With near equal to far the division would be by zero. The result is that of an infinitely
	// distant far plane: -1 and -2 * near.
	EXPECT_FLOAT_EQ(frustum.getProjectionMatrix()[10], -1);
	EXPECT_FLOAT_EQ(frustum.getProjectionMatrix()[14], -4);
}

TEST(Camera, AspectZeroIsReportedAndResizeToZeroKeepsLastAspect) {
	captureOutput();
	base::Camera bad(60.f, 0.f, 1.f, 10.f);
	EXPECT_EQ(capturedOutput(), "Error: Invalid camera aspect ratio\n");
	base::Camera cam(60.f, 1.5f, 1.f, 10.f);
	Matrix before = cam.getProjectionMatrix();
	cam.setAspect(0.f);          // a minimised window: 0 / 0
	// NaN compares false with everything, so a test for zero alone would let it through.
	cam.setAspect(NAN);
	EXPECT_FLOAT_EQ(cam.getAspect(), 1.5f);
	EXPECT_EQ(memcmp(&before, &cam.getProjectionMatrix(), sizeof(Matrix)), 0);
	cam.setAspect(2.f);
	EXPECT_FLOAT_EQ(cam.getAspect(), 2.f);
}

TEST(Camera, FrustumPlanesOfPerspective) {
	base::Camera cam(90.f, 1.f, 1.f, 100.f);
	cam.updateFrustum();
	const float s = 1 / sqrtf(2);
	// The order is left, right, bottom, top, near, far. Normals have unit length and point
	// inwards, so a positive distance lies inside.
	const float expected[6][4] = {
		{ s, 0, -s, 0 }, { -s, 0, -s, 0 }, { 0, s, -s, 0 }, { 0, -s, -s, 0 }, { 0, 0, -1, -1 }, { 0, 0, 1, 100 },
	};
	for(int i = 0; i < 6; ++i)
		for(int k = 0; k < 4; ++k) EXPECT_NEAR(cam.getFrustumPlane(i)[k], expected[i][k], 1e-3) << "plane " << i << " " << k;
	// Moving the camera uses the old planes until the next refresh
	cam.lookAt(vec3(0, 0, 50), vec3(0, 0, 0));
	EXPECT_NEAR(cam.getFrustumPlane(5)[3], 100, 1e-3);
	cam.updateFrustum();
	// With the camera at z = 50 looking along -Z, the near plane is at z = 49.
	EXPECT_NEAR(cam.getFrustumPlane(4)[3], 49, 1e-3);
}

TEST(Camera, HierarchicalCulling) {
	base::Camera cam(90.f, 1.f, 1.f, 100.f);
	cam.updateFrustum();
	// Bit 0 of the mask means the parent is wholly inside, and bits 1 to 6 ask for planes 0 to 5,
	// so 126 tests all six. A mask of 0 means the parent is outside. The result is 0 for outside,
	// 1 for inside, or the bits of the planes that cut the box, ready to pass on to its children:
	// 2 stands for the left plane.
	struct Case { const char* name; BoundingBox box; int mask; int result; };
	const Case boxes[] = {
		{ "parent inside", BoundingBox(vec3(1000), vec3(1001)), 1, 1 },
		{ "parent outside", BoundingBox(vec3(-1, -1, -10), vec3(1, 1, -5)), 0, 0 },
		{ "wholly inside", BoundingBox(vec3(-1, -1, -10), vec3(1, 1, -5)), 126, 1 },
		{ "behind near plane", BoundingBox(vec3(-1, -1, -0.9f), vec3(1, 1, 5)), 126, 0 },
		{ "cut by left plane only", BoundingBox(vec3(-20, -1, -11), vec3(-5, 1, -10)), 126, 2 },
		{ "beyond far plane", BoundingBox(vec3(-1, -1, -300), vec3(1, 1, -200)), 126, 0 },
		{ "only the straddled planes are tested", BoundingBox(vec3(-1, -1, -300), vec3(1, 1, -200)), 2, 1 },
	};
	for(const Case& c : boxes) EXPECT_EQ(cam.testBox(c.box, c.mask), c.result) << c.name;

	EXPECT_EQ(cam.testSphere(vec3(0, 0, -10), 1, 126), 1);
	EXPECT_EQ(cam.testSphere(vec3(0, 0, 2), 1, 126), 0);     // touches the near plane from outside: distance = -radius
	EXPECT_EQ(cam.testSphere(vec3(0, 0, -1), 0.5f, 126), 32); // straddles the near plane
	EXPECT_EQ(cam.testPoint(vec3(0, 0, -10), 126), 1);
	EXPECT_EQ(cam.testPoint(vec3(0, 0, 10), 126), 0);
	// Mask 1 skips the planes, so even a point behind the camera counts as inside.
	EXPECT_EQ(cam.testPoint(vec3(0, 0, 10), 1), 1);
}

TEST(Camera, RaysAndProjection) {
	base::Camera cam(60.f, 4.f / 3, 1.f, 100.f);
	Point size(640, 480);
	Ray centre = cam.getRay(Point(320, 240), size);
	EXPECT_NEAR(centre.direction.x, 0, 1e-5);
	EXPECT_NEAR(centre.direction.y, 0, 1e-5);
	EXPECT_NEAR(centre.direction.z, -1, 1e-5);

	cam.lookAt(vec3(5, 3, 10), vec3(0, 0, 0));
	vec3 w(1, 2, -3);
	vec3 win = cam.project(w, size);
	vec3 back = cam.unproject(win, size);
	EXPECT_NEAR(back.x, w.x, 1e-3);
	EXPECT_NEAR(back.y, w.y, 1e-3);
	EXPECT_NEAR(back.z, w.z, 1e-3);
	// A point in the eye plane has no projection
	vec3 eyePlane = cam.getPosition() + cam.getRight();
	vec3 none = cam.project(eyePlane, size);
	EXPECT_EQ(none.x, 0);
	EXPECT_EQ(none.y, 0);
	EXPECT_EQ(none.z, 0);
}

TEST(Camera, ViewpointOperations) {
	base::Camera cam(60.f, 1.f, 1.f, 100.f);
	cam.lookAt(vec3(0, 0, 10), vec3(0, 0, 0), vec3(0, 1, 0));
	Matrix view = cam.getViewMatrix();
	vec3 origin = view * vec3(0, 0, 0);
	EXPECT_NEAR(origin.z, -10, 1e-5);

	Matrix before = cam.getTransform();
	// Axes are 0 to 2, so 3 must leave the transform unchanged bit for bit.
	cam.rotateLocal(3, 1.f);
	EXPECT_EQ(memcmp(&before, &cam.getTransform(), sizeof(Matrix)), 0);

	cam.rotateLocal(1, (float)M_PI / 2); // turn left: now looking along -X
	// getDirection() points backwards, opposite to the view, so looking along -X gives +1. For the
	// same reason its y is positive after tilting down.
	EXPECT_NEAR(cam.getDirection().x, 1, 1e-5);
	cam.rotateLocal(0, 0.3f);            // a positive angle tilts the view down
	EXPECT_GT(cam.getDirection().y, 0);

	cam.setAngles(0, 0);
	EXPECT_NEAR(cam.getDirection().z, -1, 1e-5); // looks along +Z
	EXPECT_NEAR(cam.getUp().y, 1, 1e-5);

	Matrix m;
	m.set(vec3(0, 0, -1), vec3(0, 1, 0), vec3(1, 0, 0), vec3(4, 5, 6));
	cam.setTransform(m);
	EXPECT_FLOAT_EQ(cam.getPosition().x, 4);
	// The position is kept apart, so the transform holds the rotation without the translation
	// passed in.
	EXPECT_FLOAT_EQ(cam.getTransform()[12], 0);
	EXPECT_FLOAT_EQ(cam.getDirection().x, 1);
}
