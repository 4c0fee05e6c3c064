/*
 * Shows a movable window onto content that may be larger than the pane. In initialise the children
 * are gathered into one content widget inside m_view, and the bars' eventChanged is bound to
 * onScroll. resizeContent then settles content size, bar visibility, view size and bar ranges, in
 * that order. onScroll turns the bar values into an offset, which scrollTo applies as the
 * content's negated position. While m_client is the pane itself, the resize and scroll methods do
 * nothing.
 */
#include <base/gui/scrollbar.h>
#include <base/gui/layout.h>
#include <algorithm>
#include <cstdlib>

namespace gui {

Scrollpane::Scrollpane(const Rect& rect, Skin* skin)
	: Widget(rect, skin), m_alwaysShow(true), m_fullSize(true), m_vertical(nullptr), m_horizontal(nullptr), m_view(this) {
	m_flags |= AUTOSIZE;
}

void Scrollpane::initialise(Root* root, const PropertyMap& properties) {
	Widget::initialise(root, properties);
	if(const char* v = properties.value("showscrollbars")) m_alwaysShow = atoi(v) != 0;
	if(const char* v = properties.value("fullsize")) m_fullSize = atoi(v) != 0;
	m_vertical = getTemplateWidget<Scrollbar>("_vscroll");
	m_horizontal = getTemplateWidget<Scrollbar>("_hscroll");
	Widget* view = findTemplateWidget("_client");
	m_view = view ? view : this;

	// A clone already holds its content among the view's parts
	Widget* content = nullptr;
	for(int i = 0; i < m_view->getTemplateWidgetCount() && !content; ++i) {
		Widget* part = m_view->getTemplateWidget((unsigned)i);
		// Content is recognised as the first template part that is neither bar and whose name does
		// not start with an underscore, so named parts of the skin must keep that prefix.
		if(part != m_vertical && part != m_horizontal && part->getName()[0] != '_') content = part;
	}
	if(!content) {
		content = new Widget(Rect(0, 0, m_rect.width, m_rect.height), nullptr);
		content->pauseLayout();
		content->setTangible(getTangible());
		content->setTemplateWidget();
		// Iterates over a copy of the list, so moving children into the content cannot disturb the
		// loop.
		std::vector<Widget*> children(m_view->begin(), m_view->end());
		for(Widget* child : children) content->add(child);
		if(Layout* layout = m_view->getLayout()) {
			// The extra reference keeps the layout alive between leaving the view and joining the
			// content; it is released once the content has it.
			layout->addReference();
			m_view->setLayout(nullptr);
			content->setLayout(layout);
			Layout::release(layout);
		}
		m_view->add(content, (unsigned)m_view->getTemplateWidgetCount());
		content->resumeLayout(false);
	}
	m_client = content;
	if(m_vertical) m_vertical->eventChanged.bind(this, &Scrollpane::onScroll);
	if(m_horizontal) m_horizontal->eventChanged.bind(this, &Scrollpane::onScroll);
	resizeContent(content->getSize().x, content->getSize().y);
}

void Scrollpane::resizeContent(int w, int h) {
	Widget* content = m_client;
	if(content == this) return;
	const Point view = m_view->getSize();
	if(m_fullSize) {
		// Besides stretching narrow content, this pins the width to the view when there is a
		// vertical bar but no horizontal one, since wider content could not be reached by a bar.
		// The next line does the same for height.
		if(w < view.x || (!m_horizontal && m_vertical)) w = view.x;
		if(h < view.y || (!m_vertical && m_horizontal)) h = view.y;
	}
	const Point before = content->getSize();
	content->setSize(w, h);
	// Remembered because the flag is cleared below while bars and view change size, and put back
	// at the end.
	const bool autosize = isAutosize();

	Scrollbar* bars[2] = { m_horizontal, m_vertical };
	for(int axis = 0; axis < 2; ++axis) {
		Scrollbar* bar = bars[axis];
		if(!bar) continue;
		// Sizes are read again on each pass because toggling the horizontal bar may already have
		// changed the view's height.
		const Point v = m_view->getSize(), c = content->getSize();
		const bool needed = m_alwaysShow || (axis ? v.y < c.y : v.x < c.x);
		if(needed == bar->isVisible()) continue;
		setFlag(AUTOSIZE, false);
		bar->setVisible(needed);
		if(m_view == this) continue;
		// The bar's thickness comes from, or goes back to, the view and the other bar
		const int thickness = axis ? bar->getSize().x : bar->getSize().y;
		// Showing a bar 16 thick turns a view 200 wide into 184; hiding it gives the 16 back.
		const int change = needed ? -thickness : thickness;
		Rect r = m_view->getRect();
		// Content that exactly filled the view across the bar is resized with it further down, so
		// the bar's arrival does not create overflow in the other direction.
		const bool matched = axis ? c.x == r.width : c.y == r.height;
		const bool before = axis ? bar->getPosition().x < r.x : bar->getPosition().y < r.y;
		if(axis) {
			r.width += change;
			// A bar on the left or top also shifts the view's origin: a change of -16 moves x
			// right by 16, keeping the far edge in place.
			if(before) r.x -= change;
		}
		else {
			r.height += change;
			if(before) r.y -= change;
		}
		m_view->setPosition(r.x, r.y);
		m_view->setSize(r.width, r.height);
		// The other bar runs along the side that just changed, so its length follows the view.
		if(Scrollbar* other = bars[1 - axis]) {
			if(axis) other->setSize(other->getSize().x + change, other->getSize().y);
			else other->setSize(other->getSize().x, other->getSize().y + change);
		}
		if(matched) {
			if(axis) content->setSize(r.width, content->getSize().y);
			else content->setSize(content->getSize().x, r.height);
		}
	}
	for(int axis = 0; axis < 2; ++axis) {
		Scrollbar* bar = bars[axis];
		if(!bar) continue;
		const int v = axis ? m_view->getSize().y : m_view->getSize().x;
		const int c = axis ? content->getSize().y : content->getSize().x;
		// Content 500 long in a view of 200 gives a range of 0 to 300 and a block of 0.4 of the
		// track. The block is sized after the range because setBlockSize also places it by the new
		// limits.
		bar->setRange(0, std::max(0, c - v), 1);
		// Content without extent shows a full block rather than dividing by zero
		bar->setBlockSize(c > 0 ? (float)v / c : 1.f);
	}
	setFlag(AUTOSIZE, autosize);
	if(content->getSize() != before) onScroll();
}

void Scrollpane::refresh() {
	resizeContent(m_client->getSize().x, m_client->getSize().y);
}

void Scrollpane::setSize(int w, int h) {
	Widget::setSize(w, h);
	if(isAutosize()) updateAutosize();
	else refresh();
}

void Scrollpane::setFullSize(bool full) {
	m_fullSize = full;
	if(isAutosize()) updateAutosize();
	else refresh();
}

void Scrollpane::setAlwaysShowScrollbars(bool always) {
	m_alwaysShow = always;
	if(isAutosize()) updateAutosize();
	else refresh();
}

Point Scrollpane::getPreferredSize() const {
	return getSize();
}

void Scrollpane::updateAutosize() {
	Widget* content = m_client;
	if(content == this || !isAutosize()) return;
	const bool paused = content->isLayoutPaused();
	// The content is made autosizing just long enough to measure it, with its layout paused so
	// that resizeContent sets the final size before any layout runs. A layout that was already
	// paused stays paused.
	content->pauseLayout();
	content->setAutosize(true);
	const Point size = content->getPreferredSize();
	content->setAutosize(false);
	resizeContent(size.x, size.y);
	if(!paused) content->resumeLayout(true);
}

void Scrollpane::onScroll(Scrollbar*, int) {
	onScroll();
}

void Scrollpane::onScroll() {
	Widget* content = m_client;
	if(content == this) return;
	const Point position = content->getPosition(), c = content->getSize(), v = m_view->getSize();
	Point offset;
	if(m_horizontal && m_vertical) offset = Point(m_horizontal->getValue(), m_vertical->getValue());
	else {
		const int p[2] = { position.x, position.y }, limit[2] = { std::max(0, c.x - v.x), std::max(0, c.y - v.y) };
		Scrollbar* bars[2] = { m_horizontal, m_vertical };
		int o[2];
		for(int axis = 0; axis < 2; ++axis) {
			// Without a bar the content's own position is the record of the offset: -30 means 30,
			// a positive position counts as 0, and the limit stops it at the far edge.
			if(bars[axis]) o[axis] = bars[axis]->getValue();
			else o[axis] = p[axis] > 0 ? 0 : std::min(-p[axis], limit[axis]);
		}
		offset = Point(o[0], o[1]);
	}
	scrollTo(offset.x, offset.y);
	if(eventScrolled) eventScrolled(this);
}

void Scrollpane::scrollTo(int x, int y) {
	Widget* content = m_client;
	if(content == this) return;
	// A changed bar value re-enters through eventChanged and onScroll. The nested call finds the
	// bars already at their values, so setValue returns early and the recursion ends.
	if(m_vertical) m_vertical->setValue(y);
	if(m_horizontal) m_horizontal->setValue(x);
	const Point c = content->getSize(), v = m_view->getSize();
	// Never past the content's edges
	x = std::max(0, std::min(x, c.x - v.x));
	y = std::max(0, std::min(y, c.y - v.y));
	// Content smaller than the view is centred instead, replacing the clamped offset: 100 in a
	// view of 200 gives 50 - 100 = -50, so the content sits at +50.
	if(c.x < v.x) x = c.x / 2 - v.x / 2;
	if(c.y < v.y) y = c.y / 2 - v.y / 2;
	content->setPosition(-x, -y);
}

Point Scrollpane::getOffset() const {
	return Point(-m_client->getPosition().x, -m_client->getPosition().y);
}

bool Scrollpane::onMouseWheel(int delta) {
	if(Widget::onMouseWheel(delta)) return true;
	Widget* content = m_client;
	if(content == this) return true;
	const Point v = m_view->getSize(), c = content->getSize(), p = content->getPosition();
	// The wheel moves the vertical axis while the content is taller than the view, and the
	// horizontal one otherwise.
	if(v.y < c.y) {
		if(m_vertical) m_vertical->setValue(m_vertical->getValue() - 10 * delta);
		else content->setPosition(p.x, p.y + 10 * delta);
	}
	else {
		if(m_horizontal) m_horizontal->setValue(m_horizontal->getValue() - 10 * delta);
		else content->setPosition(p.x + 10 * delta, p.y);
	}
	// Where there is no bar, the position set above is not limited yet; this call brings it back
	// inside the edges.
	onScroll();
	return true;
}

void Scrollpane::ensureVisible(const Point& point) {
	const Point v = m_view->getSize();
	Point offset = getOffset();
	int* o[2] = { &offset.x, &offset.y };
	const int p[2] = { point.x, point.y }, size[2] = { v.x, v.y };
	for(int axis = 0; axis < 2; ++axis) {
		// Moves the offset no further than needed. With a view of 100, point 250 pulls offset 0 to
		// 150, and point 40 pulls offset 150 back to 40.
		if(*o[axis] < p[axis] - size[axis]) *o[axis] = p[axis] - size[axis];
		else if(*o[axis] >= p[axis]) *o[axis] = p[axis];
	}
	scrollTo(offset.x, offset.y);
}

// Just the options are copied; the view, bars and content are looked up again by initialise.
void Scrollpane::copyData(const Widget* source) {
	if(const Scrollpane* pane = source->cast<Scrollpane>()) {
		m_alwaysShow = pane->m_alwaysShow;
		m_fullSize = pane->m_fullSize;
	}
}

}
