#pragma once

#include <base/random.h>
#include <cmath>

// Scalar helpers shared by the maths types; global like the types that use them.

/// Half a turn in radians, and the radians in a degree
constexpr float PI = 3.14159265f;
constexpr float DEGREES = PI / 180;

/// b·t + (1 − t)·a; works for floats and for the vector types.
inline float lerp(float a, float b, float t) { return b * t + (1 - t) * a; }
template<class T> inline T lerp(const T& a, const T& b, float t) { return b * t + a * (1 - t); }

/// v limited to lo..hi; hi wins when lo > hi.
inline float clamp(float v, float lo, float hi) { return fminf(fmaxf(v, lo), hi); }

/// -1, 1, or 0 for zero (either sign) and not-a-number.
inline float sign(float v) { return v < 0 ? -1.f : v > 0 ? 1.f : 0.f; }

/// Moves current towards target by at most step.
inline float approach(float current, float target, float step) {
	if(target > current + step) return current + step;
	if(target < current - step) return current - step;
	return target;
}

// The engine's 15-bit generator, so seeded sequences match on every machine
using base::randomFloat;
