// gui::Widget, the base of every widget, in sections marked by rules:
//   Tree        parents, children, templates' parts, names and lookups
//   Geometry    position, size and the absolute and client rectangles
//   Anchoring   anchors, relative placement, autosize and layouts
//   State       enabled, visible, focus and hover
//   Look        skin, colour, drawing
//   Events      mouse, keys, the widget under a point, and clone
#include <base/gui/widget.h>
#include "ownedtext.h"
#include <base/gui/root.h>
#include <base/gui/layout.h>
#include <base/gui/skin.h>
#include <base/gui/renderer.h>
#include <base/print.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gui {

// Numbers start at 1, so 0 never stands for a type handed out here.
int allocateWidgetType() {
	static int next = 0;
	return ++next;
}

namespace {
// A null name equals an empty one, so a lookup of null finds the first unnamed widget.
bool sameName(const char* stored, const char* name) {
	return strcmp(stored ? stored : "", name ? name : "") == 0;
}

// Anchor nibble values
enum { NEAR = 0, FAR = 1, CENTRE = 2, STRETCH = 3 };
}

// Starts detached and as its own client, so that m_client can be used without a null test;
// initialise switches it to a _client part if there is one.
Widget::Widget(const Rect& rect, Skin* skin)
	: m_rect(rect), m_skin(skin), m_colour(0xffffffff), m_anchor(0), m_layout(nullptr), m_relative(nullptr),
	  m_flags(VISIBLE | ENABLED | TANGIBLE | TANGIBLE_CHILDREN), m_templateCount(0), m_parent(nullptr), m_client(this),
	  m_root(nullptr), m_name(nullptr), m_tip(nullptr), m_guards(nullptr) {
}

// A guard lives on its caller's stack and takes itself off the list as it goes; gcc, seeing the
// constructor inlined into that caller, takes the list for a dangling pointer
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// Guards form a list threaded through the guard objects, newest first, with its head in the
// widget. The widget's destructor nulls their pointers, which is how a caller learns after running
// a handler that the widget is gone. A guard made for null joins no list.
Widget::Guard::Guard(const Widget* widget) : m_widget(const_cast<Widget*>(widget)), m_next(nullptr) {
	if(!m_widget) return;
	m_next = m_widget->m_guards;
	m_widget->m_guards = this;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Widget::Guard::~Guard() {
	// Also null when the widget died first: its list is gone then, and there is nothing to leave.
	if(!m_widget) return;
	for(Guard** g = &m_widget->m_guards; *g; g = &(*g)->m_next) {
		if(*g == this) {
			*g = m_next;
			break;
		}
	}
}

Widget::~Widget() {
	// First of all, so that handlers run by the teardown already see this widget as gone
	for(Guard* g = m_guards; g; g = g->m_next) g->m_widget = nullptr;
	m_guards = nullptr;
	// Keeps the teardown below from starting a layout on a half-destroyed widget.
	m_flags |= LAYOUT_PAUSED;
	delete[] m_relative;
	m_relative = nullptr;
	if(m_parent) {
		Widget* logical = getLogicalParent();
		if(logical) logical->remove(this);
		// A part outside its owner's client list, or a parent whose remove was overridden: leave the list anyway
		if(m_parent) {
			Widget* parent = m_parent;
			auto i = std::find(parent->m_children.begin(), parent->m_children.end(), this);
			if(i != parent->m_children.end()) {
				parent->m_children.erase(i);
				if(isTemplateWidget() && parent->m_templateCount > 0) --parent->m_templateCount;
			}
			setRoot(nullptr);
			m_parent = nullptr;
		}
	}
	else if(m_root) setRoot(nullptr);
	// One at a time, in list order, each taken off the list first: a child's destructor may take
	// another widget out of this list (a combo box its drop-down list shown in the root widget)
	std::reverse(m_children.begin(), m_children.end());
	while(!m_children.empty()) {
		Widget* child = m_children.back();
		m_children.pop_back();
		// With no parent set, the child's destructor does not search this list for itself.
		child->m_parent = nullptr;
		delete child;
	}
	// setLayout stores the reference on the client, so only a widget that is its own client gives
	// one back here.
	if(m_client == this) Layout::release(m_layout);
	m_layout = nullptr;
	delete[] m_name;
	delete[] m_tip;
}

// ---------------------------------------------------------------------------------------------------
// Tree

Widget* Widget::getLogicalParent() const {
	if(!m_parent) return nullptr;
	if(isTemplateWidget() || !m_parent->isTemplateWidget()) return m_parent;
	// The direct parent is itself a part. Climbing past nested parts finds the widget that owns
	// them: a button inside the _client part C of a window W has C as m_parent, but W as its
	// logical parent, because W's client is C.
	Widget* owner = m_parent->m_parent;
	while(owner && owner->isTemplateWidget()) owner = owner->m_parent;
	// Parts with no owner above them give null here, where getParent falls back to the direct
	// parent.
	if(!owner) return nullptr;
	return owner->m_client == m_parent ? owner : m_parent;
}

Widget* Widget::getParent(bool raw) const {
	if(raw || !m_parent || isTemplateWidget() || !m_parent->isTemplateWidget()) return m_parent;
	Widget* owner = m_parent->m_parent;
	while(owner && owner->isTemplateWidget()) owner = owner->m_parent;
	return owner && owner->m_client == m_parent ? owner : m_parent;
}

void Widget::markChanged() {
	if(m_root) m_root->m_treeChanged = true;
}

void Widget::add(Widget* child) {
	add(child, (unsigned)getWidgetCount());
}

void Widget::add(Widget* child, int x, int y) {
	add(child);
	// The other add can refuse the child, so the position is set only once the child has really
	// arrived.
	if(child && child->m_parent == m_client) child->setPosition(x, y);
}

// Puts the child in the client's list, taking it from its old parent first. For an ordinary widget
// the index counts from after the template parts: with 2 parts, index 1 becomes list position 3.
void Widget::add(Widget* child, unsigned index) {
	if(!child) return;
	// The client's ancestors include this widget, so one walk upwards rules out a cycle through
	// either of them.
	for(const Widget* w = m_client; w; w = w->m_parent) {
		if(w == child) {
			base::print("Error: Cannot add widget %s inside itself\n", base::Name(child->getName()));
			return;
		}
	}
	Widget* client = m_client;
	bool part = child->isTemplateWidget();
	size_t position = index;
	if(!part) position += client->m_templateCount;
	else if(position > (size_t)client->m_templateCount && !(m_root && m_root->m_rootWidget == this)) position = client->m_templateCount;

	Point at = child->getPosition();
	// A move within one tree is not a new arrival: onAdded runs once, at the end
	bool moved = child->m_parent && child->m_root && child->m_root == m_root;
	if(Widget* parent = child->m_parent) {
		// A template part lives in its owner's own list, which remove does not search when the
		// owner's client is another widget
		if(!parent->remove(child) && part && child->m_parent == parent) parent->detachPart(child);
	}
	if(child->m_parent) return;	// the old parent refused to let go

	// Checked after the removal: a child moved within the same list has just made it one shorter.
	if(position > client->m_children.size()) position = client->m_children.size();
	client->m_children.insert(client->m_children.begin() + position, child);
	if(part) ++client->m_templateCount;

	child->setRoot(m_root, !moved);
	child->m_parent = client;
	// Written straight into the rectangle, since setPosition would already notify the parent;
	// updateTransform derives the transform from it and onChildChanged notifies at the end.
	child->m_rect.position() = at;
	if(child->m_relative) {
		// Stored fractions with a size place the child in its new parent. Zero sizes are what
		// setRelative(true) leaves on a widget without a parent, so the fractions are derived now
		// from the present rectangle.
		if(child->m_relative[2] != 0 || child->m_relative[3] != 0) child->applyRelative();
		else child->updateRelative();
	}
	child->updateTransform();
	child->onAdded();
	onChildChanged(child);
	markChanged();
}

// Detaches without deleting, so the caller is responsible for the child afterwards. The client's
// list alone is searched: a part of a widget with a separate client is not found here, and
// detachPart handles that case.
bool Widget::remove(Widget* child) {
	Widget* client = m_client;
	auto i = std::find(client->m_children.begin(), client->m_children.end(), child);
	if(!child || i == client->m_children.end()) return false;
	client->m_children.erase(i);
	child->setRoot(nullptr);
	child->m_parent = nullptr;
	if(child->isTemplateWidget() && client->m_templateCount > 0) --client->m_templateCount;
	onChildChanged(child);
	markChanged();
	return true;
}

void Widget::detachPart(Widget* part) {
	auto i = std::find(m_children.begin(), m_children.end(), part);
	if(i == m_children.end()) return;
	m_children.erase(i);
	part->setRoot(nullptr);
	part->m_parent = nullptr;
	if(m_templateCount > 0) --m_templateCount;
	onChildChanged(part);
	markChanged();
}

int Widget::deleteChildren() {
	Widget* client = m_client;
	int count = 0;
	// Parts at the front of the list survive. Each widget is unlisted and detached before its
	// delete, so its destructor does not call remove, and the layout runs once at the end instead
	// of once per child.
	while((int)client->m_children.size() > client->m_templateCount) {
		Widget* child = client->m_children.back();
		client->m_children.pop_back();
		child->setRoot(nullptr);
		child->m_parent = nullptr;
		delete child;
		++count;
	}
	if(count) {
		updateLayout();
		markChanged();
	}
	return count;
}

void Widget::removeFromParent() {
	if(Widget* parent = getLogicalParent()) parent->remove(this);
}

// The end of the list is the top: drawChildren draws it last and getWidgetAt tests it first.
void Widget::raise() {
	if(!m_parent) return;
	std::vector<Widget*>& list = m_parent->m_children;
	auto i = std::find(list.begin(), list.end(), this);
	if(i == list.end()) return;
	list.erase(i);
	list.push_back(this);
	m_parent->updateLayout();
}

bool Widget::isCovered() const {
	const Rect& own = m_rect;
	if(!m_parent || own.width <= 0 || own.height <= 0) return false;
	const std::vector<Widget*>& list = m_parent->m_children;
	auto i = std::find(list.begin(), list.end(), this);
	if(i == list.end()) return false;
	// Only later siblings matter, as they are drawn on top. The comparisons below are strict, so
	// sharing an edge is not covering: a sibling starting at x 10 does not cover a widget that
	// ends at 10.
	for(++i; i != list.end(); ++i) {
		const Rect& r = (*i)->m_rect;
		if(!(*i)->isVisible() || r.width <= 0 || r.height <= 0) continue;
		if(r.x < own.right() && own.x < r.right() && r.y < own.bottom() && own.y < r.bottom()) return true;
	}
	return false;
}

// An ordinary widget's index leaves out the parts and so matches getWidget: list position 5 after
// 2 parts is index 3. A part gets its raw list position. Without a parent the result is 0, not -1.
int Widget::getIndex() const {
	if(!m_parent) return 0;
	const std::vector<Widget*>& list = m_parent->m_children;
	int parts = m_parent->m_templateCount;
	for(size_t i = 0; i < list.size(); ++i) {
		if(list[i] == this) return isTemplateWidget() ? (int)i : (int)i - parts;
	}
	return -1;
}

int Widget::getTemplateIndex() const {
	if(!m_parent) return 0;
	for(int i = 0; i < m_parent->m_templateCount && i < (int)m_parent->m_children.size(); ++i) {
		if(m_parent->m_children[i] == this) return i;
	}
	return -1;
}

Widget* Widget::getWidget(unsigned index) const {
	if(index >= (unsigned)getWidgetCount()) return nullptr;
	return m_client->m_children[m_client->m_templateCount + index];
}

int Widget::getWidgetCount() const {
	return (int)m_client->m_children.size() - m_client->m_templateCount;
}

// Looks in this widget's own list, while getWidget looks in the client's.
Widget* Widget::getTemplateWidget(unsigned index) const {
	return index < (unsigned)m_templateCount && index < m_children.size() ? m_children[index] : nullptr;
}

// Skips the client's template parts. These iterators point into the live child vector, so adding
// or removing a widget during a loop invalidates them.
WidgetIterator Widget::begin() const {
	return m_client->m_children.begin() + m_client->m_templateCount;
}

WidgetIterator Widget::end() const {
	return m_client->m_children.end();
}

// Breadth first, so a near match wins over a deeper one; the widget itself is not tested. The
// iteration skips template parts, which are left to findTemplateWidget.
Widget* Widget::findWidget(const char* name) const {
	std::vector<const Widget*> queue(1, this);
	for(size_t q = 0; q < queue.size(); ++q) {
		for(Widget* child : *queue[q]) {
			if(sameName(child->m_name, name)) return child;
			queue.push_back(child);
		}
	}
	return nullptr;
}

Widget* Widget::findTemplateWidget(const char* name) const {
	std::vector<const Widget*> queue(1, this);
	for(size_t q = 0; q < queue.size(); ++q) {
		const Widget* w = queue[q];
		for(int i = 0; i < w->m_templateCount && i < (int)w->m_children.size(); ++i) {
			Widget* part = w->m_children[i];
			if(sameName(part->m_name, name)) return part;
			// The search goes on in the part's client, so parts nested inside parts are found too.
			queue.push_back(part->m_client);
		}
	}
	return nullptr;
}

// Moves a whole branch to another root, or to none. The old root's focus and hover pointers to
// these widgets are cleared without running the exit or focus handlers, and the name table is kept
// in step.
void Widget::setRoot(Root* root, bool notify) {
	if(m_root) {
		if(m_root->m_focus == this) m_root->m_focus = nullptr;
		if(m_root->m_hover == this) m_root->m_hover = nullptr;
	}
	if(root != m_root) {
		if(m_name && !isTemplateWidget()) {
			// Names need not be unique: the table holds the latest widget registered under a name,
			// and an earlier one must not erase that entry when it leaves.
			if(m_root && m_root->m_namedWidgets.get(m_name, nullptr) == this) m_root->m_namedWidgets.erase(m_name);
			if(root) root->m_namedWidgets[m_name] = this;
		}
		m_root = root;
		if(root && notify) onAdded();
	}
	for(Widget* child : m_children) child->setRoot(root, notify);
}

void Widget::setName(const char* name) {
	if(!name) name = "";
	if(sameName(m_name, name)) return;
	if(m_root && !isTemplateWidget()) {
		if(m_name && m_root->m_namedWidgets.get(m_name, nullptr) == this) m_root->m_namedWidgets.erase(m_name);
		if(name[0]) m_root->m_namedWidgets[name] = this;
	}
	delete[] m_name;
	m_name = copyText(name);
}

void Widget::setTip(const char* tip) {
	delete[] m_tip;
	m_tip = copyText(tip);
}

// ---------------------------------------------------------------------------------------------------
// Geometry

void Widget::translateDescendants(float dx, float dy) {
	// A move changes the translation alone, so adding the same offset throughout the branch
	// replaces a full recomputation.
	for(Widget* child : m_children) {
		child->m_transform.tx += dx;
		child->m_transform.ty += dy;
		child->translateDescendants(dx, dy);
	}
}

void Widget::setPosition(int x, int y) {
	if(x == m_rect.x && y == m_rect.y) return;
	uint16_t paused = m_flags & LAYOUT_PAUSED;
	m_flags |= LAYOUT_PAUSED;
	Transform2D t = Transform2D::translation((float)x, (float)y);
	if(m_parent) {
		// The scale and rotation are taken over from the parent unchanged; the position is given
		// in the parent's coordinates and has to pass through its transform.
		t = m_parent->m_transform;
		const Transform2D& p = m_parent->m_transform;
		t.tx = p.transformX((float)x, (float)y);
		t.ty = p.transformY((float)x, (float)y);
	}
	translateDescendants(t.tx - m_transform.tx, t.ty - m_transform.ty);
	m_transform = t;
	m_rect.x = x;
	m_rect.y = y;
	// The flag's former state is restored, so a move made while layouts are paused leaves them
	// paused.
	m_flags = (m_flags & ~LAYOUT_PAUSED) | paused;
	if(Widget* parent = getLogicalParent()) parent->onChildChanged(this);
	markChanged();
}

// Fits one child to a change of this widget's size. Fractions take precedence over the anchor and
// are cut to whole pixels. The anchor's low nibble is horizontal and its high nibble vertical, so
// 0x31 keeps the distance to the right edge and stretches the height.
void Widget::repositionChild(Widget* child, int w, int h, int oldW, int oldH) {
	if(const float* r = child->m_relative) {
		child->setPosition((int)(r[0] * w), (int)(r[1] * h));
		child->setSize((int)(w * r[2]), (int)(h * r[3]));
		return;
	}
	if(child->m_anchor == 0) return;
	Rect rect = child->m_rect;
	int* position[2] = { &rect.x, &rect.y };
	int* extent[2] = { &rect.width, &rect.height };
	int size[2] = { w, h }, old[2] = { oldW, oldH };
	for(int axis = 0; axis < 2; ++axis) {
		int delta = size[axis] - old[axis];
		switch(child->m_anchor >> (axis * 4) & 0xf) {
		case FAR: *position[axis] += delta; break;
		// Halving each size before subtracting avoids drift: growing from 100 to 105 to 110 moves
		// the child 2 and then 3, the same 5 as in one step, where half of each delta would give 2
		// + 2 = 4.
		case CENTRE: *position[axis] += size[axis] / 2 - old[axis] / 2; break;
		case STRETCH: *extent[axis] += delta; break;
		}
	}
	child->setPosition(rect.x, rect.y);
	child->setSize(rect.width, rect.height);
}

void Widget::setSize(int w, int h) {
	if(w == m_rect.width && h == m_rect.height) return;
	bool paused = m_flags & LAYOUT_PAUSED;
	m_flags |= LAYOUT_PAUSED;
	// With a layout set, the layout places the children. Otherwise they are moved while m_rect
	// still holds the old size, which is why both sizes are passed along.
	if(!m_layout) {
		int oldW = m_rect.width, oldH = m_rect.height;
		// Copied: a child's handlers may reorder the list
		std::vector<Widget*> children = m_children;
		for(Widget* child : children) repositionChild(child, w, h, oldW, oldH);
	}
	m_rect.width = w;
	m_rect.height = h;
	if(!paused) {
		m_flags &= ~LAYOUT_PAUSED;
		updateLayout();
	}
	if(Widget* parent = getLogicalParent()) parent->onChildChanged(this);
	markChanged();
	// Raised last, once the new size is in place; nothing here touches the widget after its
	// handler has run.
	if(eventResized) eventResized(this);
}

// Recomputes the branch from the parent's transform. Unlike translateDescendants it also takes in
// a changed scale or rotation, as when a widget gets a new parent.
void Widget::updateTransform() {
	if(!m_parent) return;
	const Transform2D& p = m_parent->m_transform;
	m_transform = p;
	m_transform.tx = p.transformX((float)m_rect.x, (float)m_rect.y);
	m_transform.ty = p.transformY((float)m_rect.x, (float)m_rect.y);
	for(Widget* child : m_children) child->updateTransform();
}

Rect Widget::getAbsoluteRect() const {
	if(!m_parent) return m_rect;
	const Transform2D& t = m_parent->m_transform;
	float x0 = t.transformX((float)m_rect.x, (float)m_rect.y), y0 = t.transformY((float)m_rect.x, (float)m_rect.y);
	float x1 = t.transformX((float)m_rect.right(), (float)m_rect.bottom());
	float y1 = t.transformY((float)m_rect.right(), (float)m_rect.bottom());
	if(!t.hasRotation()) {
		// Rounded outwards, so that a partly covered pixel belongs to the rectangle: edges at 10.4
		// and 20.2 give x 10 and width 21 - 10 = 11.
		int x = (int)std::floor(x0), y = (int)std::floor(y0);
		return Rect(x, y, (int)std::ceil(x1) - x, (int)std::ceil(y1 - y));
	}
	int ax = (int)std::floor(std::min(x0, x1)), ay = (int)std::floor(std::min(y0, y1));
	int bx = (int)std::ceil(std::max(x0, x1)), by = (int)std::ceil(std::max(y0, y1));
	int extra = x1 < x0 || y1 < y0 ? 1 : 0;
	return Rect(ax, ay, bx - ax + extra, by - ay + extra);
}

Rect Widget::getClientRect() const {
	Rect r = m_client->m_rect;
	if(m_client == this) return r;
	// The client may sit several parts deep; adding the positions in between makes the result
	// relative to this widget.
	for(const Widget* w = m_client->m_parent; w && w != this; w = w->m_parent) r.position() += w->getPosition();
	return r;
}

// ---------------------------------------------------------------------------------------------------
// Anchoring, relative placement, autosize and layout

void Widget::setAnchor(uint8_t anchor) {
	m_anchor = anchor;
	if(!isLayoutPaused()) updateAutosize();
	if(m_parent) m_parent->onChildChanged(this);
}

// Letters may come in any order. Each sets a bit, and the bits of an axis index the nibble table:
// l with r gives 1 | 2 = 3, which is STRETCH, while r with t gives FAR and NEAR, packed as 0x01. A
// mix such as l with c gives 5 and is rejected. A rejected string leaves the anchor at 0, or with
// its horizontal half if only the vertical half is bad.
void Widget::setAnchor(const char* letters) {
	m_anchor = 0;
	if(!letters) letters = "";
	int horizontal = 0, vertical = 0;	// bits: near, far, centre
	for(const char* c = letters; *c; ++c) {
		switch(*c) {
		case 'l': horizontal |= 1; break;
		case 'r': horizontal |= 2; break;
		case 'c': horizontal |= 4; break;
		case 't': vertical |= 1; break;
		case 'b': vertical |= 2; break;
		case 'm': vertical |= 4; break;
		default: base::print("Invalid anchor %s\n", base::Name(letters)); return;
		}
	}
	// Letter combination -> nibble; -1 invalid
	static const int nibble[8] = { NEAR, NEAR, FAR, STRETCH, CENTRE, -1, -1, -1 };
	if(nibble[horizontal] < 0) {
		base::print("Invalid anchor %s\n", base::Name(letters));
		return;
	}
	m_anchor = (uint8_t)nibble[horizontal];
	if(nibble[vertical] < 0) {
		base::print("Invalid anchor %s\n", base::Name(letters));
		return;
	}
	m_anchor |= (uint8_t)(nibble[vertical] << 4);
	if(!isLayoutPaused()) updateAutosize();
	if(Widget* parent = getLogicalParent()) parent->onChildChanged(this);
}

// Returns the packed value and, given a buffer, writes the letters as well. The longest result is
// lrtb, so the buffer needs room for 5 characters with the terminator.
int Widget::getAnchor(char* buffer) const {
	if(buffer) {
		static const char* const horizontal[4] = { "l", "r", "c", "lr" };
		static const char* const vertical[4] = { "t", "b", "m", "tb" };
		strcpy(buffer, horizontal[m_anchor & 3]);
		strcat(buffer, vertical[m_anchor >> 4 & 3]);
	}
	return m_anchor;
}

void Widget::applyRelative() {
	// Without a parent the fractions are just kept; add applies them when the widget gets one.
	if(!m_relative || !m_parent) return;
	const Point& size = m_parent->getSize();
	setPosition((int)(m_relative[0] * size.x), (int)(m_relative[1] * size.y));
	setSize((int)(size.x * m_relative[2]), (int)(size.y * m_relative[3]));
}

void Widget::setRelative(float x, float y, float w, float h) {
	if(!m_relative) m_relative = new float[4];
	m_relative[0] = x;
	m_relative[1] = y;
	m_relative[2] = w;
	m_relative[3] = h;
	applyRelative();
}

// Turning this on takes the fractions from the current rectangle, so the widget stays where it is.
// Turning it off keeps the rectangle and lets the anchor govern later resizes.
void Widget::setRelative(bool relative) {
	if(!relative) {
		delete[] m_relative;
		m_relative = nullptr;
		return;
	}
	if(!m_relative) m_relative = new float[4];
	updateRelative();
}

void Widget::updateRelative() {
	if(!m_relative) return;
	for(int i = 0; i < 4; ++i) m_relative[i] = 0;
	if(!m_parent) return;
	const Point& size = m_parent->getSize();
	// A parent without area keeps the fractions at 0 rather than dividing by zero
	if(size.x) {
		// In a parent 200 wide, x 50 and width 100 give 0.25 and 0.5.
		m_relative[0] = (float)m_rect.x / size.x;
		m_relative[2] = (float)m_rect.width / size.x;
	}
	if(size.y) {
		m_relative[1] = (float)m_rect.y / size.y;
		m_relative[3] = (float)m_rect.height / size.y;
	}
}

void Widget::setAutosize(bool autosize) {
	setFlag(AUTOSIZE, autosize);
	if(autosize && !isLayoutPaused()) updateAutosize();
}

void Widget::updateAutosize() {
	if(!(m_flags & AUTOSIZE)) return;
	// A separate client has to be stretched on both axes, 0x33: otherwise resizing this widget
	// would not resize the client along with it, and the contents would gain no room.
	if(m_client == this || m_client->m_anchor == 0x33) resizeAnchored(getPreferredSize());
}

// Resizes so that the anchored edge stays put. Going from x 100 and width 50 to width 80, FAR
// moves x to 70 and keeps the right edge at 150, while CENTRE moves x to 85 and keeps the middle
// at 125.
void Widget::resizeAnchored(const Point& requested) {
	Rect r = m_rect;
	int* position[2] = { &r.x, &r.y };
	int* extent[2] = { &r.width, &r.height };
	const int wanted[2] = { requested.x, requested.y };
	bool stretched = false;
	for(int axis = 0; axis < 2; ++axis) {
		int old = *extent[axis];
		switch(m_anchor >> (axis * 4) & 0xf) {
		case CENTRE: *position[axis] -= (wanted[axis] - old) / 2; break;
		case FAR: *position[axis] += old - wanted[axis]; break;
		case STRETCH:
			if(old != wanted[axis]) stretched = true;
			continue;	// keeps its extent
		}
		*extent[axis] = wanted[axis];
	}
	setPosition(r.x, r.y);
	setSize(r.width, r.height);
	// A stretched axis could not follow: let an autosized parent make room.
	// Not while the parent is laying out: it re-measures itself when done.
	if(stretched && m_parent && m_parent->isAutosize() && !m_parent->isLayoutPaused() && m_rect.size() == r.size()) {
		m_parent->updateLayout();
	}
}

Point Widget::getPreferredSize() const {
	// A widget without autosize prefers the size it has, which also ends the recursion through the
	// children.
	if(!(m_flags & AUTOSIZE)) return getSize();
	if(m_layout) return m_layout->getMinimumSize(const_cast<Widget*>(this));
	const Widget* client = m_client;
	int cw = client->m_rect.width, ch = client->m_rect.height;
	int largest[2] = { 0, 0 };
	for(const Widget* child : *this) {
		if(!child->isVisible()) continue;
		Point p = child->getPreferredSize();
		const int pref[2] = { p.x, p.y }, pos[2] = { child->m_rect.x, child->m_rect.y }, size[2] = { cw, ch };
		for(int axis = 0; axis < 2; ++axis) {
			int extent = 0;
			switch(child->m_anchor >> (axis * 4) & 0xf) {
			case NEAR: extent = pos[axis] + pref[axis]; break;
			case FAR: extent = size[axis] - pos[axis]; break;
			// Room for a centred child that sits off the middle is counted on both sides: in a
			// client 100 wide, a child 20 wide at x 30 is 10 off centre and needs 2 * (10 + 10) =
			// 40.
			case CENTRE: extent = 2 * (pref[axis] / 2 + std::abs(pos[axis] + pref[axis] / 2 - size[axis] / 2)); break;
			case STRETCH: extent = size[axis] - pref[axis]; break;
			}
			largest[axis] = std::max(largest[axis], extent);
		}
	}
	// The extents were measured inside the client, so the frame around it is added back: a widget
	// 120 wide whose client is 100 wide adds 20.
	return Point(largest[0] + m_rect.width - cw, largest[1] + m_rect.height - ch);
}

void Widget::setLayout(Layout* layout) {
	Widget* client = m_client;
	// Referenced before the old layout is released, so that setting the same layout again cannot
	// drop its last reference in between.
	if(layout) layout->addReference();
	Layout::release(client->m_layout);
	client->m_layout = layout;
	if(!isLayoutPaused()) updateLayout();
}

void Widget::resumeLayout(bool update) {
	m_flags &= ~LAYOUT_PAUSED;
	if(update) updateLayout();
}

void Widget::updateLayout() {
	uint16_t paused = m_flags & LAYOUT_PAUSED;
	// Paused during the run, so that children moved by the layout do not start another run through
	// onChildChanged.
	m_flags |= LAYOUT_PAUSED;
	Point size = getSize();
	if(m_client == this || m_client->isLayoutPaused()) {
		if(m_layout) m_layout->apply(this);
	}
	else m_client->updateLayout();
	updateAutosize();
	// updateAutosize may have resized the widget while its layouts were paused, leaving the
	// children placed for the old size; a second pass fits them to the new one.
	if(m_client->m_layout && getSize() != size) m_client->m_layout->apply(m_client);
	// Restored rather than cleared: a layout run while paused (a clone, a destruction) stays paused
	m_flags = (m_flags & ~LAYOUT_PAUSED) | paused;
}

void Widget::onChildChanged(Widget*) {
	if(!isLayoutPaused()) updateLayout();
}

// ---------------------------------------------------------------------------------------------------
// State

void Widget::setEnabled(bool enabled) { setFlag(ENABLED, enabled); }
void Widget::setSelected(bool selected) { setFlag(SELECTED, selected); }
void Widget::setInheritState(bool inherit) { setFlag(INHERIT_STATE, inherit); }

void Widget::setTangible(unsigned tangible) {
	// Zero clears both flags, which takes the widget and its children out of the ordinary search
	// in getWidgetAt.
	m_flags = (m_flags & ~(TANGIBLE | TANGIBLE_CHILDREN)) | (uint16_t)((tangible & 3) << 2);
}

bool Widget::isParentEnabled() const {
	for(const Widget* w = m_parent; w; w = w->m_parent) {
		if(!w->isEnabled()) return false;
	}
	return true;
}

void Widget::setVisible(bool visible) {
	if(visible == isVisible()) return;
	setFlag(VISIBLE, visible);
	markChanged();
	Widget* parent = getLogicalParent();
	// Hidden children take no part in getPreferredSize, so the parent may need another size or
	// arrangement now.
	if(parent && !parent->isLayoutPaused()) parent->updateLayout();
	// Neither a hidden widget nor one inside it may keep the focus. The walk up from the focused
	// widget finds both cases and hands the focus to the root widget.
	if(!visible && m_root && m_root->m_focus) {
		for(const Widget* w = m_root->m_focus; w; w = w->m_parent) {
			if(!w->isVisible()) {
				m_root->m_rootWidget->setFocus();
				break;
			}
		}
	}
}

void Widget::setFocus() {
	if(!m_root || m_root->m_focus == this) return;
	// Handlers may delete or detach either widget, or move the focus on; a widget made at a freed
	// one's address must not pass for it, so the guards say which survived
	Root* root = m_root;
	Widget* old = root->m_focus;
	root->m_focus = this;
	Guard alive(this);
	if(old) {
		Guard oldAlive(old);
		old->onLostFocus();
		if(oldAlive && old->eventLostFocus) old->eventLostFocus(old);
		// A handler of the loss may have sent the focus elsewhere. That call has run its own
		// handlers, and going on would announce a focus this widget no longer has.
		if(!alive || root->m_focus != this) return;
	}
	onGainedFocus();
	if(alive && root->m_focus == this && eventGainedFocus) eventGainedFocus(this);
}

namespace {
// The widget itself, or a template part of it, possibly nested
bool ownsPart(const Widget* owner, const Widget* w) {
	for(; w; w = w->getParent(true)) {
		if(w == owner) return true;
		// An ordinary child ends the climb: its focus or hover is its own and does not count for
		// the container.
		if(!w->isTemplateWidget()) return false;
	}
	return false;
}
}

bool Widget::hasFocus() const {
	return m_root && ownsPart(this, m_root->m_focus);
}

// The guard is tested first, so a widget deleted by a handler is not asked for its focus.
bool Widget::holdsFocus(const Guard& guard) {
	return guard && guard.get()->hasFocus();
}

bool Widget::holdsHover(const Guard& guard) {
	return guard && guard.get()->isHovered();
}

void Widget::setHover() {
	if(!m_root) return;
	// Taken first, so that the root forgets this widget should the exit handler delete or detach it
	Root* root = m_root;
	Widget* old = root->m_hover;
	root->m_hover = this;
	if(old) {
		Guard alive(this);
		old->onMouseExit();
		// The exit handler may have set the hover to another widget, and entering this one would
		// then report a hover that has already ended.
		if(!alive || root->m_hover != this) return;
	}
	onMouseEnter();
}

bool Widget::isHovered() const {
	return m_root && ownsPart(this, m_root->m_hover);
}

// Gives the index of the skin state: 0 normal, 1 hovered, 2 pressed, 3 not usable, plus 4 when
// selected, so a selected widget under a held button gives 6. A widget that inherits its state
// uses the nearest ancestor that does not, which lets a part look like its owner.
int Widget::getState() const {
	const Widget* w = this;
	while(w->getInheritState() && w->m_parent) w = w->m_parent;
	int state = 0;
	if(!w->isUsable()) state = 3;
	else if(w->m_root && w->m_root->m_hover == w) {
		// Converted to local coordinates, so that scale and rotation are accounted for. With a
		// button held but the pointer outside the rectangle, a hovered widget shows 1 rather than
		// 2.
		Point local = w->m_transform.inverseTransformPoint(w->m_root->m_mousePosition);
		bool inside = local.x >= 0 && local.y >= 0 && local.x < w->m_rect.width && local.y < w->m_rect.height;
		state = w->m_root->m_mouseButtons && inside ? 2 : 1;
	}
	return w->isSelected() ? state + 4 : state;
}

// ---------------------------------------------------------------------------------------------------
// Look

void Widget::setSkin(Skin* skin) {
	for(int i = 0; i < m_templateCount && i < (int)m_children.size(); ++i) {
		// Parts that share the widget's skin follow it, while parts with a skin of their own keep
		// theirs. The comparison needs the old m_skin, which is therefore replaced last.
		if(m_children[i]->m_skin == m_skin) m_children[i]->setSkin(skin);
	}
	m_skin = skin;
}

void Widget::setColour(unsigned argb) {
	m_colour = argb;
	m_flags |= COLOUR_SET | ALPHA_SET;
}

void Widget::setColour(int rgb, float alpha) {
	m_colour = (unsigned)rgb;
	// Overwrites the top byte, so whatever the rgb argument carried there is dropped.
	setAlpha(alpha);
	m_flags |= COLOUR_SET;
}

void Widget::setAlpha(float alpha) {
	// Negated so that NaN also becomes 0. An alpha of 0.5 is stored as 127, the whole part of
	// 127.5.
	if(!(alpha > 0)) alpha = 0;
	if(alpha > 1) alpha = 1;
	m_colour = (m_colour & 0xffffff) | (unsigned)(int)(255 * alpha) << 24;
	m_flags |= ALPHA_SET;
}

void Widget::draw() {
	if(m_rect.width <= 0 || m_rect.height <= 0 || !isVisible()) return;
	drawSkin();
	if(!m_children.empty()) drawChildren();
}

void Widget::drawSkin() {
	if(!m_skin || m_skin->image < 0 || !m_root || !m_root->getRenderer()) return;
	int state = getState();
	unsigned colour = m_skin->getState(state).backColour;
	// A value set by hand overrides just its own half of the skin's colour: after setAlpha alone,
	// the skin's red, green and blue stay.
	if(m_flags & COLOUR_SET) colour = (colour & 0xff000000) | (m_colour & 0xffffff);
	if(m_flags & ALPHA_SET) colour = (colour & 0xffffff) | (m_colour & 0xff000000);
	m_root->getRenderer()->drawSkin(m_skin, m_rect, colour, state, nullptr);
}

void Widget::drawChildren() {
	Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(!renderer) return;
	// m_rect is in the parent's coordinates, so the clip is pushed before switching to this
	// widget's own transform. The parent's transform is put back for the siblings drawn next.
	renderer->pushClip(m_rect);
	renderer->setTransform(m_transform);
	// Indexed, with the size read each time, so that a list that grows during a draw leaves no
	// stale iterator behind.
	for(size_t i = 0; i < m_children.size(); ++i) m_children[i]->draw();
	if(m_parent) renderer->setTransform(m_parent->m_transform);
	renderer->popClip();
}

// ---------------------------------------------------------------------------------------------------
// Events

void Widget::initialise(Root*, const PropertyMap&) {
	// A part named _client takes the children that add and the iterators work on; without one the
	// widget holds them itself. TreeView::initialise calls this first because it goes on to read
	// m_client.
	Widget* client = findTemplateWidget("_client");
	m_client = client ? client : this;
}

void Widget::onMouseButton(const Point& local, int pressed, int released) {
	if(!m_root || !hasFocus()) return;
	if(pressed && eventMouseDown) {
		Guard alive(this);
		eventMouseDown(this, local, pressed);
		// The press handler may delete the widget or move the focus away, and a release is then
		// not reported to it.
		if(!holdsFocus(alive)) return;
	}
	if(released && eventMouseUp) eventMouseUp(this, local, released);
}

void Widget::onMouseMove(const Point&, const Point& current, int buttons) {
	if(eventMouseMove) eventMouseMove(this, current, buttons);
}

bool Widget::onMouseWheel(int delta) {
	if(!eventMouseWheel) return false;
	eventMouseWheel(this, delta);
	return true;
}

void Widget::onMouseEnter() {
	if(eventMouseEnter) eventMouseEnter(this);
}

void Widget::onMouseExit() {
	if(eventMouseExit) eventMouseExit(this);
}

void Widget::onKey(int, uint16_t, int) {}
void Widget::onGainedFocus() {}
void Widget::onLostFocus() {}
void Widget::onAdded() {}
void Widget::copyData(const Widget*) {}

// Finds the topmost match under a point given in this widget's coordinates, looking into children
// first; the widget itself is never returned. Without templates the search covers the client, and
// parts are passed over as results although their children can still be found.
Widget* Widget::getWidgetAt(const Point& p, int type, bool intangible, bool templates, bool checkBounds) {
	if(checkBounds && (p.x < 0 || p.y < 0 || p.x > m_rect.width || p.y > m_rect.height)) return nullptr;
	const Widget* container = templates ? this : m_client;
	Point q = p;
	if(!templates) {
		// Brings the point into the client's coordinates, however many parts lie in between.
		for(const Widget* w = m_client; w && w != this; w = w->m_parent) q -= w->getPosition();
	}
	for(size_t i = container->m_children.size(); i-- > 0;) {
		Widget* child = container->m_children[i];
		if(!child->isVisible() || (!intangible && child->getTangible() == 0)) continue;
		Point c = q - child->getPosition();
		if(c.x < 0 || c.y < 0 || c.x > child->m_rect.width || c.y > child->m_rect.height) continue;
		// A child's own children come first because they are drawn over it. One that lets no hits
		// through to them can still be hit itself.
		if(intangible || (child->m_flags & TANGIBLE_CHILDREN)) {
			if(Widget* hit = child->getWidgetAt(c, type, intangible, templates, false)) return hit;
		}
		if((!child->isTemplateWidget() || templates) && ((child->m_flags & TANGIBLE) || intangible)
			&& (type == Widget::staticType() || child->isType(type))) {
			return child;
		}
	}
	return nullptr;
}

}

namespace gui {

// Makes a deep copy, template parts included, which the caller adds to a parent. An unknown
// className falls back to this widget's own type, and null comes back only if that fails too.
Widget* Widget::clone(const char* className) const {
	if(!className) className = getTypeName();
	Widget* copy = Root::constructWidget(className, m_rect, m_skin);
	if(!copy) {
		base::print("Error: Widget type %s not registered\n", base::Name(className));
		copy = Root::constructWidget(getTypeName(), m_rect, m_skin);
		if(!copy) return nullptr;
	}
	copy->m_anchor = m_anchor;
	if(m_layout) {
		// The layout lives on the client; a copy made of parts finds its client again in initialise
		copy->m_layout = m_layout;
		m_layout->addReference();
	}
	if(m_relative) {
		copy->m_relative = new float[4];
		for(int i = 0; i < 4; ++i) copy->m_relative[i] = m_relative[i];
	}
	// Paused until resumeLayout at the end, so that a half-built copy is not laid out.
	copy->m_flags = m_flags | LAYOUT_PAUSED;
	copy->m_colour = m_colour;
	copy->m_templateCount = m_templateCount;
	copy->m_name = copyText(m_name);
	copy->m_tip = copyText(m_tip);
	for(const Widget* child : m_children) {
		Widget* c = child->clone(nullptr);
		if(!c) {
			// The count was copied before the children, so a part that could not be cloned is
			// taken off again; otherwise an ordinary child would be counted as a part.
			if(child->isTemplateWidget() && copy->m_templateCount > 0) --copy->m_templateCount;
			continue;
		}
		// Linked directly rather than through add, which would run onAdded and notify the copy for
		// each child. The list order, with its parts in place, carries over as it is.
		c->m_parent = copy;
		copy->m_children.push_back(c);
		c->updateTransform();
	}
	copy->copyData(this);
	// Comes after the children, because the parts are looked up by name among them, and after
	// copyData, because the empty properties bring no settings of their own.
	copy->initialise(m_root, PropertyMap());
	copy->resumeLayout(true);
	return copy;
}

}
