#pragma once

#include <base/quaternion.h>
#include <base/vec.h>
#include <cmath>

// Geometric queries on shapes passed as plain values: a plane is a normal n and a distance d
// (points p with n·p = d), an axis-aligned box a centre and half sizes, an oriented box adds a
// quaternion. Directions are expected unit length where a function says so; none normalises.

/// The point of segment a-b nearest to p; a when the segment has no length.
inline vec3 closestPointOnSegment(const vec3& p, const vec3& a, const vec3& b) {
	vec3 ab = b - a;
	float lengthSq = ab.dot(ab);
	if(lengthSq == 0) return a;
	float t = (p - a).dot(ab) / lengthSq;
	if(t < 0) return a;
	if(t > 1) return b;
	return a + ab * t;
}

/// Squared distance between segments p1-q1 and p2-q2, with the parameters (0..1) of the closest points.
float closestSegmentParameters(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, float& s, float& t);
/// The same, with the closest points written out.
float closestPointsBetweenSegments(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, vec3& c1, vec3& c2);

/// Ray against a plane. The hit is written in every case: the origin itself for a parallel ray
/// (false), a point behind the origin when the plane is behind (false).
inline bool intersectRayPlane(const vec3& origin, const vec3& dir, const vec3& n, float d, vec3& hit) {
	float denom = n.dot(dir);
	float t = denom == 0 ? 0 : (d - n.dot(origin)) / denom;
	hit = origin + dir * t;
	return denom != 0 && t >= 0;
}
/// Ray against a plane; t is written unless the ray is parallel, also when negative.
inline bool intersectRayPlane(const vec3& origin, const vec3& dir, const vec3& n, float d, float& t) {
	float denom = dir.dot(n);
	if(denom == 0) return false;
	t = (d - n.dot(origin)) / denom;
	return t >= 0;
}

/// First hit of a ray (unit dir) with a sphere; t = 0 when the origin is inside.
inline bool intersectRaySphere(const vec3& origin, const vec3& dir, const vec3& centre, float radius, float& t) {
	vec3 m = origin - centre;
	float b = m.dot(dir);
	float c = m.dot(m) - radius * radius;
	if(c > 0 && b > 0) return false;
	float disc = b * b - c;
	if(disc < 0) return false;
	t = -b - sqrtf(disc);
	if(t < 0) t = 0;
	return true;
}
/// First hit point; left unchanged on a miss.
inline bool intersectRaySphere(const vec3& origin, const vec3& dir, const vec3& centre, float radius, vec3& hit) {
	float t;
	if(!intersectRaySphere(origin, dir, centre, radius, t)) return false;
	hit = origin + dir * t;
	return true;
}

/// Ray (unit dir) against a capsule from a to b; t = 0 when the origin is inside it.
bool intersectRayCapsule(const vec3& origin, const vec3& dir, const vec3& a, const vec3& b, float radius, float& t);

/// Entry parameter of a ray into an axis-aligned box (slab test); t = 0 when the origin is inside.
inline bool intersectRayBox(const vec3& origin, const vec3& dir, const vec3& centre, const vec3& half, float& t) {
	float tmin = 0, tmax = 1e30f;
	for(int i = 0; i < 3; ++i) {
		float offset = centre[i] - origin[i];
		if(fabsf(dir[i]) < 0.001) {
			// Parallel to this slab: either always inside it or never
			if(fabsf(offset) > half[i]) return false;
			continue;
		}
		float inverse = 1 / dir[i];
		float t1 = (offset - half[i]) * inverse;
		float t2 = (offset + half[i]) * inverse;
		if(t1 > t2) { float s = t1; t1 = t2; t2 = s; }
		tmin = t1 > tmin ? t1 : tmin;
		tmax = t2 < tmax ? t2 : tmax;
		if(tmin > tmax) return false;
	}
	t = tmin;
	return true;
}
/// Entry point; written only on a hit.
inline bool intersectRayBox(const vec3& origin, const vec3& dir, const vec3& centre, const vec3& half, vec3& hit) {
	float t;
	if(!intersectRayBox(origin, dir, centre, half, t)) return false;
	hit = origin + dir * t;
	return true;
}
/// Entry parameter into an oriented box, measured along the world ray.
inline bool intersectRayOrientedBox(const vec3& origin, const vec3& dir, const vec3& centre, const vec3& half, const Quaternion& orientation, float& t) {
	Quaternion q = orientation.conjugate();
	return intersectRayBox(q * (origin - centre), q * dir, vec3(), half, t);
}

namespace base {
/// Signed volumes of the line p + pq·s against the triangle's edges, normalised to sum 1: the
/// weights of a, b and c. False when the line misses or lies in the triangle's plane.
inline bool lineTriangleWeights(const vec3& p, const vec3& pq, const vec3& a, const vec3& b, const vec3& c, vec3& uvw) {
	vec3 m = pq.cross(p);
	float u = pq.dot(c.cross(b)) + m.dot(c - b);
	float v = pq.dot(a.cross(c)) + m.dot(a - c);
	// Two weights of strictly opposite signs miss; zero counts as either sign, so edges and both
	// sides are accepted. Most lines miss, and half of them show it in the first two weights.
	if((u < 0 && v > 0) || (u > 0 && v < 0)) return false;
	float w = pq.dot(b.cross(a)) + m.dot(b - a);
	bool below = (u < 0) | (v < 0) | (w < 0);
	bool above = (u > 0) | (v > 0) | (w > 0);
	if(below & above) return false;
	float sum = u + v + w;
	if(sum == 0) return false;
	float inverse = 1 / sum;
	uvw.set(u * inverse, v * inverse, w * inverse);
	return true;
}
}

/// Ray against a triangle from either side; t ≥ 0 on a hit (a negative t is written for a triangle behind).
inline bool intersectRayTriangle(const vec3& origin, const vec3& dir, const vec3& a, const vec3& b, const vec3& c, float& t) {
	// The weights of the line test, with the corners taken from the origin: its cross product with
	// the line vanishes, and two crosses with dir give all three volumes
	const vec3 A = a - origin, B = b - origin, C = c - origin;
	const vec3 n = dir.cross(C);
	const float u = B.dot(n), v = -A.dot(n);
	if((u < 0 && v > 0) || (u > 0 && v < 0)) return false;
	const float w = A.dot(dir.cross(B));
	const bool below = (u < 0) | (v < 0) | (w < 0);
	const bool above = (u > 0) | (v > 0) | (w > 0);
	if(below & above) return false;
	const float sum = u + v + w;
	if(sum == 0) return false;
	// The weighted corner's distance along dir, with both divisions in one
	t = (u * A.dot(dir) + v * B.dot(dir) + w * C.dot(dir)) / (sum * dir.dot(dir));
	return t >= 0;
}
/// Infinite line through p and q against a triangle, either side and edges included; barycentric weights of a, b, c.
bool intersectLineTriangleBarycentric(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, vec3& uvw);
bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, vec3& hit);
/// The hit's parameter along p→q, not limited to 0..1.
bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, float& t);

/// 2D segments a-b and c-d; end points included. s and t are written unless the segments are parallel.
bool intersectSegments2D(const vec2& a, const vec2& b, const vec2& c, const vec2& d, float& s, float& t);
/// The point a + (b − a)·s is written whenever the segments are not parallel, also when they miss.
bool intersectSegments2D(const vec2& a, const vec2& b, const vec2& c, const vec2& d, vec2& point);

/// Nearest point of triangle abc to p. Returns the region: 0 face, 1 a, 2 b, 3 c, 4 edge ab,
/// 5 edge bc, 6 edge ac. A triangle without area gives the nearest point of its edges.
int closestPointOnTriangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c, vec3& out);

/// True when two oriented boxes overlap (separating axes); touching boxes overlap.
bool testOrientedBoxes(const vec3& centreA, const vec3& halfA, const Quaternion& orientationA,
                       const vec3& centreB, const vec3& halfB, const Quaternion& orientationB);
