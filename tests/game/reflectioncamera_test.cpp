#include "reflectioncamera.h"
#include <gtest/gtest.h>

namespace {

/// Depth of a point after the camera's projection: -1 at the near plane, 1 at the far plane
float depth(const base::Camera& camera, const vec3& p) {
	Matrix m = camera.getProjectionMatrix() * camera.getViewMatrix();
	float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
	float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
	return z / w;
}

}

TEST(ReflectionCamera, SeesTheViewsMirrorImageTurnedLeftToRight) {
	base::Camera view(60, 1.5f, 0.1f, 200);
	view.lookAt(vec3(3, 10, -12), vec3(1, 0, 2));
	ReflectionCamera mirror(90, 1, 1, 10);
	mirror.follow(view, vec3(1, 0, 2));
	EXPECT_FLOAT_EQ(mirror.getPosition().y, -10);
	EXPECT_FLOAT_EQ(mirror.getFieldOfView(), 60);
	EXPECT_FLOAT_EQ(mirror.getAspect(), 1.5f);
	EXPECT_FLOAT_EQ(mirror.getFar(), 200);
	// Where the view sees a point's mirror image in the water, the reflection camera sees the point,
	// at the same height in the picture and on the other side of it
	const Point size(300, 200);
	for(vec3 p : { vec3(0, 2, 5), vec3(4, 1, 8), vec3(-3, 5, 3), vec3(6, 0.2f, 20) }) {
		vec3 seen = mirror.project(p, size), image = view.project(vec3(p.x, -p.y, p.z), size);
		EXPECT_NEAR(seen.x, size.x - image.x, 0.05f) << p.x << " " << p.y << " " << p.z;
		EXPECT_NEAR(seen.y, image.y, 0.05f) << p.x << " " << p.y << " " << p.z;
	}
}

TEST(ReflectionCamera, CutsAwayWhatLiesUnderTheWater) {
	base::Camera view(60, 1.5f, 0.1f, 200);
	view.lookAt(vec3(0, 12, -14), vec3(0, 0, 0));
	ReflectionCamera mirror(60, 1.5f, 0.1f, 200);
	mirror.follow(view, vec3(0, 0, 0));
	// A keel or an island's shelf between the mirror's eye and the surface is in front of the near plane
	for(vec3 p : { vec3(0, -0.5f, 0), vec3(2, -3, -4), vec3(-5, -0.05f, 10) }) EXPECT_LT(depth(mirror, p), -1) << p.y;
	// What stands above the water stays in the depth range, near and far
	for(vec3 p : { vec3(0, 0.05f, 0), vec3(2, 3, 4), vec3(-5, 20, 60), vec3(0, 1, 150) }) {
		EXPECT_GT(depth(mirror, p), -1) << p.y << " " << p.z;
		EXPECT_LT(depth(mirror, p), 1) << p.y << " " << p.z;
	}
	// A raised water line moves the cut with it
	mirror.follow(view, vec3(0, 0, 0), 1);
	EXPECT_FLOAT_EQ(mirror.getPosition().y, 2 - 12);
	EXPECT_LT(depth(mirror, vec3(0, 0.8f, 0)), -1);
	EXPECT_GT(depth(mirror, vec3(0, 1.2f, 0)), -1);
}

TEST(ReflectionCamera, AViewUnderTheWaterKeepsThePlainProjection) {
	// A free view that dives: its mirror is above the sea, and cutting there would remove the world
	base::Camera view(60, 1.5f, 0.1f, 200);
	view.lookAt(vec3(0, -3, -10), vec3(0, 0, 0));
	ReflectionCamera mirror(60, 1.5f, 0.1f, 200);
	mirror.follow(view, vec3(0, 0, 0));
	EXPECT_FALSE(mirror.clipAt(0));
	base::Camera plain(60, 1.5f, 0.1f, 200);
	for(int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mirror.getProjectionMatrix()[i], plain.getProjectionMatrix()[i]) << i;
}
