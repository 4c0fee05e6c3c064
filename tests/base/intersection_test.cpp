#include <base/intersection.h>
#include <base/math.h>
#include <base/random.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include "maths_expect.h"


TEST(Intersection, SegmentsClosestPoints) {
	float s = -1, t = -1;
	// Two points shorter than the tolerance
	EXPECT_FLOAT_EQ(closestSegmentParameters(vec3(0, 0, 0), vec3(0.01f, 0, 0), vec3(0, 3, 4), vec3(0, 3, 4), s, t), 25);
	EXPECT_EQ(s, 0.f);
	EXPECT_EQ(t, 0.f);
	struct { vec3 p1, q1, p2, q2; float distanceSq, s, t; } cases[] = {
		{vec3(-1, 0, 0), vec3(1, 0, 0), vec3(0, -1, 1), vec3(0, 1, 1), 1, 0.5f, 0.5f}, // crossing
		{vec3(0, 0, 0), vec3(2, 0, 0), vec3(3, 1, 0), vec3(5, 1, 0), 2, 1, 0}, // end to end
		{vec3(0, 0, 0), vec3(4, 0, 0), vec3(1, 2, 0), vec3(3, 2, 0), 4, 0.25f, 0}, // parallel
		{vec3(0, 0, 0), vec3(4, 0, 0), vec3(2, 3, 0), vec3(2, 3, 0), 9, 0.5f, 0}, // second is a point
	};
	for(auto& c : cases) {
		EXPECT_NEAR(closestSegmentParameters(c.p1, c.q1, c.p2, c.q2, s, t), c.distanceSq, 1e-5f);
		EXPECT_NEAR(s, c.s, 1e-5f);
		EXPECT_NEAR(t, c.t, 1e-5f);
	}
	vec3 c1, c2;
	closestPointsBetweenSegments(vec3(-1, 0, 0), vec3(1, 0, 0), vec3(0, -1, 1), vec3(0, 1, 1), c1, c2);
	EXPECT_TRUE(nearVec(c1, vec3(0, 0, 0)));
	EXPECT_TRUE(nearVec(c2, vec3(0, 0, 1)));
	EXPECT_EQ(closestPointOnSegment(vec3(5, 1, 0), vec3(0, 0, 0), vec3(2, 0, 0)), vec3(2, 0, 0));
	EXPECT_EQ(closestPointOnSegment(vec3(1, 1, 0), vec3(0, 0, 0), vec3(2, 0, 0)), vec3(1, 0, 0));
	EXPECT_EQ(closestPointOnSegment(vec3(5, 1, 0), vec3(1, 1, 1), vec3(1, 1, 1)), vec3(1, 1, 1));
}

TEST(Intersection, RayPlane) {
	vec3 hit;
	float t = 99;
	EXPECT_TRUE(intersectRayPlane(vec3(0, 5, 0), vec3(0, -1, 0), vec3(0, 1, 0), 1, hit));
	EXPECT_EQ(hit, vec3(0, 1, 0));
	// Parallel: false, the hit is the origin, t is left alone
	EXPECT_FALSE(intersectRayPlane(vec3(3, 5, 0), vec3(1, 0, 0), vec3(0, 1, 0), 1, hit));
	EXPECT_EQ(hit, vec3(3, 5, 0));
	EXPECT_FALSE(intersectRayPlane(vec3(3, 5, 0), vec3(1, 0, 0), vec3(0, 1, 0), 1, t));
	EXPECT_EQ(t, 99.f);
	// Behind: false, with the negative parameter and the point behind written
	EXPECT_FALSE(intersectRayPlane(vec3(0, 5, 0), vec3(0, 1, 0), vec3(0, 1, 0), 1, t));
	EXPECT_EQ(t, -4.f);
	EXPECT_FALSE(intersectRayPlane(vec3(0, 5, 0), vec3(0, 1, 0), vec3(0, 1, 0), 1, hit));
	EXPECT_EQ(hit, vec3(0, 1, 0));
}

TEST(Intersection, RaySphere) {
	float t = -1;
	EXPECT_TRUE(intersectRaySphere(vec3(0, 0, 0), vec3(1, 0, 0), vec3(5, 0, 0), 1, t));
	EXPECT_FLOAT_EQ(t, 4);
	EXPECT_TRUE(intersectRaySphere(vec3(5, 0.5f, 0), vec3(1, 0, 0), vec3(5, 0, 0), 1, t)); // inside
	EXPECT_EQ(t, 0.f);
	EXPECT_FALSE(intersectRaySphere(vec3(0, 0, 0), vec3(-1, 0, 0), vec3(5, 0, 0), 1, t)); // pointing away
	EXPECT_FALSE(intersectRaySphere(vec3(0, 2, 0), vec3(1, 0, 0), vec3(5, 0, 0), 1, t)); // passing by
	vec3 hit(7, 7, 7);
	EXPECT_FALSE(intersectRaySphere(vec3(0, 2, 0), vec3(1, 0, 0), vec3(5, 0, 0), 1, hit));
	EXPECT_EQ(hit, vec3(7, 7, 7));
	EXPECT_TRUE(intersectRaySphere(vec3(0, 1, 0), vec3(1, 0, 0), vec3(5, 0, 0), 1, hit)); // grazing
	EXPECT_TRUE(nearVec(hit, vec3(5, 1, 0)));
}

TEST(Intersection, RayCapsule) {
	const vec3 a(0, 0, 0), b(0, 4, 0);
	struct { vec3 origin, dir; bool hit; float t; } cases[] = {
		{vec3(5, 2, 0), vec3(-1, 0, 0), true, 4}, // side of the cylinder
		{vec3(5, 6, 0), vec3(-1, 0, 0), false, 0}, // above the top sphere
		{vec3(0, 10, 0), vec3(0, -1, 0), true, 5}, // along the axis onto the top sphere
		{vec3(0, -10, 0), vec3(0, -1, 0), false, 0}, // along the axis, pointing away
		{vec3(3, 10, 0), vec3(0, -1, 0), false, 0}, // parallel, outside the cylinder
		{vec3(5, -0.5f, 0), vec3(-1, 0, 0), true, 5 - sqrtf(0.75f)}, // bottom sphere
		{vec3(5, 2, 0), vec3(1, 0, 0), false, 0}, // pointing away from the side
		// Inside the cylindrical part, not along the axis: a hit at the origin
		{vec3(0.5f, 2, 0), vec3(1, 0, 0), true, 0},
		{vec3(0, 2, 0), vec3(0, 1, 0), true, 0},
		{vec3(0, 4.5f, 0), vec3(1, 0, 0), true, 0}, // inside an end sphere
	};
	for(auto& c : cases) {
		float t = -1;
		EXPECT_EQ(intersectRayCapsule(c.origin, c.dir, a, b, 1, t), c.hit) << c.origin.x << "," << c.origin.y;
		if(c.hit) {
			EXPECT_NEAR(t, c.t, 1e-4f) << c.origin.x << "," << c.origin.y;
		}
	}
	// A capsule without length is a sphere, and a short one is still hit from the side
	float t = -1;
	EXPECT_FALSE(intersectRayCapsule(vec3(5, 3, 0), vec3(-1, 0, 0), a, a, 1, t));
	EXPECT_TRUE(intersectRayCapsule(vec3(5, 0, 0), vec3(-1, 0, 0), a, a, 1, t));
	EXPECT_FLOAT_EQ(t, 4);
	EXPECT_TRUE(intersectRayCapsule(vec3(5, 0, 0), vec3(-1, 0, 0), a, vec3(0, 0.01f, 0), 1, t));
	EXPECT_NEAR(t, 4, 1e-4f);
}

TEST(Intersection, RayBox) {
	const vec3 centre(0, 0, 0), half(1, 2, 3);
	struct { vec3 origin, dir; bool hit; float t; } cases[] = {
		{vec3(-5, 0, 0), vec3(1, 0, 0), true, 4},
		{vec3(0, 0, 0), vec3(0, 1, 0), true, 0}, // inside
		{vec3(-5, 3, 0), vec3(1, 0, 0), false, 0}, // parallel and outside the y slab
		{vec3(-5, 0, 0), vec3(-1, 0, 0), false, 0}, // behind
		{vec3(-5, -5, 0), vec3(0.7071068f, 0.7071068f, 0), true, 4 * 1.4142136f},
		{vec3(-2, 2, 0), vec3(0.7071068f, 0.7071068f, 0), false, 0},
		{vec3(-1, 2, 3), vec3(0, 0, -1), true, 0}, // on a corner
	};
	for(auto& c : cases) {
		float t = -1;
		EXPECT_EQ(intersectRayBox(c.origin, c.dir, centre, half, t), c.hit) << c.origin.x << "," << c.origin.y;
		if(c.hit) {
			EXPECT_NEAR(t, c.t, 1e-5f);
		}
	}
	vec3 hit(7, 7, 7);
	EXPECT_FALSE(intersectRayBox(vec3(-5, 3, 0), vec3(1, 0, 0), centre, half, hit));
	EXPECT_EQ(hit, vec3(7, 7, 7));
	EXPECT_TRUE(intersectRayBox(vec3(-5, 1, 1), vec3(1, 0, 0), centre, half, hit));
	EXPECT_EQ(hit, vec3(-1, 1, 1));

	// Turned a quarter about Z, the long y half size lies along x
	float t;
	Quaternion quarter(vec3(0, 0, 1), PI / 2);
	EXPECT_TRUE(intersectRayOrientedBox(vec3(-5, 0, 0), vec3(1, 0, 0), vec3(), half, quarter, t));
	EXPECT_NEAR(t, 3, 1e-5f);
	EXPECT_FALSE(intersectRayOrientedBox(vec3(-5, 1.5f, 0), vec3(1, 0, 0), vec3(), half, quarter, t));
	EXPECT_TRUE(intersectRayOrientedBox(vec3(-5, 10, 0), vec3(1, 0, 0), vec3(0, 10, 0), half, quarter, t));
}

TEST(Intersection, RayAndLineTriangle) {
	const vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
	float t = 99;
	EXPECT_TRUE(intersectRayTriangle(vec3(0.25f, 0.25f, 5), vec3(0, 0, -1), a, b, c, t));
	EXPECT_FLOAT_EQ(t, 5);
	EXPECT_TRUE(intersectRayTriangle(vec3(0.25f, 0.25f, -5), vec3(0, 0, 2), a, b, c, t)); // through the back
	EXPECT_FLOAT_EQ(t, 2.5f);
	EXPECT_FALSE(intersectRayTriangle(vec3(0.25f, 0.25f, -5), vec3(0, 0, -1), a, b, c, t)); // behind
	EXPECT_FLOAT_EQ(t, -5);
	EXPECT_FALSE(intersectRayTriangle(vec3(0.8f, 0.8f, 5), vec3(0, 0, -1), a, b, c, t)); // beside
	t = 99;
	EXPECT_FALSE(intersectRayTriangle(vec3(-1, 0.2f, 0), vec3(1, 0, 0), a, b, c, t)); // in the plane
	EXPECT_EQ(t, 99.f);
	EXPECT_TRUE(intersectRayTriangle(vec3(0.5f, 0.5f, 1), vec3(0, 0, -1), a, b, c, t)); // on an edge

	vec3 uvw, hit;
	ASSERT_TRUE(intersectLineTriangleBarycentric(vec3(0.2f, 0.3f, -1), vec3(0.2f, 0.3f, 1), a, b, c, uvw));
	EXPECT_TRUE(nearVec(uvw, vec3(0.5f, 0.2f, 0.3f)));
	ASSERT_TRUE(intersectLineTriangle(vec3(0.2f, 0.3f, 4), vec3(0.2f, 0.3f, 2), a, b, c, hit));
	EXPECT_TRUE(nearVec(hit, vec3(0.2f, 0.3f, 0)));
	ASSERT_TRUE(intersectLineTriangle(vec3(0.2f, 0.3f, 4), vec3(0.2f, 0.3f, 2), a, b, c, t));
	EXPECT_FLOAT_EQ(t, 2); // not limited to 0..1
	EXPECT_FALSE(intersectLineTriangle(vec3(2, 2, 4), vec3(2, 2, 2), a, b, c, t));
}

// A weight of the line through p along d within 1e-4 of zero, or a line within a thousandth of a
// radian of the triangle's plane, in double precision
static bool nearlyGrazes(const vec3& p, const vec3& d, const vec3& a, const vec3& b, const vec3& c) {
	using V = std::array<double, 3>;
	auto from = [&](const vec3& x) { return V{ (double)x.x - p.x, (double)x.y - p.y, (double)x.z - p.z }; };
	auto cross = [](const V& x, const V& y) { return V{ x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0] }; };
	auto dot = [](const V& x, const V& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
	const V A = from(a), B = from(b), C = from(c), D{ d.x, d.y, d.z };
	const double u = dot(B, cross(D, C)), v = -dot(A, cross(D, C)), w = dot(A, cross(D, B)), sum = u + v + w;
	const V normal = cross(V{ B[0] - A[0], B[1] - A[1], B[2] - A[2] }, V{ C[0] - A[0], C[1] - A[1], C[2] - A[2] });
	if(std::fabs(sum) < 1e-3 * std::sqrt(dot(D, D) * dot(normal, normal))) return true;
	return std::min(std::fabs(u), std::min(std::fabs(v), std::fabs(w))) < 1e-4 * std::fabs(sum);
}

// The ray test takes its weights from the corners relative to the origin, in one division: it must
// agree with the line's weights and the weighted corner's distance, bar rays that graze an edge
TEST(Intersection, RayTriangleMatchesTheLineWeights) {
	base::seedRandom(11);
	auto range = [](float lo, float hi) { return lo + (hi - lo) * base::randomFloat(); };
	int hits = 0, compared = 0;
	double meanDifference = 0;
	for(int i = 0; i < 200000; ++i) {
		const vec3 a(range(-5, 5), range(-5, 5), range(-5, 5)), b(range(-5, 5), range(-5, 5), range(-5, 5)), c(range(-5, 5), range(-5, 5), range(-5, 5));
		const vec3 origin(range(-20, 20), range(-20, 20), range(-20, 20));
		// Half the rays aim at a point of the triangle, some of them from behind
		vec3 dir(range(-1, 1), range(-1, 1), range(-1, 1));
		if(i % 2) dir = (a + (b - a) * range(0, 1) + (c - a) * range(0, 0.5f) - origin) * range(-0.5f, 2);
		// Rays within a hair of an edge, or all but in the plane, are decided by rounding alone: the
		// weights in double precision say which
		if(nearlyGrazes(origin, dir, a, b, c)) continue;
		vec3 uvw;
		const bool line = base::lineTriangleWeights(origin, dir, a, b, c, uvw);
		const float expected = line ? (a * uvw.x + b * uvw.y + c * uvw.z - origin).dot(dir) / dir.dot(dir) : 0;
		if(line && std::fabs(expected) < 1e-4f) continue; // the origin on the plane
		float t = -99;
		const bool hit = intersectRayTriangle(origin, dir, a, b, c, t);
		++compared;
		ASSERT_EQ(hit, line && expected >= 0) << i;
		if(line) {
			// Rays almost along the plane lose a few digits in either form
			const double difference = std::fabs(t - expected) / std::max(1.f, std::fabs(expected));
			EXPECT_LT(difference, 1e-2) << i;
			meanDifference += difference;
		}
		hits += hit;
	}
	EXPECT_LT(meanDifference / compared, 1e-6);
	EXPECT_GT(compared, 190000);
	EXPECT_GT(hits, 20000);
}

TEST(Intersection, Segments2D) {
	float s = -1, t = -1;
	EXPECT_TRUE(intersectSegments2D(vec2(0, 0), vec2(2, 2), vec2(0, 2), vec2(2, 0), s, t));
	EXPECT_FLOAT_EQ(s, 0.5f);
	EXPECT_FLOAT_EQ(t, 0.5f);
	EXPECT_TRUE(intersectSegments2D(vec2(0, 0), vec2(1, 0), vec2(1, 0), vec2(1, 5), s, t)); // meeting at end points
	EXPECT_EQ(s, 1.f);
	EXPECT_EQ(t, 0.f);
	s = t = 7;
	EXPECT_FALSE(intersectSegments2D(vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 1), s, t)); // parallel
	EXPECT_EQ(s, 7.f);
	vec2 point(9, 9);
	EXPECT_FALSE(intersectSegments2D(vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 1), point));
	EXPECT_EQ(point, vec2(9, 9));
	// A miss still writes where the lines cross
	EXPECT_FALSE(intersectSegments2D(vec2(0, 0), vec2(1, 0), vec2(3, -1), vec2(3, 1), point));
	EXPECT_EQ(point, vec2(3, 0));
}

TEST(Intersection, ClosestPointOnTriangleRegions) {
	const vec3 a(0, 0, 0), b(3, 0, 0), c(0, 3, 0);
	struct { vec3 p; int region; vec3 out; } cases[] = {
		{vec3(1, 1, 5), 0, vec3(1, 1, 0)},
		{vec3(-1, -1, 0), 1, a},
		{vec3(10, -1, 2), 2, b},
		{vec3(-1, 10, 0), 3, c},
		{vec3(1, -2, 0), 4, vec3(1, 0, 0)},
		{vec3(2, 2, 1), 5, vec3(1.5f, 1.5f, 0)},
		{vec3(-2, 1, 0), 6, vec3(0, 1, 0)},
	};
	for(auto& k : cases) {
		vec3 out;
		EXPECT_EQ(closestPointOnTriangle(k.p, a, b, c, out), k.region) << k.p.x << "," << k.p.y;
		EXPECT_TRUE(nearVec(out, k.out));
	}
}

TEST(Intersection, ClosestPointOnDegenerateTriangleIsFinite) {
	// Collinear and coincident corners have no face; the answer lies on the edges, never not-a-number
	const vec3 triangles[][3] = {
		{vec3(0, 0, 0), vec3(1, 0, 0), vec3(2, 0, 0)},
		{vec3(0, 0, 0), vec3(2, 0, 0), vec3(1, 0, 0)},
		{vec3(1, 0, 0), vec3(0, 0, 0), vec3(2, 0, 0)},
		{vec3(0, 0, 0), vec3(0, 0, 0), vec3(2, 0, 0)},
		{vec3(1, 1, 1), vec3(1, 1, 1), vec3(1, 1, 1)},
		{vec3(0, 0, 0), vec3(1, 1, 1), vec3(-1, -1, -1)},
	};
	const vec3 points[] = {vec3(0.5f, 1, 0), vec3(1.5f, -1, 2), vec3(-3, 0, 0), vec3(5, 1, 1), vec3(0.3f, 0.3f, 0.3f), vec3(0, 0, 0)};
	for(auto& tri : triangles) {
		for(const vec3& p : points) {
			vec3 out;
			int region = closestPointOnTriangle(p, tri[0], tri[1], tri[2], out);
			ASSERT_TRUE(std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z)) << region;
			// Nothing on the triangle's segments is nearer than the answer
			float best = out.distanceSquared(p);
			for(int e = 0; e < 3; ++e) EXPECT_LE(best, closestPointOnSegment(p, tri[e], tri[(e + 1) % 3]).distanceSquared(p) + 1e-4f);
		}
	}
}

TEST(Intersection, OrientedBoxes) {
	const Quaternion none;
	const vec3 unit(1, 1, 1);
	// Faces just touching overlap; any gap separates
	EXPECT_TRUE(testOrientedBoxes(vec3(), unit, none, vec3(2, 0, 0), unit, none));
	EXPECT_FALSE(testOrientedBoxes(vec3(), unit, none, vec3(2.001f, 0, 0), unit, none));
	EXPECT_FALSE(testOrientedBoxes(vec3(), unit, none, vec3(0, 0, -2.0000002f), unit, none));
	// Turned 45 degrees about Z the corner reaches to sqrt(2)
	Quaternion turned(vec3(0, 0, 1), PI / 4);
	EXPECT_TRUE(testOrientedBoxes(vec3(), unit, none, vec3(2.4f, 0, 0), unit, turned));
	EXPECT_FALSE(testOrientedBoxes(vec3(), unit, none, vec3(2.45f, 0, 0), unit, turned));
	// Vertical edge of A (turned about Z) against a horizontal edge of B (turned about Y):
	// only the edge-edge axis along X separates them
	Quaternion aboutY(vec3(0, 1, 0), PI / 4);
	const float reach = 2 * 1.41421356f;
	EXPECT_FALSE(testOrientedBoxes(vec3(), unit, turned, vec3(reach + 0.05f, 0, 0), unit, aboutY));
	EXPECT_TRUE(testOrientedBoxes(vec3(), unit, turned, vec3(reach - 0.05f, 0, 0), unit, aboutY));
	// Nearly parallel long boxes that overlap are not split by the almost-degenerate edge axes
	Quaternion tilt(vec3(1, 2, 3), 1e-6f);
	EXPECT_TRUE(testOrientedBoxes(vec3(), vec3(10, 0.1f, 0.1f), none, vec3(19.9f, 0.19f, 0.1f), vec3(10, 0.1f, 0.1f), tilt));
}
