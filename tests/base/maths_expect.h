#pragma once

#include <base/vec.h>
#include <gtest/gtest.h>

// Near-equality for the maths tests, with the failing components in the message
inline ::testing::AssertionResult nearVec(const vec3& a, const vec3& b, float tolerance = 1e-5f) {
	if(fabsf(a.x - b.x) <= tolerance && fabsf(a.y - b.y) <= tolerance && fabsf(a.z - b.z) <= tolerance) return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != (" << b.x << ", " << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult nearFloats(const float* a, const float* b, int count, float tolerance = 1e-5f) {
	for(int i = 0; i < count; ++i)
		if(!(fabsf(a[i] - b[i]) <= tolerance)) return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " != " << b[i];
	return ::testing::AssertionSuccess();
}

// The vector at three floats of a vertex array
inline vec3 at(const float* p) { return vec3(p[0], p[1], p[2]); }
