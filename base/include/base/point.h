#pragma once

/// Integer pixel position or size.
struct Point {
	int x, y;
	Point() : x(0), y(0) {}
	Point(int x, int y) : x(x), y(y) {}
	void set(int px, int py) { x = px; y = py; }
	Point& operator+=(const Point& p) { x += p.x; y += p.y; return *this; }
	Point& operator-=(const Point& p) { x -= p.x; y -= p.y; return *this; }
	Point& operator+=(int v) { x += v; y += v; return *this; }
	Point& operator-=(int v) { x -= v; y -= v; return *this; }
	Point operator+(const Point& p) const { return Point(x + p.x, y + p.y); }
	Point operator+(int v) const { return Point(x + v, y + v); }
	Point operator-(const Point& p) const { return Point(x - p.x, y - p.y); }
	Point operator-() const { return Point(-x, -y); }
	bool operator==(const Point& p) const { return x == p.x && y == p.y; }
	bool operator!=(const Point& p) const { return x != p.x || y != p.y; }
};
