#pragma once

#include <base/rect.h>

namespace gui {

/// Reads up to count whitespace-separated integers (decimal, "0x" hexadecimal, leading "0" octal).
/// Stops at the first position without a number, which becomes 0; later positions keep their
/// values. Null or blank text changes nothing. Returns how many numbers were read.
int parseInts(const char* text, int count, int* out);
Rect parseRect(const char* text, const Rect& fallback);
/// One number for both values
Point parsePoint(const char* text, const Point& fallback);
/// left, top, right, bottom; one number for all four, two as a b a b
void parseBorder(const char* text, const short* fallback, short* out);
/// 0 normal, 1 highlight, 2 pressed, 3 disabled, plus 4 with "selected"; -1 when the text names none
int parseSkinState(const char* text);

/// Pixel numbers read from layouts (positions, sizes, margins, spacings, indents) stay within this
/// either way: far beyond any screen, and small enough that sums and doublings stay within an int
const int PIXEL_LIMIT = 1 << 20;
int clampPixels(long long value);
/// A whole number from the start of the text (decimal, "0x" hexadecimal, leading "0" octal), the
/// fallback when there is none, held within [low, high] instead of overflowing
int parseInt(const char* text, int fallback, int low, int high);

}
