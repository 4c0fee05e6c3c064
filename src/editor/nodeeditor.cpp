/*
 * Draws and edits a graph of nodes joined by curved links. A Link object is shared: its pointer
 * sits in the lists of both its end nodes, so it is added to and taken from both together, and
 * whoever unlists it frees it. Mouse events on a connector widget start and finish a drag in Node,
 * which asks the editor whether the two ends fit and has it make the link. The editor draws the
 * links under its nodes, finds the one under the mouse, and reports user edits through its events
 * once the graph has changed.
 */
#include "editor/nodeeditor.h"
#include <base/gui/root.h>
#include <base/gui/renderer.h>
#include <base/gui/label.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nodegraph {

static const int DELETE_KEY = 77;

void registerWidgets() {
	gui::Root::registerWidget<NodeEditor>();
	gui::Root::registerWidget<Node>();
}

// The search starts at the widget itself, so a Node given here is its own answer; null in gives
// null out.
Node* getNode(gui::Widget* widget) {
	for(gui::Widget* w = widget; w; w = w->getParent(true)) {
		if(Node* node = w->cast<Node>()) return node;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Links and curves

bool LinkFilter::matches(const Link* link) const {
	// Side 1 wants links that leave the node, side 0 those that enter it. For a link from A to B,
	// asked of B with side 0, both comparisons are false and so agree, and the link passes.
	if((link->out == node) != (side == 1)) return false;
	// A negative pin stands for every connector of that side.
	if(pin < 0) return true;
	return (side == 1 ? link->outIndex : link->inIndex) == pin;
}

// The result is a copy of the pointers, so a caller can delete the links while walking it, as
// Node::disconnect() does.
std::vector<Link*> LinkFilter::collect() const {
	std::vector<Link*> list;
	if(!node) return list;
	for(Link* link : node->getLinks()) if(matches(link)) list.push_back(link);
	return list;
}

// The inner points stand 60 units out from the ends, to the right of the output and to the left of
// the input. When the input lies left of p1 and the ends differ by less than 60 in height, that
// reach shrinks to the height difference d: with d = 20, p1.x becomes p0.x + 60 + 20 - 60 = p0.x +
// 20. At d = 0 the curve is a straight line.
void LinkCurve::fitControlPoints() {
	p1 = Point(p0.x + 60, p0.y);
	p2 = Point(p3.x - 60, p3.y);
	if(p3.x < p1.x) {
		int d = std::abs(p1.y - p2.y);
		if(d < 60) {
			p1.x += d - 60;
			p2.x += 60 - d;
		}
	}
}

// Sums the four points with cubic Bernstein weights; the factorials give the factors 1, 3, 3, 1.
// At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
Point bezierPoint(const LinkCurve& curve, float t) {
	static const float factorial[] = { 1, 1, 2, 6, 24, 120, 720 };
	const Point* p[4] = { &curve.p0, &curve.p1, &curve.p2, &curve.p3 };
	float x = 0, y = 0;
	for(int k = 0; k < 4; ++k) {
		// Powers of zero are set by hand, so t = 0 yields exactly p0 and t = 1 exactly p3.
		float a = (k == 0 || t <= 0) ? (k == 0 ? 1.f : 0.f) : std::pow(t, (float)k);
		float b = (k == 3 || t >= 1) ? (k == 3 ? 1.f : 0.f) : std::pow(1 - t, (float)(3 - k));
		float c = factorial[3] / (factorial[k] * factorial[3 - k]) * a * b;
		x += p[k]->x * c;
		y += p[k]->y * c;
	}
	// Rounded to nearest also left of and above the origin, where a panned graph goes
	return Point((int)std::floor(x + 0.5f), (int)std::floor(y + 0.5f));
}

// ---------------------------------------------------------------------------------------------------
// Editor

NodeEditor::NodeEditor(const Rect& rect, gui::Skin* skin) : Widget(rect, skin), dragConnector(nullptr), hoverLink(nullptr) {
}

NodeEditor::~NodeEditor() {
	// The nodes free their own links as the base destructor deletes them
	hoverLink = nullptr;
	dragConnector = nullptr;
}

// Types below the given one that have no entry yet are filled with icon 0, white and a mask of
// their own bit; setting type 3 in an empty table makes entries 0 to 3. The returned reference
// lasts only until a later call grows the table.
ConnectorType& NodeEditor::setConnectorType(int type, int icon, unsigned rgb, unsigned mask) {
	if(type < 0) type = 0;
	while((int)connectorTypes.size() <= type) {
		unsigned t = (unsigned)connectorTypes.size();
		connectorTypes.push_back(ConnectorType{ 0, 0xffffffffu, 1u << t });
	}
	// The top byte is forced on, so callers can pass a plain rgb value and still get an opaque
	// line.
	connectorTypes[type] = ConnectorType{ icon, rgb | 0xff000000u, mask };
	return connectorTypes[type];
}

// Null for a type beyond the table; callers then fall back to white or to no icon. The pointer
// goes stale when setConnectorType() grows the table.
const ConnectorType* NodeEditor::getConnectorType(int type) const {
	return type >= 0 && type < (int)connectorTypes.size() ? &connectorTypes[type] : nullptr;
}

// Equal types connect whatever the mask says. Otherwise the output type's mask decides alone: with
// mask 6 (binary 110) an output accepts input types 1 and 2 but not 0. The rule is directional, so
// the input's own mask is not consulted.
bool NodeEditor::canConnectTypes(int outType, int inType) const {
	if(outType == inType) return true;
	if(inType < 0 || inType >= 32) return false;
	const ConnectorType* entry = getConnectorType(outType);
	// A missing entry or a mask of 0 means the type's own bit, which at this point refuses each
	// different type.
	unsigned mask = entry && entry->mask ? entry->mask : (outType >= 0 && outType < 32 ? 1u << outType : 0);
	return (mask >> inType) & 1;
}

// Takes the two connectors in either order, since a drag can start at an input or an output. One
// of each is required, and null is refused.
bool NodeEditor::canConnect(const Connector* a, const Connector* b) const {
	if(!a || !b || a->output == b->output) return false;
	const Connector* out = a->output ? a : b;
	const Connector* in = a->output ? b : a;
	return canConnectTypes(out->type, in->type);
}

// Returns true when the link exists afterwards, including when it was there before. It raises no
// eventLinked itself; the caller does that. Links pushed out of single connectors do go through
// eventUnlinked when their node is in an editor.
bool NodeEditor::link(Node* out, int outIndex, Node* in, int inIndex) {
	if(!out || !in) return false;
	if(outIndex < 0 || outIndex >= (int)out->outputs.size() || inIndex < 0 || inIndex >= (int)in->inputs.size()) return false;
	if(!canConnect(&in->inputs[inIndex], &out->outputs[outIndex])) return false;
	for(const Link* l : out->links) {
		// Checked before the single connectors are emptied, otherwise linking the same pair again
		// would destroy and rebuild its link.
		if(l->out == out && l->in == in && l->outIndex == outIndex && l->inIndex == inIndex) return true;
	}
	// Must come before the new link is listed, or disconnect() would remove that one too.
	if(out->outputs[outIndex].single) out->disconnect(1, outIndex);
	if(in->inputs[inIndex].single) in->disconnect(0, inIndex);
	// The link carries the output's type, which picks its colour in draw() and its bit in
	// getLinkDistance().
	Link* l = new Link{ out, in, (uint8_t)outIndex, (uint8_t)inIndex, (uint8_t)out->outputs[outIndex].type };
	out->links.push_back(l);
	in->links.push_back(l);
	return true;
}

void NodeEditor::unlink(Node* out, int outIndex, Node* in, int inIndex) {
	if(!out) return;
	for(Link* l : out->links) {
		if(l->out == out && l->in == in && l->outIndex == outIndex && l->inIndex == inIndex) {
			// The deletion changes the list being walked, so the loop has to end here.
			deleteLink(l);
			return;
		}
	}
}

// The last entry fills the gap, so the order of the list is not kept. The index stays put after a
// removal because the moved entry still has to be tested.
static void unlist(std::vector<Link*>& list, const Link* link) {
	for(size_t i = 0; i < list.size();) {
		if(list[i] == link) {
			list[i] = list.back();
			list.pop_back();
		}
		else ++i;
	}
}

// The link leaves both lists before eventUnlinked runs, so a handler sees the graph without it,
// and is freed after, so the reference is valid only during the call.
void NodeEditor::deleteLink(Link* link) {
	if(!link) return;
	unlist(link->out->links, link);
	unlist(link->in->links, link);
	if(hoverLink == link) hoverLink = nullptr;
	if(eventUnlinked) eventUnlinked(*link);
	delete link;
}

// Each deleteLink() shortens the list, so taking the front until nothing is left avoids iterating
// over a changing vector.
void NodeEditor::clearLinks(Node* node) {
	while(node && !node->links.empty()) deleteLink(node->links.front());
}

// Dims the connectors that the source cannot be linked to, the source itself included; null brings
// all back to full alpha.
void NodeEditor::setConnectorAlpha(const Connector* source) {
	for(Widget* child : *this) {
		Node* node = child->cast<Node>();
		if(!node) continue;
		for(std::vector<Connector>* side : { &node->inputs, &node->outputs }) {
			for(const Connector& c : *side) {
				if(!c.widget) continue;
				float alpha = !source || canConnect(source, &c) ? 1.f : 0.4f;
				c.widget->setAlpha(alpha);
				// A connector drawn by its parts (a socket beside a name) fades as a whole
				for(int i = 0; i < c.widget->getTemplateWidgetCount(); ++i) {
					if(Widget* part = c.widget->getTemplateWidget((unsigned)i)) part->setAlpha(alpha);
				}
			}
		}
	}
}

// The middle of the connector's outer edge, right for an output and left for an input, in the
// editor's coordinates. An 80 by 20 output at (10, 30) directly in a node at (100, 50) gives (80 +
// 10 + 100, 10 + 30 + 50) = (190, 90).
Point NodeEditor::getConnectorPosition(const Connector* connector) const {
	if(!connector || !connector->widget) return Point();
	const Widget* w = connector->widget;
	Point p(connector->output ? w->getSize().x : 0, w->getSize().y / 2);
	for(; w && w != this; w = w->getParent(true)) p += w->getPosition();
	return p;
}

// Worked out anew from the widgets each time, so nothing needs updating when a node moves.
LinkCurve NodeEditor::getLinkCurve(const Link* link) const {
	LinkCurve curve;
	curve.p0 = getConnectorPosition(link->out->getConnector(1, link->outIndex));
	curve.p3 = getConnectorPosition(link->in->getConnector(0, link->inIndex));
	curve.fitControlPoints();
	return curve;
}

void NodeEditor::drawCurve(const LinkCurve& curve, unsigned colour, float width, int count) {
	gui::Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(!renderer) return;
	// Capped to the size of the array below.
	count = std::min(count, 128);
	if(count < 2) return;
	Point points[128];
	// The last point uses t = 1 outright, so the line ends on the connector without a rounding
	// gap.
	for(int k = 0; k < count; ++k) points[k] = bezierPoint(curve, k == count - 1 ? 1.f : (float)k / (count - 1));
	renderer->drawLine(count, points, width, Point(0, 0), colour);
}

// A cheap box test comes first: a Bezier curve stays within the hull of its four points, so a
// point outside their box, widened by the distance, cannot hit. Then the curve is tested as short
// straight pieces.
bool NodeEditor::hitLink(const Link* link, const Point& p, float distance) const {
	LinkCurve curve = getLinkCurve(link);
	int r = (int)distance;
	int x0 = curve.p0.x, y0 = curve.p0.y, x1 = x0, y1 = y0;
	for(const Point& q : { curve.p1, curve.p2, curve.p3 }) {
		x0 = std::min(x0, q.x); y0 = std::min(y0, q.y);
		x1 = std::max(x1, q.x); y1 = std::max(y1, q.y);
	}
	Rect box(x0 - r, y0 - r, x1 - x0 + (int)(2 * distance), y1 - y0 + (int)(2 * distance));
	if(!box.contains(p)) return false;
	Point s = curve.p0;
	for(int k = 0; k < 64; ++k) {
		Point q = bezierPoint(curve, k == 63 ? 1.f : k / 64.f);
		// A piece of no length is skipped, as its squared length is the divisor below; this covers
		// the first sample, which equals p0.
		if(q == s) continue;
		Point d = q - s, v = p - s;
		// The projection of p on the piece, 0 at s and 1 at q; clamping keeps the nearest point
		// between the two ends.
		float u = (float)(d.x * v.x + d.y * v.y) / (float)(d.x * d.x + d.y * d.y);
		u = std::max(0.f, std::min(1.f, u));
		int cx = (int)(s.x + d.x * u - p.x), cy = (int)(s.y + d.y * u - p.y);
		// Distance here is the sum of the horizontal and vertical offsets: with a distance of 10,
		// offsets of 4 and 5 hit, while 6 and 6 do not.
		if(distance > std::abs(cx) + std::abs(cy)) return true;
		s = q;
	}
	return false;
}

Rect NodeEditor::getGraphBounds() const {
	Rect bounds;
	bool first = true;
	for(const Widget* child : *this) {
		if(!child->cast<Node>()) continue;
		// The first node replaces the default rectangle, which would otherwise pull the bounds
		// towards it. With no nodes that default is returned.
		if(first) bounds = child->getRect();
		else bounds.include(child->getRect());
		first = false;
	}
	return bounds;
}

// There is no separate scroll offset: panning rewrites the position of each child.
void NodeEditor::panGraph(const Point& offset) {
	for(Widget* child : *this) child->setPosition(child->getPosition() + offset);
}

void NodeEditor::draw() {
	if(m_rect.width <= 0 || m_rect.height <= 0 || !isVisible()) return;
	drawSkin();
	gui::Renderer* renderer = m_root ? m_root->getRenderer() : nullptr;
	if(renderer) {
		// The curve points are in the editor's own coordinates, so its transform is set while they
		// are drawn; the parent's is put back afterwards.
		renderer->setTransform(m_transform);
		bool hoverFound = false;
		for(Widget* child : *this) {
			Node* node = child->cast<Node>();
			if(!node) continue;
			// Asking for outgoing links only draws each link once, though two nodes list it.
			for(Link* l : LinkFilter(node, 1).collect()) {
				const ConnectorType* entry = getConnectorType(l->type);
				bool hover = l == hoverLink;
				// Only the address is compared, so a hoverLink whose object is already freed is
				// never read here.
				hoverFound |= hover;
				drawCurve(getLinkCurve(l), entry ? entry->colour : 0xffffffffu, hover ? 2.f : 1.f, 32);
			}
		}
		// A link that went away with its node
		if(!hoverFound) hoverLink = nullptr;
		if(dragConnector) {
			Point mouse = m_transform.inverseTransformPoint(m_root->getMousePosition());
			LinkCurve curve;
			Point c = getConnectorPosition(dragConnector);
			// The curve always runs from output to input, so the mouse takes the output's place
			// when the drag began at an input, and the bends still face the right way.
			curve.p0 = dragConnector->output ? c : mouse;
			curve.p3 = dragConnector->output ? mouse : c;
			curve.fitControlPoints();
			drawCurve(curve, 0xffffffffu, 2.f, 32);
		}
		if(m_parent) renderer->setTransform(m_parent->getTransform());
	}
	drawChildren();
}

// Button value 1 on the editor clears the selection; 4 cuts the hovered link, raising
// eventUnlinked and then eventChanged.
void NodeEditor::onMouseButton(const Point& local, int pressed, int released) {
	Widget::onMouseButton(local, pressed, released);
	if(pressed == 1) {
		for(Widget* child : *this) child->setSelected(false);
	}
	else if(pressed == 4 && hoverLink) {
		// Only a link still listed by a node of this editor
		bool listed = false;
		// A node's destructor frees its links without telling the editor, so the pointer is looked
		// up by address before anything reads through it.
		for(Widget* child : *this) {
			if(Node* node = child->cast<Node>()) listed |= std::find(node->links.begin(), node->links.end(), hoverLink) != node->links.end();
		}
		if(!listed) {
			hoverLink = nullptr;
			return;
		}
		deleteLink(hoverLink);
		hoverLink = nullptr;
		if(eventChanged) eventChanged(this);
	}
}

void NodeEditor::onMouseMove(const Point& previous, const Point& current, int buttons) {
	Widget::onMouseMove(previous, current, buttons);
	// Dragging with the editor focused pans the graph.
	if(buttons && hasFocus()) panGraph(current - previous);
	hoverLink = nullptr;
	if(buttons || dragConnector) return;
	for(Widget* child : *this) {
		Node* node = child->cast<Node>();
		if(!node) continue;
		for(Link* l : LinkFilter(node, 1).collect()) {
			if(hitLink(l, current, 10)) {
				hoverLink = l;
				// Leaves only this node's links; if links of several nodes are within reach, the
				// last such node in child order supplies the hovered one.
				break;
			}
		}
	}
}

// Deletes the selected nodes that allow it. Nodes also forward their keys here, so the caller
// itself may be among those deleted.
void NodeEditor::onKey(int key, uint16_t, int) {
	if(key != DELETE_KEY) return;
	int count = getWidgetCount();
	int n = count;
	for(int i = 0; i < n && i < getWidgetCount();) {
		Node* node = Widget::cast<Node>(getWidget((unsigned)i));
		if(node && node->isSelected() && node->deletable) {
			// Links go first, while both end nodes still exist for eventUnlinked. The node is then
			// detached, and eventNodeRemoved gets it still alive but outside the editor.
			clearLinks(node);
			remove(node);
			if(eventNodeRemoved) eventNodeRemoved(node);
			delete node;
			// The next child has moved into this index, so it is not advanced.
			continue;
		}
		++i;
	}
	// One change event for the whole batch, and none when nothing was deleted.
	if(getWidgetCount() != count && eventChanged) eventChanged(this);
}

// ---------------------------------------------------------------------------------------------------
// Node

Node::Node(const Rect& rect, gui::Skin* skin)
	: Button(rect, skin, nullptr), inputTemplate(nullptr), outputTemplate(nullptr), inputArea(this), outputArea(this), deletable(true) {
	setTangible(3);
}

Node::~Node() {
	// Links to the other nodes would dangle in their lists
	std::vector<Link*> own;
	own.swap(links);
	// A link from the node to itself is listed twice; sorting and dropping repeats makes sure each
	// link is freed once.
	std::sort(own.begin(), own.end());
	own.erase(std::unique(own.begin(), own.end()), own.end());
	for(Link* l : own) {
		Node* other = l->out == this ? l->in : l->out;
		if(other != this) unlist(other->links, l);
		delete l;
	}
}

void Node::initialise(gui::Root* root, const gui::PropertyMap& properties) {
	Button::initialise(root, properties);
	if(root) {
		if(const char* name = properties.value("input")) inputTemplate = root->getTemplate(name);
		if(const char* name = properties.value("output")) outputTemplate = root->getTemplate(name);
	}
	// Later finds override earlier ones: the node itself, then "_client1" for both sides, then
	// "_in" and "_out" each for its own. Where both areas end up the same, addConnector() sets
	// outputs to the right.
	inputArea = outputArea = this;
	if(Widget* client = findTemplateWidget("_client1")) inputArea = outputArea = client;
	if(Widget* in = findTemplateWidget("_in")) inputArea = in;
	if(Widget* out = findTemplateWidget("_out")) outputArea = out;
}

// Looks one level up only, unlike getNode(), which climbs the whole chain.
NodeEditor* Node::getEditor() const {
	return Widget::cast<NodeEditor>(getParent(true));
}

// Any nonzero side means outputs. The pointer leads into the vector, so adding a connector to that
// side can invalidate it.
Connector* Node::getConnector(int side, int index) {
	std::vector<Connector>& list = side ? outputs : inputs;
	return index >= 0 && index < (int)list.size() ? &list[index] : nullptr;
}

const char* Node::getConnectorName(int side, int index) const {
	gui::Widget* w = getConnectorWidget(side, index);
	return w ? w->getName() : nullptr;
}

int Node::getConnectorType(int side, int index) const {
	const std::vector<Connector>& list = side ? outputs : inputs;
	return index >= 0 && index < (int)list.size() ? list[index].type : -1;
}

gui::Widget* Node::getConnectorWidget(int side, int index) const {
	const std::vector<Connector>& list = side ? outputs : inputs;
	return index >= 0 && index < (int)list.size() ? list[index].widget : nullptr;
}

// Matches the connector's own widget only, not a part inside it.
Connector* Node::findConnector(const gui::Widget* widget) {
	if(!widget) return nullptr;
	for(Connector& c : inputs) if(c.widget == widget) return &c;
	for(Connector& c : outputs) if(c.widget == widget) return &c;
	return nullptr;
}

void Node::bindConnector(gui::Widget* widget) {
	widget->eventMouseDown.bind(this, &Node::onConnectorPressed);
	widget->eventMouseUp.bind(this, &Node::onConnectorReleased);
	widget->eventMouseMove.bind(this, &Node::onConnectorMoved);
}

// Clones the side's template, places it below the existing connectors and grows the node if
// needed. Returns null without a template or at the limit; the pointer returned holds until the
// next connector is added to the same side.
Connector* Node::addConnector(const char* label, int side, int type, bool single) {
	gui::Widget* tmpl = side ? outputTemplate : inputTemplate;
	if(!tmpl) {
		printf("Error: Graph connector templates not set\n");
		return nullptr;
	}
	std::vector<Connector>& list = side ? outputs : inputs;
	// Keeps indices at 126 or less, within the uint8_t that connectors and links store.
	if(list.size() >= 127) return nullptr;
	gui::Widget* clone = tmpl->clone();
	if(!clone) return nullptr;
	int count = (int)list.size();
	int h = tmpl->getSize().y;
	gui::Widget* area = side ? outputArea : inputArea;
	// Outputs stand right-aligned in an area shared with the inputs
	int x = side && inputArea == outputArea ? area->getSize().x - tmpl->getSize().x : 0;

	// m_client is pointed at the area just for add(), so the clone lands there, and is then
	// restored for other children.
	gui::Widget* client = m_client;
	m_client = area;
	add(clone, x, h * count);
	m_client = client;
	updateLayout();

	if(gui::Label* text = clone->cast<gui::Label>()) text->setCaption(label);
	// The name is what getConnectorName() later returns, so it is set even when the clone is no
	// label.
	clone->setName(label);
	NodeEditor* editor = getEditor();
	const ConnectorType* entry = editor ? editor->getConnectorType(type) : nullptr;
	if(entry) {
		if(gui::Button* button = clone->cast<gui::Button>()) {
			button->setIcon(entry->icon);
			button->setIconColour(entry->colour, 1.f);
		}
	}
	// The area grows with the node through its anchors
	int grow = (count + 1) * h - area->getSize().y;
	if(grow > 0) setSize(m_rect.width, m_rect.height + grow);
	bindConnector(clone);

	Connector c;
	c.widget = clone;
	c.output = side ? 1 : 0;
	c.type = (uint8_t)(type & 0x7f);
	c.single = single ? 1 : 0;
	c.index = (uint8_t)count;
	list.push_back(c);
	return &list.back();
}

// A negative index empties the whole side. Through the editor each removal raises eventUnlinked; a
// node outside an editor unlists and frees its links here, without events. Returns how many went.
int Node::disconnect(int side, int index) {
	NodeEditor* editor = getEditor();
	std::vector<Link*> found = LinkFilter(this, side, index).collect();
	for(Link* l : found) {
		if(editor) editor->deleteLink(l);
		else {
			unlist(l->out->links, l);
			unlist(l->in->links, l);
			delete l;
		}
	}
	return (int)found.size();
}

int Node::countLinks(int side, int pin) const {
	return (int)LinkFilter(const_cast<Node*>(this), side, pin).collect().size();
}

// Breadth-first search along links in both directions, limited to types whose bit is in the mask.
// The list is both queue and visited set, and depths in it never fall, so the first match is the
// shortest. In a chain A to B to C, A and C are 2 apart. A result of 0 means the same node or no
// path within maxDepth.
int Node::getLinkDistance(const Node* other, unsigned typeMask, int maxDepth) const {
	if(other == this) return 0;
	std::vector<std::pair<const Node*, int>> list(1, std::make_pair(this, 0));
	auto push = [&list](const Node* n, int depth) {
		for(const auto& e : list) if(e.first == n) return;
		list.push_back(std::make_pair(n, depth));
	};
	for(size_t i = 0; i < list.size(); ++i) {
		// Node and depth are copied out, because push() may reallocate the list.
		const Node* node = list[i].first;
		int depth = list[i].second;
		if(depth > maxDepth) break;
		if(node == other) return depth;
		for(const Link* l : node->links) if(l->in == node && ((typeMask >> l->type) & 1)) push(l->out, depth + 1);
		for(const Link* l : node->links) if(l->out == node && ((typeMask >> l->type) & 1)) push(l->in, depth + 1);
	}
	return 0;
}

// Pressing a single connector that is already linked picks the link up: it is deleted here and the
// drag goes on from its far end. Any other press starts a new drag from this connector.
void Node::onConnectorPressed(gui::Widget* widget, const Point&, int) {
	Connector* c = findConnector(widget);
	NodeEditor* editor = getEditor();
	if(!c || !editor) return;
	if(c->single) {
		std::vector<Link*> found = LinkFilter(this, c->output, c->index).collect();
		if(!found.empty()) {
			Link* l = found.back();
			// Found before deleteLink(), which frees the link it is read from.
			Connector* far = c->output ? l->in->getConnector(0, l->inIndex) : l->out->getConnector(1, l->outIndex);
			editor->deleteLink(l);
			editor->dragConnector = far;
			if(far && far->widget && m_root) {
				// onConnectorReleased() takes the widget it is called for as the source, so the
				// far connector has to be the one that gets the mouse from now on.
				far->widget->setHover();
				far->widget->setFocus();
			}
			if(editor->eventChanged) editor->eventChanged(editor);
			return;
		}
	}
	editor->setConnectorAlpha(c);
	editor->dragConnector = c;
}

Connector* Node::connectorAt(gui::Widget* widget, const Point& p) {
	NodeEditor* editor = getEditor();
	if(!editor) return nullptr;
	Point q = p;
	// The point is local to the pressed widget; adding positions up to the editor turns it into
	// editor coordinates for the hit test.
	for(gui::Widget* w = widget; w && w != editor; w = w->getParent(true)) q += w->getPosition();
	gui::Widget* hit = editor->getWidgetAt(q, gui::Widget::staticType(), false, false, true);
	Node* node = getNode(hit);
	// Refusing the own node keeps a drag from linking a node to itself.
	if(!node || node == this) return nullptr;
	return node->findConnector(hit);
}

// The drag state is cleared first, so it ends even when the release hits nothing. canConnect()
// then rejects a missing target or source.
void Node::onConnectorReleased(gui::Widget* widget, const Point& p, int) {
	NodeEditor* editor = getEditor();
	if(!editor) return;
	editor->setConnectorAlpha(nullptr);
	editor->dragConnector = nullptr;
	Connector* target = connectorAt(widget, p);
	Connector* source = findConnector(widget);
	if(!editor->canConnect(target, source)) return;
	Connector* out = source->output ? source : target;
	Connector* in = source->output ? target : source;
	Node* outNode = getNode(out->widget);
	Node* inNode = getNode(in->widget);
	int outIndex = out->index, inIndex = in->index, type = out->type;
	if(!editor->link(outNode, outIndex, inNode, inIndex)) return;
	// The event gets a temporary Link describing the connection, not the object held in the nodes'
	// lists, so its address must not be kept.
	if(editor->eventLinked) editor->eventLinked(Link{ outNode, inNode, (uint8_t)outIndex, (uint8_t)inIndex, (uint8_t)type });
	if(editor->eventChanged) editor->eventChanged(editor);
}

// Nothing to do: draw() reads the mouse position itself for the dragged curve.
void Node::onConnectorMoved(gui::Widget*, const Point&, int) {}

void Node::onMouseButton(const Point& local, int pressed, int released) {
	if(pressed == 1) dragAnchor = local;
	// An x of 0 marks that no drag is under way; onMouseMove() tests for it.
	if(released) dragAnchor.x = 0;
	NodeEditor* editor = getEditor();
	bool shift = m_root && (m_root->getKeyModifiers() & 2);
	// Pressing a node that is already selected leaves the others selected, so a group can be
	// dragged by any member. Shift adds to the selection.
	if(editor && !isSelected() && !shift) {
		for(Widget* child : *editor) if(child != this) child->setSelected(false);
	}
	setSelected(true);
	Button::onMouseButton(local, pressed, released);
}

void Node::onMouseMove(const Point& previous, const Point& current, int buttons) {
	NodeEditor* editor = getEditor();
	if(buttons == 1 && dragAnchor.x != 0 && editor) {
		// Coordinates are local to this node, which moves along, so the anchor stays fixed. With
		// the anchor at x = 10 and the mouse at 13, the selection shifts by 3 and the mouse is at
		// 10 again.
		Point delta = current - dragAnchor;
		for(Widget* child : *editor) {
			if(child->isSelected()) child->setPosition(child->getPosition() + delta);
		}
	}
	Widget::onMouseMove(previous, current, buttons);
}

// The node's own handling comes first, since nothing of it may be touched once the editor has had
// the key.
void Node::onKey(int key, uint16_t character, int modifiers) {
	Button::onKey(key, character, modifiers);
	// The editor may delete this node
	if(NodeEditor* editor = getEditor()) editor->onKey(key, character, modifiers);
}

// Centres the node under the pointer and sets the anchor to its middle, so onMouseMove() continues
// the drag without a press on the node.
void Node::startDrag() {
	dragAnchor = Point(m_rect.width / 2, m_rect.height / 2);
	NodeEditor* editor = getEditor();
	// The pointer in the graph's own units: a scaled view shows them smaller
	if(m_root && editor) setPosition(editor->getTransform().inverseTransformPoint(m_root->getMousePosition()) - dragAnchor);
	if(m_root) setHover();
}

/// Child indices from the node down to a descendant; empty when it is not one
static std::vector<int> pathOf(const gui::Widget* node, const gui::Widget* widget) {
	std::vector<int> path;
	for(const gui::Widget* w = widget; w && w != node; w = w->getParent(true)) {
		const gui::Widget* parent = w->getParent(true);
		if(!parent) return std::vector<int>();
		const std::vector<gui::Widget*>& children = parent->getChildren();
		auto i = std::find(children.begin(), children.end(), w);
		if(i == children.end()) return std::vector<int>();
		// The walk goes upwards, so each index is put in front: child 2 of the node's child 0
		// gives {0, 2}.
		path.insert(path.begin(), (int)(i - children.begin()));
	}
	return path;
}

// Copies the connector tables but no links, so a clone starts unconnected. The copied entries
// still point at the source's widgets and are redirected below.
void Node::copyData(const gui::Widget* source) {
	Button::copyData(source);
	const Node* node = source->cast<Node>();
	if(!node) return;
	inputTemplate = node->inputTemplate;
	outputTemplate = node->outputTemplate;
	deletable = node->deletable;
	inputs = node->inputs;
	outputs = node->outputs;
	// The clone's connector widgets sit at the same places in its own tree
	for(std::vector<Connector>* list : { &inputs, &outputs }) {
		for(Connector& c : *list) {
			std::vector<int> path = pathOf(node, c.widget);
			// An empty path means the widget was not found under the source; the connector then
			// keeps a null widget, which the drawing and hit code checks for.
			gui::Widget* w = path.empty() ? nullptr : this;
			for(int i : path) {
				const std::vector<gui::Widget*>& children = w->getChildren();
				w = i < (int)children.size() ? children[i] : nullptr;
				if(!w) break;
			}
			c.widget = w;
			// Events have to be bound anew so that they call this node rather than the source.
			if(w) bindConnector(w);
		}
	}
}

}
