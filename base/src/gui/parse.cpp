/*
 * Turns property text into numbers, rectangles, points, borders and skin state indices, limiting
 * values to the range of their target. The list parsers build on parseInts, whose count tells them
 * which values to repeat.
 */
#include <base/gui/parse.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace gui {

// Returns how many numbers were read. Only white space separates them, so "10,20" yields 1. Base 0
// accepts hexadecimal and reads "010" as 8. Blank text leaves out untouched.
int parseInts(const char* text, int count, int* out) {
	if(!text || !out) return 0;
	const char* s = text;
	while(isspace((unsigned char)*s)) ++s;
	if(!*s) return 0;
	for(int i = 0; i < count; ++i) {
		char* end = nullptr;
		errno = 0;
		long v = strtol(s, &end, 0);
		if(end == s) {
			out[i] = 0;
			return i;
		}
		if(v > INT_MAX) v = INT_MAX;
		if(v < INT_MIN) v = INT_MIN;
		out[i] = (int)v;
		s = end;
	}
	return count;
}

int clampPixels(long long value) {
	return (int)(value < -PIXEL_LIMIT ? -PIXEL_LIMIT : value > PIXEL_LIMIT ? PIXEL_LIMIT : value);
}

// Trailing text is ignored, and the fallback is returned without being limited.
int parseInt(const char* text, int fallback, int low, int high) {
	if(!text) return fallback;
	char* end = nullptr;
	long long v = strtoll(text, &end, 0);
	if(end == text) return fallback;
	return (int)(v < low ? low : v > high ? high : v);
}

Rect parseRect(const char* text, const Rect& fallback) {
	int v[4] = { fallback.x, fallback.y, fallback.width, fallback.height };
	parseInts(text, 4, v);
	return Rect(clampPixels(v[0]), clampPixels(v[1]), clampPixels(v[2]), clampPixels(v[3]));
}

Point parsePoint(const char* text, const Point& fallback) {
	int v[2] = { fallback.x, fallback.y };
	// A single number serves both axes.
	if(parseInts(text, 2, v) == 1) v[1] = v[0];
	return Point(clampPixels(v[0]), clampPixels(v[1]));
}

namespace {
short toShort(int v) {
	return (short)(v < SHRT_MIN ? SHRT_MIN : v > SHRT_MAX ? SHRT_MAX : v);
}
}

void parseBorder(const char* text, const short* fallback, short* out) {
	int v[4] = { fallback[0], fallback[1], fallback[2], fallback[3] };
	int n = parseInts(text, 4, v);
	// One number sets all four sides; two repeat as a pair, so "2 5" becomes 2, 5, 2, 5.
	if(n == 1) v[1] = v[2] = v[3] = v[0];
	else if(n == 2) {
		v[2] = v[0];
		v[3] = v[1];
	}
	for(int i = 0; i < 4; ++i) out[i] = toShort(v[i]);
}

int parseSkinState(const char* text) {
	if(!text) return -1;
	static const char* const words[4] = { "normal", "highlight", "pressed", "disabled" };
	bool selected = strstr(text, "selected");
	for(int i = 0; i < 4; ++i) {
		// The first word found in table order decides: "selected highlight" gives 1 + 4 = 5.
		if(strstr(text, words[i])) return selected ? i + 4 : i;
	}
	return selected ? 4 : -1;
}

}
