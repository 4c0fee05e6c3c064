#pragma once

#include <base/rect.h>

namespace gui {

/// True when the rectangles share area
inline bool overlaps(const Rect& a, const Rect& b) {
	return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/// True when a lies within b
inline bool inside(const Rect& a, const Rect& b) {
	return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

/// The part of a within b; zero or negative sizes when they do not overlap
inline Rect cut(const Rect& a, const Rect& b) {
	int x = a.x > b.x ? a.x : b.x;
	int y = a.y > b.y ? a.y : b.y;
	int r = a.right() < b.right() ? a.right() : b.right();
	int btm = a.bottom() < b.bottom() ? a.bottom() : b.bottom();
	return Rect(x, y, r - x, btm - y);
}

}
