/*
 * Maps points through the GUI's 2D affine transform and back, checking the order of composition,
 * rotation, and the inverse with its rounding and its singular case.
 */
#include <base/gui/transform2d.h>
#include <gtest/gtest.h>
#include <cmath>

using gui::Transform2D;

TEST(Transform2D, ComposesRightToLeft) {
	Transform2D t = Transform2D::translation(10, 20) * Transform2D(2, 0, 0, 3, 0, 0);
	// The right-hand scale acts first, then the translation: 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23.
	// The other order would give 22 and 63.
	EXPECT_FLOAT_EQ(t.transformX(1, 1), 12);
	EXPECT_FLOAT_EQ(t.transformY(1, 1), 23);
	Transform2D r = Transform2D::rotation((float)M_PI / 2);
	EXPECT_NEAR(r.transformX(1, 0), 0, 1e-6);
	EXPECT_NEAR(r.transformY(1, 0), 1, 1e-6);
	EXPECT_TRUE(r.hasRotation());
	EXPECT_FALSE(t.hasRotation());
}

TEST(Transform2D, InverseMapsRootPointsBack) {
	struct { Transform2D t; Point root; Point local; } cases[] = {
		{ Transform2D(), Point(5, 6), Point(5, 6) },
		{ Transform2D(2, 0, 0, 2, 10, 20), Point(15, 27), Point(3, 4) },		// 2.5, 3.5 round up
		{ Transform2D(0, 1, -1, 0, 0, 0), Point(-4, 3), Point(3, 4) },		// a quarter turn has m3 = 0
		{ Transform2D(0, 0, 0, 0, 1, 1), Point(9, 9), Point(0, 0) },			// singular: no inverse
	};
	for(auto& c : cases) EXPECT_EQ(c.t.inverseTransformPoint(c.root), c.local) << c.root.x << "," << c.root.y;
}
