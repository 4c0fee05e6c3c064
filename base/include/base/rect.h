#pragma once

#include <base/point.h>

/// Integer rectangle: position then size, each readable and writable as a Point.
/// Containment excludes the far edges.
struct Rect {
	// The union lets position() and size() hand out real Point references to the two halves
	union {
		struct { int x, y, width, height; };
		Point halves[2];
	};

	Rect() : x(0), y(0), width(0), height(0) {}
	Rect(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
	Rect(const Point& position, const Point& size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
	Rect(const Rect& r) : x(r.x), y(r.y), width(r.width), height(r.height) {}
	Rect& operator=(const Rect& r) { x = r.x; y = r.y; width = r.width; height = r.height; return *this; }

	Point& position() { return halves[0]; }
	const Point& position() const { return halves[0]; }
	Point& size() { return halves[1]; }
	const Point& size() const { return halves[1]; }
	int right() const { return x + width; }
	int bottom() const { return y + height; }

	bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
	bool contains(const Point& p) const { return contains(p.x, p.y); }

	/// Grows to cover the pixel cell (px, py); an empty rectangle grows from its position.
	Rect& include(int px, int py) {
		if(px < x) { width += x - px; x = px; }
		if(py < y) { height += y - py; y = py; }
		if(px >= x + width) width = px - x + 1;
		if(py >= y + height) height = py - y + 1;
		return *this;
	}
	Rect& include(const Point& p) { return include(p.x, p.y); }
	/// Covers r; a rectangle without area changes nothing.
	Rect& include(const Rect& r) {
		if(r.width > 0 && r.height > 0) {
			include(r.x, r.y);
			include(r.x + r.width - 1, r.y + r.height - 1);
		}
		return *this;
	}

	bool operator==(const Rect& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
	bool operator!=(const Rect& r) const { return !(*this == r); }
};

inline Rect rectFromSize(const Point& size) { return Rect(0, 0, size.x, size.y); }
