/*
 * Places a widget's children in rows, wrapped lines or grids. A layout's apply works out a cell
 * for a child from current sizes and hands it to placeInCell, which moves and sizes the child by
 * its anchor. getMinimumSize moves nothing and, apart from the dynamic grid, adds up preferred
 * sizes and margins. The horizontal and vertical layouts share one pair of functions that take the
 * axis as a number. Sums that could grow large are kept in 64 bits and clamped to the pixel range.
 */
#include <base/gui/layout.h>
#include <base/gui/widget.h>
#include <base/gui/parse.h>
#include <algorithm>
#include <vector>

namespace gui {

namespace {
// An anchor holds the horizontal mode in its low four bits and the vertical mode in the bits
// above; 0x33 stretches both ways.
enum { STRETCH = 3 };

bool stretchedX(const Widget* w) { return (w->getAnchor() & 0xf) == STRETCH; }
bool stretchedY(const Widget* w) { return (w->getAnchor() >> 4) == STRETCH; }

/// Largest width and height of the children's current or preferred sizes
Point largestSize(const std::vector<Widget*>& children, bool preferred) {
	Point largest;
	for(const Widget* child : children) {
		Point s = preferred ? child->getPreferredSize() : child->getSize();
		largest.x = std::max(largest.x, s.x);
		largest.y = std::max(largest.y, s.y);
	}
	return largest;
}

/// One row of children along an axis (0 horizontal, 1 vertical) with weighted stretching
void applyRow(Widget* widget, int axis, int margin, int spacing) {
	const std::vector<Widget*>& children = widget->getChildren();
	const Point& size = widget->getSize();
	// From here on the code speaks of along and across, so one body serves both axes.
	const int along = axis ? size.y : size.x, across = axis ? size.x : size.y;
	// Wide: the spacing counts once per child
	long long fixed = ((long long)children.size() - 1) * spacing + 2LL * margin;
	float totalWeight = 0;
	auto stretched = [axis](const Widget* w) { return axis ? stretchedY(w) : stretchedX(w); };
	// Entries 2 and 3 of the relative rectangle serve as weights for width and height; a child
	// without one weighs 1.
	auto weight = [axis](const Widget* w) {
		const float* r = w->getRelativeRect();
		return r ? r[2 + axis] : 1.0f;
	};
	// First pass: what is not stretched takes its size off the total, and the rest is shared by
	// weight. For 200 pixels, margin 10, spacing 5 and three children, one fixed at 50 and two
	// with weights 1 and 3, 80 are fixed and the other 120 split into 30 and 90.
	for(const Widget* child : children) {
		if(!child->isVisible()) continue;
		if(!stretched(child)) fixed += axis ? child->getSize().y : child->getSize().x;
		else totalWeight += weight(child);
	}
	// Avoids a division by zero when no child stretches or the weights add up to nothing.
	if(totalWeight == 0) totalWeight = 1;
	int cursor = margin;
	for(size_t i = 0; i < children.size(); ++i) {
		Widget* child = children[i];
		if(!child->isVisible()) continue;
		if(stretched(child)) {
			// Held in range before the conversion: odd weights can make any share (NaN gives 0)
			const float share = (float)(along - fixed) * (weight(child) / totalWeight);
			// When the fixed part is larger than the widget the share is negative, and the child
			// gets 0.
			const int extent = share > 0 ? (share < (float)PIXEL_LIMIT ? (int)share : PIXEL_LIMIT) : 0;
			if(axis) child->setSize(child->getSize().x, extent);
			else child->setSize(extent, child->getSize().y);
		}
		// Read back after the resize, so the cursor moves on by the size the child really has.
		int extent = axis ? child->getSize().y : child->getSize().x;
		// Along the axis the cell is exactly as long as the child, so the anchor matters just
		// across it.
		Rect cell = axis ? Rect(margin, cursor, across - 2 * margin, extent) : Rect(cursor, margin, extent, across - 2 * margin);
		Layout::placeInCell(child, cell);
		cursor = clampPixels((long long)cursor + extent + spacing);
	}
}

/// Preferred extent of a row: the sum along the axis and the largest across it
Point rowMinimum(Widget* widget, int axis, int margin, int spacing) {
	long long sum = 0;
	int largest = 0;
	const std::vector<Widget*>& children = widget->getChildren();
	for(const Widget* child : children) {
		sum += spacing;
		// Children stretched both ways ask for no room of their own, but their spacing has been
		// counted above.
		if(!child->isVisible() || child->getAnchor() == 0x33) continue;
		Point p = child->getPreferredSize();
		bool alongStretched = axis ? stretchedY(child) : stretchedX(child);
		bool acrossStretched = axis ? stretchedX(child) : stretchedY(child);
		// A stretched child takes whatever is given and counts for nothing here, unless it sizes
		// itself.
		if(!alongStretched || child->isAutosize()) sum += axis ? p.y : p.x;
		if(!acrossStretched || child->isAutosize()) largest = std::max(largest, axis ? p.x : p.y);
	}
	// Spacing was added once per child, one more than there are gaps.
	if(!children.empty()) sum -= spacing;
	const int across = clampPixels((long long)largest + 2LL * margin), along = clampPixels(sum + 2LL * margin);
	return axis ? Point(across, along) : Point(along, across);
}
}

// Gives up one reference and deletes the layout with the last one, so the caller must not use the
// pointer afterwards.
void Layout::release(Layout* layout) {
	if(layout && --layout->m_references <= 0) delete layout;
}

// With a cell at 10 that is 100 long and a child of 30, mode 1 puts the child at 80, mode 2 at 45,
// and mode 3 keeps it at 10 and makes it 100 long. Other modes leave it at the cell's start with
// its own size.
void Layout::placeInCell(Widget* child, const Rect& cell) {
	Rect r(cell.position(), child->getSize());
	int* position[2] = { &r.x, &r.y };
	int* extent[2] = { &r.width, &r.height };
	const int cellPosition[2] = { cell.x, cell.y }, cellExtent[2] = { cell.width, cell.height };
	for(int axis = 0; axis < 2; ++axis) {
		switch(child->getAnchor() >> (axis * 4) & 0xf) {
		case 1: *position[axis] = cellPosition[axis] + cellExtent[axis] - *extent[axis]; break;
		case 2: *position[axis] = cellPosition[axis] + cellExtent[axis] / 2 - *extent[axis] / 2; break;
		case 3: *extent[axis] = cellExtent[axis]; break;
		}
	}
	child->setPosition(r.x, r.y);
	child->setSize(r.width, r.height);
}

void HorizontalLayout::apply(Widget* widget) {
	applyRow(widget, 0, m_margin, m_spacing);
}

Point HorizontalLayout::getMinimumSize(Widget* widget) const {
	return rowMinimum(widget, 0, m_margin, m_spacing);
}

void VerticalLayout::apply(Widget* widget) {
	applyRow(widget, 1, m_margin, m_spacing);
}

Point VerticalLayout::getMinimumSize(Widget* widget) const {
	return rowMinimum(widget, 1, m_margin, m_spacing);
}

void FlowLayout::apply(Widget* widget) {
	const int width = widget->getSize().x;
	int x = m_margin, y = m_margin, rowHeight = 0;
	for(Widget* child : widget->getChildren()) {
		if(!child->isVisible()) continue;
		Point s = child->getSize();
		// The second test keeps a child wider than the widget on the row it would start, so no row
		// is left empty. With width 100 and margin and spacing 5, children 40 wide go to 5 and 50;
		// the third would end at 135 and wraps.
		if(x + s.x > width - m_margin && x > m_margin) {
			y += rowHeight + m_spacing;
			rowHeight = 0;
			x = m_margin;
		}
		rowHeight = std::max(rowHeight, s.y);
		placeInCell(child, Rect(x, y, s.x, s.y));
		x += s.x + m_spacing;
	}
}

Point FlowLayout::getMinimumSize(Widget* widget) const {
	const std::vector<Widget*>& children = widget->getChildren();
	if(children.empty()) return Point(2 * m_margin, 2 * m_margin);
	const int width = widget->getSize().x;
	// Starting one spacing short of the margin cancels the spacing added with the first child:
	// margin 5 and a child of 40 give 45.
	int x = m_margin - m_spacing, top = m_margin, widest = 0, bottom = 0;
	for(const Widget* child : children) {
		if(!child->isVisible()) continue;
		Point p = child->getPreferredSize();
		if(x + m_spacing + p.x > width) {
			x = m_margin;
			top = bottom;
		}
		else x += m_spacing + p.x;
		widest = std::max(widest, x);
		bottom = std::max(bottom, top + p.y);
	}
	return Point(widest + m_margin, bottom + m_margin);
}

void FixedGridLayout::apply(Widget* widget) {
	const std::vector<Widget*>& children = widget->getChildren();
	// The cells share one size, the largest width and the largest height, which may come from
	// different children. Hidden children count and take up a cell too.
	const Point cell = largestSize(children, false);
	const int width = widget->getSize().x;
	int x = m_margin, y = m_margin;
	for(Widget* child : children) {
		placeInCell(child, Rect(x, y, cell.x, cell.y));
		x += cell.x + m_spacing;
		// Tested after placing, so a row holds at least one child however narrow the widget is.
		if(x + cell.x > width - m_margin) {
			x = m_margin;
			y += cell.y + m_spacing;
		}
	}
}

Point FixedGridLayout::getMinimumSize(Widget* widget) const {
	const std::vector<Widget*>& children = widget->getChildren();
	const int n = (int)children.size();
	if(n == 0) return Point(2 * m_margin, 2 * m_margin);
	const Point cell = largestSize(children, true);
	// Children without width leave no column count to divide by: lay them out in one column
	int columns = cell.x + m_spacing > 0 ? (widget->getSize().x - 2 * m_margin + m_spacing) / (cell.x + m_spacing) : 0;
	// Widened so that the products below cannot overflow an int before they are clamped.
	const long long m = m_margin, s = m_spacing;
	if(columns < 1) return Point(clampPixels(2 * m + cell.x), clampPixels(2 * m + (long long)n * cell.y + (n - 1) * s));
	long long rows = n / columns;
	return Point(clampPixels(2 * m + (long long)columns * cell.x + (columns - 1) * s), clampPixels(2 * m + rows * cell.y + (rows - 1) * s));
}

void DynamicGridLayout::apply(Widget* widget) {
	std::vector<Widget*> children(widget->begin(), widget->end());
	const int n = (int)children.size();
	const int available = widget->getSize().x - 2 * m_margin;
	// Starts with one column per child. When the columns grow too wide, the search restarts with
	// as many as came before the one that overflowed; that number shrinks each time, so the loop
	// ends. Five children 40 wide with no spacing in 100 pixels overflow at the third column and
	// settle on 2.
	int columns = n;
	int sum = 0;
	for(int c = 0; c < columns;) {
		int columnWidth = 0;
		// Children fill row by row, so column c holds every columns-th child from c on.
		for(int i = c; i < n; i += columns) columnWidth = std::max(columnWidth, children[i]->getSize().x);
		sum += columnWidth;
		if((c - 1) * m_spacing + sum > available) {
			columns = c;
			sum = 0;
			c = 0;
		}
		else ++c;
	}
	// Zero comes from having no children or from a first column that is too wide by itself; the
	// divisions below need at least 1.
	if(columns < 1) columns = 1;
	// Rounded up, so five children in two columns get three rows.
	const int rows = (n + columns - 1) / columns;
	std::vector<int> widths(columns, 0), heights(rows, 0);
	for(int i = 0; i < n; ++i) {
		widths[i % columns] = std::max(widths[i % columns], children[i]->getSize().x);
		heights[i / columns] = std::max(heights[i / columns], children[i]->getSize().y);
	}
	std::vector<int> xs(columns), ys(rows);
	// Running sums: widths 40 and 60 with margin and spacing 5 start at 5 and 50.
	for(int c = 0, x = m_margin; c < columns; x += widths[c] + m_spacing, ++c) xs[c] = x;
	for(int r = 0, y = m_margin; r < rows; y += heights[r] + m_spacing, ++r) ys[r] = y;
	for(int i = 0; i < n; ++i) {
		int c = i % columns, r = i / columns;
		// A cell can be larger than its child here, so the anchor decides where in the cell the
		// child sits.
		placeInCell(children[i], Rect(xs[c], ys[r], widths[c], heights[r]));
	}
}

// Asks for no room at all, since the column count is fitted to whatever width there is.
Point DynamicGridLayout::getMinimumSize(Widget*) const {
	return Point(0, 0);
}

}
