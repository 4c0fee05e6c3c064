/*
 * Float vectors of two, three and four components with their arithmetic, passed and returned by
 * value. Compound operators and the normalise methods change the vector in place and return it for
 * chaining, while the binary operators and normalised() build a new one. Lengths and distances are
 * derived from dot(), so they share its float range. Each type converts to a pointer to its x,
 * which gives both indexing and passing to functions that take a float array.
 */
#pragma once

#include <cmath>

// Float vectors. Components are packed in order with nothing else in the types, so
// &v.x is a float array for GL uploads.

struct vec3;

struct vec2 {
	float x, y;

	vec2() : x(0), y(0) {}
	// Explicit, so a plain float is not silently turned into a vector with equal components.
	explicit vec2(float v) : x(v), y(v) {}
	vec2(float x, float y) : x(x), y(y) {}

	vec2& operator+=(const vec2& o) { x += o.x; y += o.y; return *this; }
	vec2& operator-=(const vec2& o) { x -= o.x; y -= o.y; return *this; }
	vec2& operator*=(float s) { x *= s; y *= s; return *this; }
	vec2& operator/=(float s) { x /= s; y /= s; return *this; }

	float dot(const vec2& o) const { return x * o.x + y * o.y; }
	float lengthSquared() const { return dot(*this); }
	float length() const { return sqrtf(lengthSquared()); }
	// Skips the square root; compare it with a squared radius.
	float distanceSquared(const vec2& p) const { return (p - *this).lengthSquared(); }
	float distance(const vec2& p) const { return (p - *this).length(); }
	bool isZero() const { return x == 0 && y == 0; }

	/// Divides by the length unless it is 0 (the zero vector, or one too short to measure), which stays as it is.
	vec2& normalise() {
		// Taken once before any component changes, as dividing x first would alter the length used
		// for y. (3, 4) gives 5 and becomes (0.6, 0.8).
		float l = length();
		if(l != 0) { x /= l; y /= l; }
		return *this;
	}
	// Works on a temporary copy, so this vector keeps its length.
	vec2 normalised() const { return vec2(*this).normalise(); }

	/// The vector laid into the ground plane at a height: (x, height, y).
	inline vec3 toXZ(float height) const;

	vec2 operator+(const vec2& o) const { return vec2(x + o.x, y + o.y); }
	vec2 operator-(const vec2& o) const { return vec2(x - o.x, y - o.y); }
	vec2 operator-() const { return vec2(-x, -y); }
	// Component by component; the scalar product is dot().
	vec2 operator*(const vec2& o) const { return vec2(x * o.x, y * o.y); }
	vec2 operator*(float s) const { return vec2(x * s, y * s); }
	vec2 operator/(const vec2& o) const { return vec2(x / o.x, y / o.y); }
	vec2 operator/(float s) const { return vec2(x / s, y / s); }
	// Exact comparison without a tolerance: results that differ by rounding are unequal, and a NaN
	// component makes a vector unequal even to itself.
	bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
	bool operator!=(const vec2& o) const { return !(*this == o); }

	// Points into this object, so it must not outlive it. It is never null, so a vector used as a
	// condition is true even at zero; test with isZero().
	operator float*() { return &x; }
	operator const float*() const { return &x; }
};

struct vec3 {
	float x, y, z;

	vec3() : x(0), y(0), z(0) {}
	explicit vec3(float v) : x(v), y(v), z(v) {}
	vec3(float x, float y, float z) : x(x), y(y), z(z) {}

	vec3& set(float nx, float ny, float nz) { x = nx; y = ny; z = nz; return *this; }
	vec3& operator+=(const vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
	vec3& operator-=(const vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
	vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
	vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

	float dot(const vec3& o) const { return x * o.x + y * o.y + z * o.z; }
	// Order matters, as swapping the operands negates the result: (1, 0, 0) cross (0, 1, 0) is (0,
	// 0, 1).
	vec3 cross(const vec3& o) const { return vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
	float lengthSquared() const { return dot(*this); }
	float length() const { return sqrtf(lengthSquared()); }
	float distanceSquared(const vec3& p) const { return (p - *this).lengthSquared(); }
	float distance(const vec3& p) const { return (p - *this).length(); }
	bool isZero() const { return x == 0 && y == 0 && z == 0; }

	/// Divides by the length unless it is 0 (the zero vector, or one too short to measure), which stays as it is.
	vec3& normalise() {
		float l = length();
		if(l != 0) { x /= l; y /= l; z /= l; }
		return *this;
	}
	vec3 normalised() const { return vec3(*this).normalise(); }
	/// Normalises when the length is above 0 and returns the length either way.
	float normaliseLength() {
		float l = length();
		// A zero or NaN length fails this test and leaves the components alone; (0, 3, 4) becomes
		// (0, 0.6, 0.8) and 5 is returned.
		if(l > 0) { x /= l; y /= l; z /= l; }
		return l;
	}

	vec2 xy() const { return vec2(x, y); }
	// Undoes vec2::toXZ, dropping the height.
	vec2 xz() const { return vec2(x, z); }

	vec3 operator+(const vec3& o) const { return vec3(x + o.x, y + o.y, z + o.z); }
	vec3 operator-(const vec3& o) const { return vec3(x - o.x, y - o.y, z - o.z); }
	vec3 operator-() const { return vec3(-x, -y, -z); }
	vec3 operator*(const vec3& o) const { return vec3(x * o.x, y * o.y, z * o.z); }
	vec3 operator*(float s) const { return vec3(x * s, y * s, z * s); }
	vec3 operator/(const vec3& o) const { return vec3(x / o.x, y / o.y, z / o.z); }
	vec3 operator/(float s) const { return vec3(x / s, y / s, z / s); }
	bool operator==(const vec3& o) const { return x == o.x && y == o.y && z == o.z; }
	bool operator!=(const vec3& o) const { return !(*this == o); }

	operator float*() { return &x; }
	operator const float*() const { return &x; }
};

struct vec4 {
	float x, y, z, w;

	vec4() : x(0), y(0), z(0), w(0) {}
	vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
	vec4(const vec3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}

	// Drops w without dividing by it.
	vec3 xyz() const { return vec3(x, y, z); }
	float dot(const vec4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
	vec4 operator+(const vec4& o) const { return vec4(x + o.x, y + o.y, z + o.z, w + o.w); }
	vec4 operator-(const vec4& o) const { return vec4(x - o.x, y - o.y, z - o.z, w - o.w); }
	vec4 operator*(float s) const { return vec4(x * s, y * s, z * s, w * s); }
	bool operator==(const vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
	bool operator!=(const vec4& o) const { return !(*this == o); }

	operator float*() { return &x; }
	operator const float*() const { return &x; }
};

// Defined down here because it needs the complete vec3, which is only declared ahead of vec2.
inline vec3 vec2::toXZ(float height) const { return vec3(x, height, y); }

inline vec2 operator*(float s, const vec2& v) { return v * s; }
inline vec3 operator*(float s, const vec3& v) { return v * s; }

/// The target when maxDistance reaches it, otherwise from moved maxDistance towards to.
inline vec3 moveTowards(const vec3& from, const vec3& to, float maxDistance) {
	vec3 d = to - from;
	float distance = d.length();
	// Returns the target itself, so a caller can detect arrival with ==. For a maxDistance of 0 or
	// more it also catches equal points, which would otherwise divide by zero below.
	if(maxDistance >= distance) return to;
	// From (0, 0, 0) to (10, 0, 0) with maxDistance 4, the factor is 0.4 and the result (4, 0, 0).
	return from + d * (maxDistance / distance);
}

// Rounds towards negative infinity, so -0.5 gives -1 where a cast to int would give 0.
inline vec3 floorComponents(const vec3& v) { return vec3(floorf(v.x), floorf(v.y), floorf(v.z)); }
