/*
 * Geometric queries on segments, capsules, triangles and oriented boxes, with results handed back
 * through reference parameters. The functions keep no state between calls. Shapes that have shrunk
 * to a point or a line take separate branches, because the general formulas would divide by zero.
 * The capsule test builds on sphere and segment helpers, and the triangle line tests share one
 * routine that yields corner weights.
 */
#include <base/intersection.h>
#include <base/math.h>

// Finds s and t in 0..1 along each segment and returns the squared distance. For (0,0,0)-(10,0,0)
// and (4,3,0)-(4,5,0), s is first 0.4 and t is -1.5; t is clamped to 0, s is worked out again as
// 0.4, and the result is 9.
float closestSegmentParameters(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, float& s, float& t) {
	vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
	float a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
	// Squared lengths under the tolerance count as points
	if(a < 0.001 && e < 0.001) {
		s = t = 0;
		return r.dot(r);
	}
	if(a < 0.001) {
		s = 0;
		t = clamp(f / e, 0, 1);
	}
	else {
		float c = d1.dot(r);
		if(e < 0.001) {
			t = 0;
			s = clamp(-c / a, 0, 1);
		}
		else {
			float b = d1.dot(d2);
			float denom = a * e - b * b;
			// A denominator of zero means parallel segments, where many pairs are equally near; s
			// starts at 0 and t follows from it.
			s = denom != 0 ? clamp((b * f - c * e) / denom, 0, 1) : 0;
			t = (b * s + f) / e;
			if(t < 0) {
				t = 0;
				// Clamping t moves the point on the second segment, so s has to be found again for
				// that end.
				s = clamp(-c / a, 0, 1);
			}
			else if(t > 1) {
				t = 1;
				s = clamp((b - c) / a, 0, 1);
			}
		}
	}
	vec3 between = (p1 + d1 * s) - (p2 + d2 * t);
	return between.dot(between);
}

float closestPointsBetweenSegments(const vec3& p1, const vec3& q1, const vec3& p2, const vec3& q2, vec3& c1, vec3& c2) {
	float s, t;
	float distanceSq = closestSegmentParameters(p1, q1, p2, q2, s, t);
	c1 = p1 + (q1 - p1) * s;
	c2 = p2 + (q2 - p2) * t;
	return distanceSq;
}

// Nearest hit of the two end spheres
static bool intersectCapsuleEnds(const vec3& origin, const vec3& dir, const vec3& a, const vec3& b, float radius, float& t) {
	float ta, tb;
	bool hitA = intersectRaySphere(origin, dir, a, radius, ta);
	bool hitB = intersectRaySphere(origin, dir, b, radius, tb);
	// ta and tb are compared only when both spheres were hit, as a miss may leave its value unset.
	if(hitA && (!hitB || ta <= tb)) t = ta;
	else if(hitB) t = tb;
	return hitA || hitB;
}

bool intersectRayCapsule(const vec3& origin, const vec3& dir, const vec3& a, const vec3& b, float radius, float& t) {
	vec3 ab = b - a, ao = origin - a;
	// Projections on the axis are left multiplied by its length, so positions along the capsule
	// run from 0 to dd and no division is needed.
	float md = ao.dot(ab), nd = dir.dot(ab), dd = ab.dot(ab);
	// A capsule without length is a sphere
	if(dd == 0) return intersectRaySphere(origin, dir, a, radius, t);
	// An origin inside the capsule hits at once, as with spheres and boxes
	if(closestPointOnSegment(origin, a, b).distanceSquared(origin) <= radius * radius) {
		t = 0;
		return true;
	}
	// A, B and C are the terms of A·t² + 2B·t + C = 0 for the infinite cylinder, all scaled by dd.
	// dir need not have unit length; t counts in multiples of it.
	float A = dir.dot(dir) * dd - nd * nd;
	float C = (ao.dot(ao) - radius * radius) * dd - md * md;
	if(fabsf(A) < 0.001) {
		// Along the axis. From outside the infinite cylinder only the end spheres can still be
		// reached (a short capsule counts as along the axis for most directions).
		if(C > 0) return intersectCapsuleEnds(origin, dir, a, b, radius, t);
		if(md >= 0 && md <= dd) {
			t = 0;
			return true;
		}
		// The origin lies within the cylinder's radius but past one end, so the sphere at that end
		// is the one to meet.
		return intersectRaySphere(origin, dir, md < 0 ? a : b, radius, t);
	}
	float B = dir.dot(ao) * dd - nd * md;
	float disc = B * B - A * C;
	if(disc < 0) return false;
	// The smaller root is where the ray enters. With an axis from (0,0,0) to (0,10,0), radius 1,
	// origin (-5,4,0) and direction (1,0,0), A = 100, B = -500 and C = 2400 give t = 4, at x = -1.
	t = (-B - sqrtf(disc)) / A;
	float s = md + nd * t;
	// Between the ends the hit is on the side wall; past them the end sphere on that side decides.
	// A negative t lies behind the origin.
	if(s >= 0 && s <= dd) return t >= 0;
	return intersectRaySphere(origin, dir, s < 0 ? a : b, radius, t);
}

namespace {
vec3 weighted(const vec3& uvw, const vec3& a, const vec3& b, const vec3& c) { return a * uvw.x + b * uvw.y + c * uvw.z; }
}

bool intersectLineTriangleBarycentric(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, vec3& uvw) {
	return base::lineTriangleWeights(p, q - p, a, b, c, uvw);
}

bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, vec3& hit) {
	vec3 uvw;
	if(!base::lineTriangleWeights(p, q - p, a, b, c, uvw)) return false;
	hit = weighted(uvw, a, b, c);
	return true;
}

bool intersectLineTriangle(const vec3& p, const vec3& q, const vec3& a, const vec3& b, const vec3& c, float& t) {
	vec3 uvw, pq = q - p;
	if(!base::lineTriangleWeights(p, pq, a, b, c, uvw)) return false;
	// Projects the hit onto pq, giving 0 at p and 1 at q.
	t = (weighted(uvw, a, b, c) - p).dot(pq) / pq.dot(pq);
	return true;
}

static float cross2D(const vec2& u, const vec2& v) { return u.x * v.y - u.y * v.x; }

// Parallel segments, including ones that overlap on the same line, return false and leave s and t
// untouched. For (0,0)-(4,0) and (1,-1)-(1,3) both s and t are 0.25, the point (1,0).
bool intersectSegments2D(const vec2& a, const vec2& b, const vec2& c, const vec2& d, float& s, float& t) {
	vec2 ab = b - a, cd = d - c, ac = c - a;
	float denom = cross2D(ab, cd);
	if(denom == 0) return false;
	s = cross2D(ac, cd) / denom;
	t = cross2D(ac, ab) / denom;
	return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

bool intersectSegments2D(const vec2& a, const vec2& b, const vec2& c, const vec2& d, vec2& point) {
	float s, t;
	// Checked here first because s would be unset for parallel segments. Otherwise point is where
	// the lines cross, even if that lies outside the segments and the result is false.
	if(cross2D(b - a, d - c) == 0) return false;
	bool hit = intersectSegments2D(a, b, c, d, s, t);
	point = a + (b - a) * s;
	return hit;
}

// Nearest point of the three edges, for triangles without a face
static int closestPointOnEdges(const vec3& p, const vec3& a, const vec3& b, const vec3& c, vec3& out) {
	vec3 onAB = closestPointOnSegment(p, a, b), onBC = closestPointOnSegment(p, b, c), onAC = closestPointOnSegment(p, a, c);
	float dAB = onAB.distanceSquared(p), dBC = onBC.distanceSquared(p), dAC = onAC.distanceSquared(p);
	if(dAB <= dBC && dAB <= dAC) { out = onAB; return 4; }
	if(dBC <= dAC) { out = onBC; return 5; }
	out = onAC;
	return 6;
}

// The result names the region: 0 for the face, 1 to 3 for corners a, b and c, and 4 to 6 for edges
// ab, bc and ac.
int closestPointOnTriangle(const vec3& p, const vec3& a, const vec3& b, const vec3& c, vec3& out) {
	vec3 ab = b - a, ac = c - a, ap = p - a;
	// Without a face the regions below would divide by zero
	if(ab.cross(ac).isZero()) return closestPointOnEdges(p, a, b, c, out);
	float d1 = ab.dot(ap), d2 = ac.dot(ap);
	if(d1 <= 0 && d2 <= 0) { out = a; return 1; }
	vec3 bp = p - b;
	float d3 = ab.dot(bp), d4 = ac.dot(bp);
	if(d3 >= 0 && d4 <= d3) { out = b; return 2; }
	float vc = d1 * d4 - d3 * d2;
	// vc is the unscaled weight of c, so zero or less puts p on or beyond edge ab. For a (0,0,0),
	// b (4,0,0), c (0,4,0) and p (1,-2,0), d1 = 4 and d3 = -12 give 4 / 16, the point (1,0,0).
	if(vc <= 0 && d1 >= 0 && d3 <= 0) { out = a + ab * (d1 / (d1 - d3)); return 4; }
	vec3 cp = p - c;
	float d5 = ab.dot(cp), d6 = ac.dot(cp);
	if(d6 >= 0 && d5 <= d6) { out = c; return 3; }
	float vb = d5 * d2 - d1 * d6;
	if(vb <= 0 && d2 >= 0 && d6 <= 0) { out = a + ac * (d2 / (d2 - d6)); return 6; }
	float va = d3 * d6 - d5 * d4;
	if(va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) { out = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))); return 5; }
	float sum = va + vb + vc;
	// Written as a negation so that a NaN sum also falls back to the edges.
	if(!(sum > 0)) return closestPointOnEdges(p, a, b, c, out); // area lost to rounding
	float k = 1 / sum;
	out = a + ab * (vb * k) + ac * (vc * k);
	return 0;
}

// Separating axis test: the boxes are apart if their projections leave a gap on one of 15 axes,
// three from each box and nine from pairs of edges. Both orientations must be unit quaternions, as
// the conjugate is used as the inverse.
bool testOrientedBoxes(const vec3& centreA, const vec3& halfA, const Quaternion& orientationA,
                       const vec3& centreB, const vec3& halfB, const Quaternion& orientationB) {
	// Work in A's frame: R[i][j] = Ai·Bj
	Quaternion toA = orientationA.conjugate();
	Matrix rotation;
	(toA * orientationB).toMatrix(rotation);
	float R[3][3], AbsR[3][3];
	for(int i = 0; i < 3; ++i)
		for(int j = 0; j < 3; ++j) {
			R[i][j] = rotation.m[j * 4 + i];
			AbsR[i][j] = fabsf(R[i][j]);
		}
	vec3 t = toA * (centreB - centreA);

	for(int i = 0; i < 3; ++i) {
		float rb = halfB[0] * AbsR[i][0] + halfB[1] * AbsR[i][1] + halfB[2] * AbsR[i][2];
		// Touching boxes count as overlapping, since only a strict gap separates. With half sizes
		// of 1 and no rotation, a distance of 2.5 exceeds 1 + 1 and ends the test.
		if(fabsf(t[i]) > halfA[i] + rb) return false;
	}
	for(int j = 0; j < 3; ++j) {
		float ra = halfA[0] * AbsR[0][j] + halfA[1] * AbsR[1][j] + halfA[2] * AbsR[2][j];
		if(fabsf(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + halfB[j]) return false;
	}
	for(int i = 0; i < 3; ++i) {
		int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
		for(int j = 0; j < 3; ++j) {
			int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
			float ra = halfA[i1] * AbsR[i2][j] + halfA[i2] * AbsR[i1][j];
			float rb = halfB[j1] * AbsR[i][j2] + halfB[j2] * AbsR[i][j1];
			// The axis is the cross product of A's edge i and B's edge j. Neither box extends
			// along it through its own edge, so only the other two half sizes of each appear in ra
			// and rb.
			if(fabsf(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
		}
	}
	return true;
}
