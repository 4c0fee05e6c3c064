#pragma once

#include <base/vec.h>

/// Axis-aligned box. A default box is a zero-size box at the origin; reset() makes the
/// empty box (min 1e37, max -1e37), which is not valid and grows from the first point added.
struct BoundingBox {
	vec3 min, max;

	BoundingBox() {}
	BoundingBox(const vec3& min, const vec3& max) : min(min), max(max) {}

	BoundingBox& reset() {
		min = vec3(1e37f);
		max = vec3(-1e37f);
		return *this;
	}
	BoundingBox& addPoint(const vec3& p) {
		if(p.x < min.x) min.x = p.x;
		if(p.x > max.x) max.x = p.x;
		if(p.y < min.y) min.y = p.y;
		if(p.y > max.y) max.y = p.y;
		if(p.z < min.z) min.z = p.z;
		if(p.z > max.z) max.z = p.z;
		return *this;
	}
	/// Adds both corners of b; an invalid (empty) box adds nothing.
	BoundingBox& addBox(const BoundingBox& b) {
		if(b.isValid()) addPoint(b.min).addPoint(b.max);
		return *this;
	}
	BoundingBox& grow(float a) {
		min -= vec3(a);
		max += vec3(a);
		return *this;
	}
	BoundingBox& operator+=(const vec3& v) {
		min += v;
		max += v;
		return *this;
	}

	vec3 size() const { return max - min; }
	vec3 centre() const { return (min + max) * 0.5f; }
	bool isValid() const { return max.x >= min.x && max.y >= min.y && max.z >= min.z; }
	/// Bounds included.
	bool contains(const vec3& p) const {
		return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
	}
	/// p limited to the box per axis; p itself when the box is not valid.
	vec3 clamp(const vec3& p) const {
		if(!isValid()) return p;
		vec3 r;
		for(int i = 0; i < 3; ++i) r[i] = p[i] < min[i] ? min[i] : p[i] > max[i] ? max[i] : p[i];
		return r;
	}
};

/// Axis-aligned 2D box; a default one is all zero.
struct BoundingBox2D {
	vec2 min, max;

	BoundingBox2D() {}
	BoundingBox2D(float minX, float minY, float maxX, float maxY) : min(minX, minY), max(maxX, maxY) {}

	BoundingBox2D& set(float minX, float minY, float maxX, float maxY) {
		min = vec2(minX, minY);
		max = vec2(maxX, maxY);
		return *this;
	}
	BoundingBox2D& addPoint(const vec2& p) {
		if(p.x < min.x) min.x = p.x;
		if(p.x > max.x) max.x = p.x;
		if(p.y < min.y) min.y = p.y;
		if(p.y > max.y) max.y = p.y;
		return *this;
	}
	BoundingBox2D& operator+=(const vec2& v) {
		min += v;
		max += v;
		return *this;
	}
	vec2 size() const { return max - min; }
	bool operator!=(const BoundingBox2D& b) const { return min != b.min || max != b.max; }
	bool operator==(const BoundingBox2D& b) const { return !(*this != b); }
};
