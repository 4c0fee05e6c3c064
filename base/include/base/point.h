/*
 * Component-wise integer arithmetic on an x, y pair, where the compound operators change it in
 * place and the binary ones return a new value.
 */
#pragma once

/// Integer pixel position or size: window sizes, mouse positions, widget coordinates.
struct Point {
	// Rect overlays two Points on its x, y, width and height, so these must stay the only fields,
	// in this order.
	int x, y;

	Point() : x(0), y(0) {}
	Point(int x, int y) : x(x), y(y) {}

	Point& set(int nx, int ny) { x = nx; y = ny; return *this; }
	Point& operator+=(const Point& p) { x += p.x; y += p.y; return *this; }
	Point& operator-=(const Point& p) { x -= p.x; y -= p.y; return *this; }
	// A lone number moves both axes: (3, 5) += 2 gives (5, 7).
	Point& operator+=(int v) { x += v; y += v; return *this; }
	Point& operator-=(int v) { x -= v; y -= v; return *this; }

	Point operator+(const Point& p) const { return Point(x + p.x, y + p.y); }
	Point operator+(int v) const { return Point(x + v, y + v); }
	Point operator-(const Point& p) const { return Point(x - p.x, y - p.y); }
	Point operator-() const { return Point(-x, -y); }
	bool operator==(const Point& p) const { return x == p.x && y == p.y; }
	bool operator!=(const Point& p) const { return !(*this == p); }
};
