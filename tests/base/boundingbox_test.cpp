/*
 * Checks boxes in three and two dimensions, and the ray made from a point and a direction. A
 * default box is a single point at the origin, while a reset one is invalid and takes the extent
 * of the first point or box added to it.
 */
#include <base/boundingbox.h>
#include <base/ray.h>
#include <gtest/gtest.h>

TEST(BoundingBox, EmptyAndDefaultBoxes) {
	BoundingBox box;
	EXPECT_TRUE(box.isValid()); // zero size at the origin
	box.addPoint(vec3(5, 5, 5));
	EXPECT_EQ(box.min, vec3(0, 0, 0)); // the origin stays included
	EXPECT_EQ(box.max, vec3(5, 5, 5));

	BoundingBox empty;
	empty.reset();
	EXPECT_FALSE(empty.isValid());
	EXPECT_EQ(empty.min, vec3(1e37f));
	BoundingBox grown = empty;
	grown.addPoint(vec3(1, -2, 3));
	EXPECT_EQ(grown.min, vec3(1, -2, 3));
	EXPECT_EQ(grown.max, vec3(1, -2, 3));

	BoundingBox b(vec3(0, 0, 0), vec3(1, 1, 1));
	b.addBox(empty);
	EXPECT_EQ(b.max, vec3(1, 1, 1));
	empty.addBox(BoundingBox());
	EXPECT_EQ(empty.min, vec3());
	EXPECT_EQ(empty.max, vec3());
}

TEST(BoundingBox, QueriesAndMoves) {
	BoundingBox b(vec3(0, 0, 0), vec3(1, 1, 1));
	EXPECT_TRUE(b.contains(vec3(1, 0, 0.5f))); // faces included
	EXPECT_FALSE(b.contains(vec3(1.01f, 0, 0.5f)));
	EXPECT_EQ(b.clamp(vec3(10, -10, 0.5f)), vec3(1, 0, 0.5f));
	// An empty box has no extent to clamp to, so the point comes back unchanged.
	EXPECT_EQ(BoundingBox().reset().clamp(vec3(10, -10, 0.5f)), vec3(10, -10, 0.5f));
	b += vec3(1, 2, 3);
	EXPECT_EQ(b.centre(), vec3(1.5f, 2.5f, 3.5f));
	b.grow(0.5f);
	// Each face moves out by 0.5, so a side of 1 becomes 2 and min.x goes from 1 to 0.5.
	EXPECT_EQ(b.size(), vec3(2, 2, 2));
	EXPECT_EQ(b.min, vec3(0.5f, 1.5f, 2.5f));
}

TEST(BoundingBox2D, Basics) {
	BoundingBox2D b;
	EXPECT_EQ(b, BoundingBox2D(0, 0, 0, 0));
	b.addPoint(vec2(-1, 2));
	EXPECT_EQ(b, BoundingBox2D(-1, 0, 0, 2));
	b += vec2(1, 1);
	EXPECT_EQ(b.size(), vec2(1, 2));
	EXPECT_TRUE(b != BoundingBox2D().set(0, 1, 1, 3.5f));
	EXPECT_FALSE(b != BoundingBox2D().set(0, 1, 1, 3));
}

TEST(Ray, NormalisesDirection) {
	Ray ray(vec3(0, 0, 0), vec3(0, 0, 5));
	EXPECT_EQ(ray.direction, vec3(0, 0, 1));
	EXPECT_EQ(ray.getPoint(2), vec3(0, 0, 2));
	// A zero direction stays zero instead of being divided by its length.
	EXPECT_EQ(Ray(vec3(1, 1, 1), vec3()).direction, vec3());
}
