#pragma once

#include <base/gui/widget.h>
#include <base/gui/button.h>
#include <base/delegate.h>
#include <cstdint>
#include <vector>

namespace nodegraph {

class Node;
class NodeEditor;

/// One link from an output connector of one node to an input connector of another.
/// Listed by both nodes; freed by NodeEditor::deleteLink.
struct Link {
	Node* out;
	Node* in;
	uint8_t outIndex;
	uint8_t inIndex;
	uint8_t type;
};

/// A connector of a node: its widget and what may join it
struct Connector {
	gui::Widget* widget;
	uint8_t output : 1;
	uint8_t type : 7;
	uint8_t single : 1;
	uint8_t index : 7;
};

/// Look and compatibility of one connector type; mask bit t lets an output feed inputs of type t
struct ConnectorType {
	int icon;
	unsigned colour;
	unsigned mask;
};

/// Four points of a link's cubic curve in node editor coordinates
struct LinkCurve {
	Point p0, p1, p2, p3;
	void fitControlPoints();
};

Point bezierPoint(const LinkCurve& curve, float t);

/// The links of one node that start (side 1) or end (side 0) at it, on one pin or any (-1)
struct LinkFilter {
	Node* node;
	int pin;
	int side;
	LinkFilter(Node* node, int side, int pin = -1) : node(node), pin(pin), side(side) {}
	bool matches(const Link* link) const;
	/// The matching links in list order
	std::vector<Link*> collect() const;
};

/// A graph view: holds Node children and the links between their connectors. Knows nothing of
/// what nodes mean; every user change is reported through the delegates.
class NodeEditor : public gui::Widget {
	WIDGET_TYPE(NodeEditor, gui::Widget)
	public:
	Delegate<void(Node*)> eventNodeRemoved;
	Delegate<void(NodeEditor*)> eventChanged;
	Delegate<void(const Link&)> eventLinked;
	Delegate<void(const Link&)> eventUnlinked;

	NodeEditor(const Rect& rect, gui::Skin* skin);
	~NodeEditor() override;

	void draw() override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;
	void onKey(int key, uint16_t character, int modifiers) override;

	ConnectorType& setConnectorType(int type, int icon, unsigned rgb, unsigned mask);
	const ConnectorType* getConnectorType(int type) const;
	bool canConnectTypes(int outType, int inType) const;
	bool canConnect(const Connector* a, const Connector* b) const;
	bool link(Node* out, int outIndex, Node* in, int inIndex);
	void unlink(Node* out, int outIndex, Node* in, int inIndex);
	void deleteLink(Link* link);
	void clearLinks(Node* node);

	/// The rectangle around every node, in the editor's coordinates; empty without nodes
	Rect getGraphBounds() const;
	/// Moves every child by the offset: the graph slides under the view
	void panGraph(const Point& offset);

	Connector* getDragConnector() const { return dragConnector; }
	Link* getHoverLink() const { return hoverLink; }

	Point getConnectorPosition(const Connector* connector) const;
	LinkCurve getLinkCurve(const Link* link) const;
	void drawCurve(const LinkCurve& curve, unsigned colour, float width, int count);
	bool hitLink(const Link* link, const Point& p, float distance) const;

	protected:
	friend class Node;
	/// Every connector widget of every node
	void setConnectorAlpha(const Connector* source);

	Connector* dragConnector;
	Link* hoverLink;
	std::vector<ConnectorType> connectorTypes;
};

/// A node of a NodeEditor: a button whose caption is the title, with input and output connectors
class Node : public gui::Button {
	WIDGET_TYPE(Node, gui::Button)
	public:
	Node(const Rect& rect, gui::Skin* skin);
	~Node() override;

	void initialise(gui::Root* root, const gui::PropertyMap& properties) override;
	void onMouseButton(const Point& local, int pressed, int released) override;
	void onMouseMove(const Point& previous, const Point& current, int buttons) override;
	void onKey(int key, uint16_t character, int modifiers) override;
	void copyData(const gui::Widget* source) override;

	void setTemplates(gui::Widget* input, gui::Widget* output) { inputTemplate = input; outputTemplate = output; }
	void setLocked(bool locked) { deletable = !locked; }
	bool isDeletable() const { return deletable; }
	Connector* addInput(const char* label, int type = 0, bool single = false) { return addConnector(label, 0, type, single); }
	Connector* addOutput(const char* label, int type = 0, bool single = false) { return addConnector(label, 1, type, single); }
	int disconnect(int side, int index);
	int countLinks(int side, int pin) const;
	int getLinkDistance(const Node* other, unsigned typeMask, int maxDepth) const;

	int getConnectorCount(int side) const { return (int)(side ? outputs : inputs).size(); }
	const char* getConnectorName(int side, int index) const;
	int getConnectorType(int side, int index) const;
	gui::Widget* getConnectorWidget(int side, int index) const;
	Connector* getConnector(int side, int index);
	Connector* findConnector(const gui::Widget* widget);
	NodeEditor* getEditor() const;
	const std::vector<Link*>& getLinks() const { return links; }
	void startDrag();

	void onConnectorPressed(gui::Widget* widget, const Point& p, int buttons);
	void onConnectorReleased(gui::Widget* widget, const Point& p, int buttons);
	void onConnectorMoved(gui::Widget* widget, const Point& p, int buttons);

	protected:
	friend class NodeEditor;
	Connector* addConnector(const char* label, int side, int type, bool single);
	void bindConnector(gui::Widget* widget);
	Connector* connectorAt(gui::Widget* widget, const Point& p);

	Point dragAnchor;
	std::vector<Connector> inputs;
	std::vector<Connector> outputs;
	std::vector<Link*> links;
	gui::Widget* inputTemplate;
	gui::Widget* outputTemplate;
	gui::Widget* inputArea;
	gui::Widget* outputArea;
	bool deletable;
};

/// The widget itself or its nearest ancestor that is a node
Node* getNode(gui::Widget* widget);

/// Makes "NodeEditor" and "Node" known to the widget factory
void registerWidgets();

}
