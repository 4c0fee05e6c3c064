#pragma once

#include <base/vec.h>

/// Origin and unit direction (a zero direction stays zero).
struct Ray {
	vec3 origin, direction;

	Ray() {}
	Ray(const vec3& origin, const vec3& direction) : origin(origin), direction(direction.normalised()) {}

	vec3 getPoint(float t) const { return origin + direction * t; }
};
