#pragma once

#include <base/point.h>
#include <cmath>

namespace gui {

/// 2 x 3 transform from a widget's local coordinates to root coordinates:
/// x' = m0 x + m2 y + tx, y' = m1 x + m3 y + ty
struct Transform2D {
	float m0 = 1, m1 = 0, m2 = 0, m3 = 1;
	float tx = 0, ty = 0;

	Transform2D() {}
	Transform2D(float m0, float m1, float m2, float m3, float tx, float ty) : m0(m0), m1(m1), m2(m2), m3(m3), tx(tx), ty(ty) {}

	static Transform2D translation(float x, float y) { return Transform2D(1, 0, 0, 1, x, y); }
	/// Rotation by an angle in radians
	static Transform2D rotation(float angle) {
		float c = std::cos(angle), s = std::sin(angle);
		return Transform2D(c, s, -s, c, 0, 0);
	}

	bool hasRotation() const { return m1 != 0 || m2 != 0; }
	float transformX(float x, float y) const { return m0 * x + m2 * y + tx; }
	float transformY(float x, float y) const { return m1 * x + m3 * y + ty; }

	/// This transform applied after t
	Transform2D operator*(const Transform2D& t) const {
		return Transform2D(m0 * t.m0 + m2 * t.m1, m1 * t.m0 + m3 * t.m1, m0 * t.m2 + m2 * t.m3, m1 * t.m2 + m3 * t.m3,
			m0 * t.tx + m2 * t.ty + tx, m1 * t.tx + m3 * t.ty + ty);
	}

	/// Maps a root point back to local coordinates; a singular transform maps everything to 0
	void inverseTransform(const Point& p, float& x, float& y) const {
		float det = m0 * m3 - m2 * m1;
		if(det == 0) { x = y = 0; return; }
		// Solved through the determinant so that quarter turns (m3 = 0) invert too
		x = (m3 * (p.x - tx) - m2 * (p.y - ty)) / det;
		y = (m0 * (p.y - ty) - m1 * (p.x - tx)) / det;
	}
	Point inverseTransformPoint(const Point& p) const {
		float x, y;
		inverseTransform(p, x, y);
		return Point((int)std::floor(x + 0.5f), (int)std::floor(y + 0.5f));
	}
};

}
