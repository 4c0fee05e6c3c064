/*
 * Exercises the node graph editor through the toolkit's mouse and key input as well as through
 * direct calls, and checks the resulting links, events and positions. Each test starts from the
 * fixture's empty 640 x 400 editor with its four event counters at zero, builds nodes from a small
 * template and then drives them. The editor lies at the root's origin, so until something is
 * scaled, root, mouse and link curve coordinates agree. Connector sides are numbers throughout: 0
 * for inputs, 1 for outputs. The last test instead loads the real compositor templates, draws into
 * a frame buffer and reads pixels back.
 */
#include "editor/nodeeditor.h"
#include "base/gui/toolkitfixture.h"
#include <base/gui/scalebox.h>
#include <gtest/gtest.h>

using nodegraph::Connector;
using nodegraph::Link;
using nodegraph::LinkCurve;
using nodegraph::Node;
using nodegraph::NodeEditor;

namespace {

// Connectors 60 x 16; a node has a 20 pixel title, inputs on the left half, outputs on the right
const char* TEMPLATES =
	"<gui>"
	"<template name=\"pin\" class=\"Button\" skin=\"button\" rect=\"0 0 60 16\"/>"
	"<template name=\"node\" class=\"Node\" skin=\"window\" rect=\"0 0 140 24\">"
	"  <property input=\"pin\" output=\"pin\"/>"
	"  <widget class=\"Label\" name=\"_text\" skin=\"none\" rect=\"0 0 140 20\" anchor=\"lr\"/>"
	"  <widget name=\"_in\" skin=\"none\" rect=\"0 20 70 4\" anchor=\"ltb\"/>"
	"  <widget name=\"_out\" skin=\"none\" rect=\"70 20 70 4\" anchor=\"rtb\"/>"
	"</template>"
	"</gui>";

// The counters are plain members fed by the bound events, so a test that looks at a second action
// either expects running totals or sets them back to 0 first.
class NodeGraphTest : public ToolkitTest {
	protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		// The templates name the class Node, so its registration comes before they are built.
		nodegraph::registerWidgets();
		root->resize(640, 400);
		build(TEMPLATES);
		editor = new NodeEditor(Rect(0, 0, 640, 400), root->getSkin("none"));
		root->getRootWidget()->add(editor);
		editor->eventChanged.bind([this](NodeEditor*) { ++changed; });
		editor->eventLinked.bind([this](const Link&) { ++linked; });
		editor->eventUnlinked.bind([this](const Link&) { ++unlinked; });
		editor->eventNodeRemoved.bind([this](Node*) { ++removed; });
	}
	/// A node from the template with the given connector types
	Node* node(int x, int y, std::vector<int> in, std::vector<int> out, const char* title = "node") {
		Node* n = root->createWidget<Node>("node");
		EXPECT_TRUE(n);
		// The node joins the editor before it gets connectors; each connector is named by side and
		// position, so the second input is "in1". Tests rely on these names.
		editor->add(n, x, y);
		n->setCaption(title);
		for(size_t i = 0; i < in.size(); ++i) n->addInput(("in" + std::to_string(i)).c_str(), in[i], false);
		for(size_t i = 0; i < out.size(); ++i) n->addOutput(("out" + std::to_string(i)).c_str(), out[i], false);
		return n;
	}
	/// Centre of a connector in root coordinates
	Point pin(Node* n, int side, int index) {
		// Read from the live widget, so the point holds only until the node moves or the graph
		// pans. For a node at (40, 40), output 0 has its centre at (40 + 70 + 30, 40 + 20 + 8) =
		// (140, 68).
		Rect r = n->getConnectorWidget(side, index)->getAbsoluteRect();
		return Point(r.x + r.width / 2, r.y + r.height / 2);
	}
	void dragPin(Point from, Point to) { drag(from, to); }

	NodeEditor* editor = nullptr;
	int changed = 0, linked = 0, unlinked = 0, removed = 0;
};

TEST_F(NodeGraphTest, ConnectorsLandInTheirAreasAndTheNodeGrows) {
	Node* a = node(100, 50, { 0, 0, 0 }, { 0 });
	// The taller column sets the height: three inputs of 16 under the 20 pixel title give 68,
	// while the single output needs only 36. The width stays that of the template.
	EXPECT_EQ(a->getSize(), Point(140, 20 + 3 * 16));
	gui::Widget* in2 = a->getConnectorWidget(0, 2);
	EXPECT_EQ(in2->getParent(true)->getName(), std::string("_in"));
	// The position is relative to the input area, below the title: index 2 starts at 2 * 16 = 32.
	EXPECT_EQ(in2->getPosition(), Point(0, 32));
	EXPECT_EQ(a->getConnectorWidget(1, 0)->getParent(true)->getName(), std::string("_out"));
	EXPECT_STREQ(a->getConnectorName(0, 1), "in1");
	EXPECT_STREQ(gui::Widget::cast<gui::Button>(in2)->getCaption(), "in2");
	EXPECT_STREQ(a->getCaption(), "node");
	EXPECT_EQ(a->findConnector(in2), a->getConnector(0, 2));
	// A widget that is no connector, here the node itself, gives null rather than a nearby
	// connector.
	EXPECT_EQ(a->findConnector(a), nullptr);
	EXPECT_EQ(nodegraph::getNode(in2), a);

	// Without templates nothing is added
	Node* bare = new Node(Rect(0, 0, 50, 50), nullptr);
	editor->add(bare);
	EXPECT_EQ(capture([&] { EXPECT_EQ(bare->addInput("x"), nullptr); }), "Error: Graph connector templates not set\n");
	EXPECT_EQ(bare->getConnectorCount(0), 0);
}

TEST_F(NodeGraphTest, TypeMasksDecideWhichOutputsFeedWhichInputs) {
	// The last argument is a bit mask of the input types that an output of this type may feed: 6
	// has bits 1 and 2 set, 3 has bits 0 and 1.
	editor->setConnectorType(1, 0, 0xff0000, 6);
	editor->setConnectorType(2, 0, 0x00ff00, 3);
	// An output always feeds its own type, whatever its mask: 2 -> 2 passes although bit 2 is not
	// in mask 3. Types never set up, 0 and 5 here, feed only themselves. The relation has a
	// direction: 2 -> 0 passes, 0 -> 2 does not.
	struct Case { int out, in; bool ok; } cases[] = {
		{ 1, 1, true }, { 1, 2, true }, { 1, 0, false },
		{ 2, 0, true }, { 2, 1, true }, { 2, 2, true }, { 2, 3, false },
		{ 0, 0, true }, { 0, 1, false }, { 0, 2, false }, { 5, 5, true }, { 5, 4, false },
	};
	for(const Case& c : cases) EXPECT_EQ(editor->canConnectTypes(c.out, c.in), c.ok) << c.out << " -> " << c.in;
	// A type without settings is opaque white, and a colour given without alpha is stored opaque:
	// 0xff0000 becomes 0xffff0000.
	EXPECT_EQ(editor->getConnectorType(0)->colour, 0xffffffffu);
	EXPECT_EQ(editor->getConnectorType(1)->colour, 0xffff0000u);
	editor->setConnectorType(3, 0, 0, 0);
	EXPECT_FALSE(editor->canConnectTypes(3, 0));	// a mask of 0 is the type itself
}

TEST_F(NodeGraphTest, LinkChecksIndicesTypesAndDuplicates) {
	Node* a = node(0, 0, {}, { 0, 1 });
	Node* b = node(300, 0, { 0, 0 }, {});
	EXPECT_FALSE(editor->link(a, 2, b, 0));	// output index out of range
	EXPECT_FALSE(editor->link(a, 0, b, 2));
	EXPECT_FALSE(editor->link(a, 1, b, 0));	// type 1 cannot feed type 0
	EXPECT_TRUE(a->getLinks().empty());
	EXPECT_TRUE(editor->link(a, 0, b, 0));
	// Repeating a link succeeds without adding a second one, so true means "linked now", not
	// "newly made".
	EXPECT_TRUE(editor->link(a, 0, b, 0));
	// An index of -1 counts the links of all connectors on that side.
	EXPECT_EQ(a->countLinks(1, -1), 1);
	EXPECT_EQ(b->countLinks(0, 0), 1);

	// A single input keeps only the newest link
	b->getConnector(0, 1)->single = 1;
	Node* c = node(0, 200, {}, { 0 });
	EXPECT_TRUE(editor->link(a, 0, b, 1));
	EXPECT_TRUE(editor->link(c, 0, b, 1));
	// The link from c pushed out the one from a, which accounts for the single unlinked event.
	// Input 0 is not single and keeps its own link, hence 2 on the whole side.
	EXPECT_EQ(b->countLinks(0, 1), 1);
	EXPECT_EQ(b->countLinks(0, -1), 2);
	EXPECT_EQ(unlinked, 1);
	EXPECT_EQ(changed + linked, 0);	// the owner's own calls fire nothing else

	editor->unlink(a, 0, b, 0);
	EXPECT_EQ(a->countLinks(1, -1), 0);
	EXPECT_EQ(unlinked, 2);
}

TEST_F(NodeGraphTest, DraggingFromConnectorToConnectorLinks) {
	Node* a = node(40, 40, {}, { 0 });
	Node* b = node(400, 40, { 0, 0 }, { 0 });
	// Button input fires both linked and changed, unlike the editor's link() call, which fires
	// neither.
	drag(pin(a, 1, 0), pin(b, 0, 1));
	ASSERT_EQ(a->countLinks(1, 0), 1);
	EXPECT_EQ(a->getLinks()[0]->in, b);
	EXPECT_EQ(a->getLinks()[0]->inIndex, 1);
	EXPECT_EQ(linked, 1);
	EXPECT_EQ(changed, 1);
	EXPECT_EQ(editor->getDragConnector(), nullptr);

	// Again onto the same input: one link, the events again
	drag(pin(a, 1, 0), pin(b, 0, 1));
	EXPECT_EQ(a->countLinks(1, -1), 1);
	EXPECT_EQ(linked, 2);
	EXPECT_EQ(changed, 2);

	// From an input back to an output works the other way round
	drag(pin(b, 0, 0), pin(a, 1, 0));
	EXPECT_EQ(a->countLinks(1, -1), 2);

	// Onto the same node, the same side, empty space or the node's title: nothing
	linked = changed = 0;
	Node* c = node(40, 200, {}, { 0 });
	drag(pin(b, 1, 0), pin(b, 0, 0));
	drag(pin(a, 1, 0), pin(c, 1, 0));
	drag(pin(a, 1, 0), Point(300, 300));
	// (470, 45) is inside b but in its 20 pixel title, above the connectors, so being over a node
	// is not enough to link.
	drag(pin(a, 1, 0), Point(470, 45));
	EXPECT_EQ(linked + changed, 0);
	EXPECT_EQ(b->countLinks(1, -1), 0);
	EXPECT_EQ(c->countLinks(1, -1), 0);
}

TEST_F(NodeGraphTest, ConnectorsThatCannotTakeTheDraggedLinkFadeWithTheirParts) {
	// A connector drawn by parts: a socket beside its name
	build("<gui><template name=\"row\" class=\"Button\" skin=\"none\" rect=\"0 0 60 16\">"
		"<widget name=\"_socket\" skin=\"button\" rect=\"0 0 16 16\"/>"
		"<widget class=\"Label\" name=\"_text\" skin=\"none\" rect=\"18 0 42 16\"/></template></gui>");
	auto rows = [this](int x, int y) {
		// The node starts without connectors, because the templates must be swapped before
		// addInput and addOutput create the widgets from them.
		Node* n = node(x, y, {}, {});
		n->setTemplates(root->getTemplate("row"), root->getTemplate("row"));
		n->addInput("in");
		n->addOutput("out");
		return n;
	};
	Node* a = rows(40, 40);
	Node* b = rows(400, 40);
	// Colours are ARGB with alpha in the top byte. The faded value 102 is 0.4 * 255.
	auto alpha = [](const gui::Widget* w) { return w->getColour() >> 24; };
	// The first move brings the pointer over the connector with no button down; the second, at the
	// same place, presses it and starts the drag.
	move(pin(a, 1, 0).x, pin(a, 1, 0).y);
	move(pin(a, 1, 0).x, pin(a, 1, 0).y, 1);
	ASSERT_EQ(editor->getDragConnector(), a->getConnector(1, 0));
	// Outputs cannot take a link from an output: they and their sockets and names fade
	for(Node* n : { a, b }) {
		gui::Widget* out = n->getConnectorWidget(1, 0);
		EXPECT_EQ(alpha(out), 102u);
		for(const char* part : { "_socket", "_text" }) EXPECT_EQ(alpha(out->findTemplateWidget(part)), 102u) << part;
		// Inputs stay opaque on both nodes, even on a, where the drag began and where a drop would
		// not link.
		EXPECT_EQ(alpha(n->getConnectorWidget(0, 0)->findTemplateWidget("_socket")), 255u);
	}
	move(pin(b, 0, 0).x, pin(b, 0, 0).y, 1);
	release(pin(b, 0, 0).x, pin(b, 0, 0).y);
	EXPECT_EQ(a->countLinks(1, 0), 1);
	// Ending the drag restores the parts too, not just the connector widget.
	EXPECT_EQ(alpha(b->getConnectorWidget(1, 0)->findTemplateWidget("_socket")), 255u);
}

TEST_F(NodeGraphTest, PressingASingleConnectorPicksUpItsLastLink) {
	Node* a = node(40, 40, {}, { 0 });
	Node* c = node(40, 200, {}, { 0 });
	Node* b = node(400, 40, { 0 }, {});
	editor->link(a, 0, b, 0);
	editor->link(c, 0, b, 0);
	// Set only after both links exist. Were it single from the start, the second link would
	// replace the first and there would be no older link left to check.
	b->getConnector(0, 0)->single = 1;

	move(pin(b, 0, 0).x, pin(b, 0, 0).y);
	move(pin(b, 0, 0).x, pin(b, 0, 0).y, 1);
	// The press alone detaches the newest link, c's, and fires unlinked and changed. The drag then
	// goes on from the far end, c's output, so the link can be dropped on another input.
	EXPECT_EQ(b->countLinks(0, -1), 1);
	EXPECT_EQ(b->getLinks()[0]->out, a);
	EXPECT_EQ(editor->getDragConnector(), c->getConnector(1, 0));
	EXPECT_EQ(changed, 1);
	EXPECT_EQ(unlinked, 1);
	// Released over nothing: the link is gone for good
	release(300, 350);
	EXPECT_EQ(c->countLinks(1, -1), 0);
	EXPECT_EQ(editor->getDragConnector(), nullptr);
	EXPECT_EQ(linked, 0);
}

TEST_F(NodeGraphTest, DeleteRemovesSelectedNodesButNotLockedOnes) {
	Node* a = node(40, 40, {}, { 0 });
	Node* b = node(300, 40, { 0 }, { 0 });
	Node* c = node(500, 40, { 0 }, {});
	Node* d = node(40, 250, {}, {});
	editor->link(a, 0, b, 0);
	editor->link(b, 0, c, 0);
	b->setLocked(true);
	click(300, 350);	// the background takes the focus
	// Selected after the click, as pressing the background deselects.
	a->setSelected(true);
	b->setSelected(true);
	c->setSelected(true);
	std::vector<int> linksLeft;
	// This takes the place of the fixture's handler, so it must count by itself; were both called,
	// removed would reach 4. It also records how many links a node still has when its removal is
	// announced: none, so they are dropped before the event.
	editor->eventNodeRemoved.bind([&](Node* n) { ++removed; linksLeft.push_back((int)n->getLinks().size()); });
	root->keyEvent(77, 0);
	EXPECT_EQ(removed, 2);
	EXPECT_EQ(linksLeft, std::vector<int>({ 0, 0 }));
	// One changed event covers the whole deletion, while each lost link is reported: a to b and b
	// to c. The locked b survives but loses both.
	EXPECT_EQ(changed, 1);
	EXPECT_EQ(unlinked, 2);
	ASSERT_EQ(editor->getWidgetCount(), 2);
	EXPECT_EQ(editor->getWidget(0u), b);
	EXPECT_EQ(editor->getWidget(1u), d);
	EXPECT_TRUE(b->getLinks().empty());

	// Delete reaches the editor from a focused node too
	b->setLocked(false);
	// The click lands in b's title, which selects and focuses it. Only d is left afterwards.
	click(310, 45);
	root->keyEvent(77, 0);
	EXPECT_EQ(editor->getWidgetCount(), 1);
}

TEST_F(NodeGraphTest, LinkDistanceFollowsLinksBothWaysWithinDepthAndMask) {
	editor->setConnectorType(1, 0, 0xffffff, 2);
	Node* a = node(0, 0, {}, { 0, 1 });
	Node* b = node(200, 0, { 0, 1 }, { 0 });
	Node* c = node(400, 0, { 0 }, {});
	editor->link(a, 0, b, 0);
	editor->link(b, 0, c, 0);
	// 0 stands both for the node itself and for "not reached", so callers that need the difference
	// must compare the nodes first.
	EXPECT_EQ(a->getLinkDistance(a, ~0u, 999), 0);
	EXPECT_EQ(a->getLinkDistance(c, ~0u, 999), 2);
	EXPECT_EQ(c->getLinkDistance(a, ~0u, 999), 2);
	// The last argument limits the number of steps: c is two links away, so a limit of 1 does not
	// reach it.
	EXPECT_EQ(a->getLinkDistance(c, ~0u, 1), 0);
	EXPECT_EQ(a->getLinkDistance(c, 2u, 999), 0);	// type 0 links masked out
	Node* d = node(0, 200, { 1 }, {});
	editor->link(a, 1, d, 0);
	// The path c, b, a, d runs against two links and along a third of type 1. The mask has one bit
	// per type, so 3 lets both types through and 1 stops at a.
	EXPECT_EQ(c->getLinkDistance(d, 3u, 999), 3);
	EXPECT_EQ(c->getLinkDistance(d, 1u, 999), 0);
}

TEST_F(NodeGraphTest, LinksAreHitNearTheirCurveAndRightClickRemovesThem) {
	Node* a = node(40, 40, {}, { 0 });
	Node* b = node(400, 200, { 0 }, {});
	editor->link(a, 0, b, 0);
	Link* l = a->getLinks()[0];
	LinkCurve curve = editor->getLinkCurve(l);
	// The curve leaves from the right edge of the output and arrives at the left edge of the
	// input, both at half the connector's height: (170, 68) to (400, 228).
	EXPECT_EQ(curve.p0, Point(40 + 70 + 60, 40 + 20 + 8));
	EXPECT_EQ(curve.p3, Point(400, 200 + 20 + 8));
	Point mid = nodegraph::bezierPoint(curve, 0.5f);
	EXPECT_TRUE(editor->hitLink(l, mid, 10));
	// The curve runs down to the right here at about 45 degrees, so (4, 4) slides along it, while
	// 30 straight down ends up roughly 20 pixels away, beyond the 10 allowed.
	EXPECT_TRUE(editor->hitLink(l, mid + Point(4, 4), 10));
	EXPECT_FALSE(editor->hitLink(l, mid + Point(0, 30), 10));
	EXPECT_FALSE(editor->hitLink(l, Point(10, 380), 10));

	move(300, 380);
	EXPECT_EQ(editor->getHoverLink(), nullptr);
	// Hovering is worked out on mouse movement, so the pointer has to move onto the curve before
	// the press.
	move(mid.x, mid.y + 2);
	EXPECT_EQ(editor->getHoverLink(), l);
	// Right press off the link does nothing; on it removes it
	root->mouseEvent(mid + Point(0, 2), 4, 0);
	root->mouseEvent(mid + Point(0, 2), 0, 0);
	EXPECT_EQ(a->countLinks(1, -1), 0);
	EXPECT_EQ(unlinked, 1);
	// The hover link has to be cleared together with the link, or the next press at the same place
	// would act on one that has left the graph.
	EXPECT_EQ(editor->getHoverLink(), nullptr);
	root->mouseEvent(mid + Point(0, 2), 4, 0);
	root->mouseEvent(mid + Point(0, 2), 0, 0);
	EXPECT_EQ(unlinked, 1);
}

TEST_F(NodeGraphTest, ControlPointsShrinkForBackwardLinksCloseInHeight) {
	struct Case { Point p0, p3, p1, p2; } cases[] = {
		{ Point(0, 0), Point(300, 0), Point(60, 0), Point(240, 0) },		// forward: 60 pixel tangents
		{ Point(0, 0), Point(30, 20), Point(20, 0), Point(10, 20) },		// close: as long as the height
		{ Point(0, 0), Point(-100, 10), Point(10, 0), Point(-110, 10) },	// backward, close in height
		{ Point(0, 0), Point(-100, 90), Point(60, 0), Point(-160, 90) },	// backward, far in height
	};
	for(const Case& c : cases) {
		LinkCurve curve;
		curve.p0 = c.p0;
		curve.p3 = c.p3;
		// Both tangents are horizontal and equally long: p1 lies t to the right of p0, p2 lies t
		// to the left of p3. In the second case the height of 20 gives t = 20, so p2.x = 30 - 20 =
		// 10; in the last, a height of 90 is capped at 60.
		curve.fitControlPoints();
		EXPECT_EQ(curve.p1, c.p1);
		EXPECT_EQ(curve.p2, c.p2);
		EXPECT_EQ(nodegraph::bezierPoint(curve, 0), c.p0);
		EXPECT_EQ(nodegraph::bezierPoint(curve, 1), c.p3);
	}
}

TEST_F(NodeGraphTest, DraggingMovesTheSelectionAndTheBackgroundPans) {
	Node* a = node(40, 40, {}, { 0 });
	Node* b = node(300, 40, { 0 }, {});
	Node* c = node(300, 250, {}, {});
	// Grabbed by the title, a moves by the pointer's offset of (30, 20), from (40, 40) to (70,
	// 60), and is selected by the press.
	drag(Point(50, 45), Point(80, 65));
	EXPECT_EQ(a->getPosition(), Point(70, 60));
	EXPECT_TRUE(a->isSelected());
	// Shift adds to the selection, which then moves as one
	root->setKeyModifiers(2);
	click(310, 45);
	root->setKeyModifiers(0);
	EXPECT_TRUE(a->isSelected() && b->isSelected());
	// Pressing a node that is already selected keeps the selection, so a and b both move by (10,
	// 10) and c stays.
	drag(Point(310, 45), Point(320, 55));
	EXPECT_EQ(a->getPosition(), Point(80, 70));
	EXPECT_EQ(b->getPosition(), Point(310, 50));
	EXPECT_EQ(c->getPosition(), Point(300, 250));
	// The background deselects all and pans the graph
	drag(Point(600, 380), Point(590, 370));
	EXPECT_FALSE(a->isSelected() || b->isSelected());
	EXPECT_EQ(c->getPosition(), Point(290, 240));
	EXPECT_EQ(a->getPosition(), Point(70, 60));
}

// A node taken up from elsewhere (a list dragged into the graph) stands centred under the pointer,
// also in a view scaled down to show a whole graph
TEST_F(NodeGraphTest, ANodeTakenUpStandsUnderThePointerAtAnyScale) {
	for(float scale : { 1.f, 0.75f, 0.5f }) {
		// The box is placed away from the origin, so a wrong offset shows up even at scale 1.
		gui::ScaleBox* box = new gui::ScaleBox(Rect(40, 30, 400, 300), root->getSkin("none"));
		root->getRootWidget()->add(box);
		NodeEditor* view = new NodeEditor(Rect(0, 0, 400, 300), root->getSkin("none"));
		box->add(view);
		view->setAnchor("tlrb");
		box->setScale(scale);
		Node* n = root->createWidget<Node>("node");
		ASSERT_TRUE(n);
		view->add(n, 10, 10);
		// startDrag() takes no position, so the pointer must be at its place beforehand. The node
		// was put at (10, 10) and has to jump there.
		move(200, 150);
		n->startDrag();
		const Rect r = n->getAbsoluteRect();
		// One pixel of tolerance is for rounding: at 0.75 the width of 140 becomes 105, which has
		// no whole half.
		EXPECT_NEAR(r.x + r.width / 2, 200, 1) << scale;
		EXPECT_NEAR(r.y + r.height / 2, 150, 1) << scale;
		delete box;
	}
}

TEST_F(NodeGraphTest, ClonedNodesKeepTheirConnectors) {
	Node* a = node(40, 40, { 0 }, { 0, 0 });
	Node* copy = gui::Widget::cast<Node>(a->clone());
	ASSERT_TRUE(copy);
	editor->add(copy, 300, 40);
	ASSERT_EQ(copy->getConnectorCount(1), 2);
	gui::Widget* w = copy->getConnectorWidget(1, 1);
	ASSERT_TRUE(w);
	// The copy must refer to its own widgets; if it kept the original's, findConnector and
	// dragging on the copy would fail.
	EXPECT_NE(w, a->getConnectorWidget(1, 1));
	EXPECT_EQ(copy->findConnector(w)->index, 1);
	EXPECT_TRUE(copy->getLinks().empty());
	// A real drag shows that the copied connector takes part in the editor's input handling as
	// well.
	drag(pin(a, 1, 0), pin(copy, 0, 0));
	EXPECT_EQ(copy->countLinks(0, 0), 1);
}

}

#include "editor/compositornode.h"
#include <base/framebuffer.h>

namespace {

TEST_F(NodeGraphTest, DrawsNodesOverTheirColouredLinks) {
	gui::Root::registerWidget<editor::CompositorNode>();
	// The captured output must match in full, so one extra warning while loading fails the test.
	EXPECT_EQ(capture([&] { root->load(SAIL_SOURCE_DIR "/data/editor/compositor.xml", nullptr, gui::Root::LOAD_TEMPLATES); }), "Loading gui " SAIL_SOURCE_DIR "/data/editor/compositor.xml\n");
	ASSERT_TRUE(root->getTemplate("graphnode"));
	root->resize(320, 200);
	editor->setSize(320, 200);
	// The link takes its colour from the connector type; strong red with little green is easy to
	// tell from the grey background.
	editor->setConnectorType(0, 0, 0xff2020, 1);
	Node* nodes[2];
	for(int i = 0; i < 2; ++i) {
		nodes[i] = root->createWidget<Node>("graphnode");
		ASSERT_TRUE(nodes[i]);
		editor->add(nodes[i], i ? 170 : 10, i ? 100 : 20);
		nodes[i]->setCaption(i ? "final" : "scene");
	}
	nodes[0]->addOutput("image");
	nodes[1]->addInput("image");
	nodes[1]->addOutput("screen");
	ASSERT_TRUE(editor->link(nodes[0], 0, nodes[1], 0));

	base::FrameBuffer target(320, 200, base::Texture::RGBA8, base::Texture::NONE);
	target.bind();
	glClearColor(0.1f, 0.1f, 0.1f, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	root->draw(Point(320, 200));
	EXPECT_EQ(saveFrame(320, 200, "nodegraph.png"), 0);

	// Somewhere near the middle of the link the red line shows
	Point mid = nodegraph::bezierPoint(editor->getLinkCurve(nodes[0]->getLinks()[0]), 0.5f);
	// Searches a 5 x 5 block around the computed middle, as the drawn line may fall a pixel or so
	// beside the rounded point.
	bool red = false;
	for(int dy = -2; dy <= 2 && !red; ++dy) {
		for(int dx = -2; dx <= 2 && !red; ++dx) {
			// Rows are read from the bottom up, so y is flipped against the height of 200. Red is
			// in the top byte, green in the next.
			unsigned p = readPixel(mid.x + dx, 199 - (mid.y + dy));
			red = (p >> 24 & 0xff) > 180 && (p >> 16 & 0xff) < 100;
		}
	}
	EXPECT_TRUE(red) << mid.x << "," << mid.y;
	// The node's body covers the background
	unsigned body = readPixel(10 + 75, 199 - (20 + 10));
	EXPECT_NE(body >> 8, 0x1a1a1au);
}

}
