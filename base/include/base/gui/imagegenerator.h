#pragma once

namespace gui {

/// Description of a procedural skin image
struct ImageGenerator {
	enum Kind { BOX = 0, BOX4 = 1, BOX8 = 2, GLYPHS = 3 };
	enum Corner { SQUARE = 0, ROUND = 1, CHAMFER = 2 };
	struct Pair {
		int a, b;
	};
	struct Colours {
		unsigned line, fill;	// 0xAARRGGBB
	};

	int kind = BOX;
	int radius = 0;							// corner size, or the cell size of a glyph sheet
	int corner[4] = { 0, 0, 0, 0 };			// top-left, top-right, bottom-left, bottom-right
	Colours colours[8] = {};				// per cell: cell k is skin state k
	Pair line = { 0, 1 };					// b: border line width
	Pair core = { 0, 0 };					// inner width and height between the corners
};

}
