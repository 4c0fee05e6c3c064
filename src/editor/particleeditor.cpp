/*
 * Mirrors a live particle system as a graph of nodes and applies edits of the graph straight back
 * to that system. setSystem walks from the emitters through their renderers, affectors and events,
 * making one node per object. After that the graph's delegates drive everything: linkAdded and
 * linkRemoved attach or detach the objects behind two nodes, and onNodeRemoved disposes of an
 * object. Running instances hold pointers into the system, so structural changes go through
 * restartInstances before anything is freed. An object dragged in from a list belongs to no system
 * until a link attaches it, which is why the destructor looks for detached ones.
 */
#include "editor/particleeditor.h"
#include "editor/assetbrowser.h"
#include "editor/particleeditorcomponent.h"
#include "editor/particlenode.h"
#include "editor/particletypes.h"
#include "editor/gradientbox.h"
#include "editor/graphbox.h"
#include <base/print.h>
#include <base/gui/label.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/listbox.h>
#include <base/gui/popup.h>
#include <base/gui/scalebox.h>
#include <base/gui/skin.h>
#include <base/gui/font.h>
#include <base/gui/window.h>
#include <base/particle/affector.h>
#include <base/particle/definition.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/instance.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <cstdio>
#include <cstring>
#include <set>

using nodegraph::Link;
using nodegraph::LinkFilter;
using particle::Affector;
using particle::Emitter;
using particle::Event;
using particle::RenderData;

namespace editor {

namespace {
// Indexed by node kind, so the order must follow ParticleEditor::NodeType.
const char* const NODE_TYPE_NAMES[] = {"SystemNode", "EmitterNode", "AffectorNode", "RenderDataNode", "EventNode"};

/// Connector types: the system's output feeds emitters (0), an emitter's output feeds affectors and
/// events (1) and renderers (3), an event's output (2) feeds its target: an emitter, affector or
/// event. A renderer cannot be an event's target: the file format has no place for one.
enum ConnectorTypes { SYSTEM_OUT = 0, EMITTER_OUT = 1, EVENT_OUT = 2, RENDERER_IN = 3 };

// Gives null for a graph node that is not a ParticleNode; callers test for that before touching
// the object.
ParticleNode* nodeOf(nodegraph::Node* node) { return gui::Widget::cast<ParticleNode>(node); }

/// Deleted objects that instances this editor cannot reach may still hold: freed at exit
struct KeptObjects {
	// Filled by onNodeRemoved when there is no manager, since the instances then cannot be rebuilt
	// to let go of the object.
	std::vector<particle::Object*> objects;
	~KeptObjects() {
		for(particle::Object* o: objects) delete o;
	}
};
std::vector<particle::Object*>& keptObjects() {
	// A function static is built at the first call and destroyed at normal program exit, and its
	// destructor frees the objects.
	static KeptObjects kept;
	return kept.objects;
}

/// Inserts a row before the first of its kind whose text sorts after it
void insertSorted(gui::Listbox* list, const char* name, int kind) {
	// The end of the list is the default place, used when no row of this kind sorts later. With
	// rows A and C of one kind, B stops at index 1 and goes between them, while D is appended. A
	// kind added after another one therefore forms its own sorted group below it.
	unsigned at = list->getItemCount();
	for(unsigned i = 0; i < list->getItemCount(); ++i) {
		const gui::ListItem& row = list->getItem(i);
		if(row.findValue<ParticleEditor::NodeType>(ParticleEditor::SystemNode) == kind && strcmp(row.getText(0), name) > 0) {
			at = i;
			break;
		}
	}
	// The kind travels with the row as its value; onListDrag reads it back to know which registry
	// the name belongs to.
	list->insertItem(at, name, (ParticleEditor::NodeType)kind);
}

template<class T> void fillList(gui::Listbox* list, const particle::Registry<T>& registry, int kind) {
	if(!list) return;
	for(const auto& entry: registry) {
		// Entries without a factory are left out, so the list does not offer them for creation.
		if(entry.value->factory) insertSorted(list, entry.value->name, kind);
	}
}
}

ParticleEditor* ParticleEditor::s_windowsOwner = nullptr;

// Takes ownership of the replacement in every case: it ends up in the old widget's parent, or is
// deleted when the name is not found or the match has no parent. A caller must therefore use the
// returned pointer, which is null on failure, and not the one it passed in.
gui::Widget* replaceWidget(gui::Widget* parent, const char* name, gui::Widget* replacement) {
	gui::Widget* old = parent ? parent->findWidget(name) : nullptr;
	if(!old || !old->getParent()) {
		delete replacement;
		return nullptr;
	}
	replacement->setRect(old->getRect().x, old->getRect().y, old->getRect().width, old->getRect().height);
	replacement->setSkin(old->getSkin());
	replacement->setName(old->getName());
	replacement->setAnchor((uint8_t)old->getAnchor());
	// The parent is read before the old widget is detached, and all the looks are copied before it
	// is deleted, because nothing can be asked of it afterwards.
	gui::Widget* holder = old->getParent();
	old->removeFromParent();
	delete old;
	holder->add(replacement);
	return replacement;
}

void updateRendererInstances(particle::Manager* manager, RenderData* renderer) {
	if(!manager || !renderer) return;
	for(particle::Instance* instance: *manager) {
		// The first test matters when the renderer belongs to no system: without it, an instance
		// that has no system either would compare equal, null to null.
		if(instance->getSystem() && instance->getSystem() == renderer->getSystem()) instance->updateRenderer(renderer);
	}
}

// Widgets are looked up by name and each may be absent. Without a window or its "graph" widget no
// graph is made, and setSystem then does little more than remember the system.
ParticleEditor::ParticleEditor(ParticleEditorComponent* component, particle::System* system, gui::Widget* window, const char* name)
	: component(component), window(window), modified(false), manager(component ? component->getParticleManager() : nullptr),
	  system(nullptr), graph(nullptr), valueTypePopup(nullptr), gradientEditor(nullptr), graphEditor(nullptr),
	  root(window ? window->getRoot() : nullptr), recovering(false) {
	// Registration comes before fillLists, which reads the registries.
	particle::registerTypes();
	fillLists();

	if(gui::Widget* holder = window ? window->findWidget("graph") : nullptr) {
		graph = new nodegraph::NodeEditor(holder->getClientRect(), holder->getSkin());
		holder->add(graph);
		graph->setAnchor("tlrb");
		// The wheel is taken from the holder and not from the graph, because onZoom scales the
		// widget that sends the event and needs it to be a ScaleBox.
		holder->eventMouseWheel.bind(this, &ParticleEditor::onZoom);
		graph->eventLinked.bind(this, &ParticleEditor::linkAdded);
		graph->eventUnlinked.bind(this, &ParticleEditor::linkRemoved);
		graph->eventNodeRemoved.bind(this, &ParticleEditor::onNodeRemoved);
		// Bits 1 and 3 are set (mask 10), so an emitter's output fits the inputs of affectors and
		// events (type 1) and of renderers (type 3).
		graph->setConnectorType(EMITTER_OUT, 0, 0xffffff, 1u << EMITTER_OUT | 1u << RENDERER_IN);
		// Bits 0 and 1 are set (mask 3): type 0 is an emitter's input and type 1 that of an
		// affector or event. Bit 3 stays clear, which keeps renderers out.
		graph->setConnectorType(EVENT_OUT, 0, 0xffffff, 1u << SYSTEM_OUT | 1u << EMITTER_OUT);
	}
	for(const char* list: {"emitters", "affectors", "renderers"}) {
		if(gui::Widget* w = window ? window->findWidget(list) : nullptr) w->eventMouseMove.bind(this, &ParticleEditor::onListDrag);
	}

	valueTypePopup = new gui::Popup(Rect(0, 0, 80, 10), nullptr);
	// The order must match ValueType, since onValueTypeItem casts the pressed item's index to it:
	// the third item, index 2, becomes Mapped.
	const char* items[][2] = {{"value", "Value"}, {"random", "Random"}, {"map", "Mapped"}, {"graph", "Graph"}};
	Delegate<void(gui::Button*)> chosen;
	chosen.bind(this, &ParticleEditor::onValueTypeItem);
	for(auto& item: items) valueTypePopup->addItem(root, "button", item[0], item[1], chosen);

	if(root) {
		gradientEditor = root->getWidget<gui::Widget>("gradienteditor");
		graphEditor = root->getWidget<gui::Widget>("grapheditor");
	}
	if(gradientEditor) {
		replaceWidget(gradientEditor, "gradient", new GradientBox(Rect(0, 0, 10, 10), nullptr));
		// The swatch shows the key's colour itself: a tinted panel would darken it
		if(gui::Widget* old = gradientEditor->findWidget("swatch")) {
			// The shared window outlives a single editor, so an earlier one may have swapped the
			// swatch already; it is then left as it is.
			if(!old->cast<GradientBox>()) {
				// The tip is copied first because replaceWidget does not carry it over and deletes
				// the old widget.
				base::String tip = old->getTip();
				if(gui::Widget* swatch = replaceWidget(gradientEditor, "swatch", new GradientBox(Rect(0, 0, 10, 10), nullptr)))
					swatch->setTip(tip);
			}
		}
		gradientEditor->setVisible(false);
	}
	if(graphEditor) {
		replaceWidget(graphEditor, "graph", new GraphBox(Rect(0, 0, 10, 10), nullptr));
		graphEditor->setVisible(false);
	}
	selectNode(nullptr);
	if(gui::Window* w = gui::Widget::cast<gui::Window>(window)) w->eventClosed.bind(this, &ParticleEditor::onWindowClosed);
	bindSharedWindows();
	// Comes last, as building the nodes needs the root, the graph and the connector types set up
	// above.
	setSystem(system, name);
}

// The order matters: releaseDetached finds its objects through the graph's nodes, so it must run
// while the window that holds them still exists.
ParticleEditor::~ParticleEditor() {
	if(graphEditor) graphEditor->setVisible(false);
	if(gradientEditor) gradientEditor->setVisible(false);
	// Another editor may have taken the shared windows over since; its bindings must then stay.
	if(s_windowsOwner == this) unbindSharedWindows();
	releaseDetached();
	if(window) {
		// Nodes go with the window; the particle objects stay with the system
		window->removeFromParent();
		delete window;
	}
	if(component) component->forgetEditor(this);
	onValueTypeChosen.release();
	onValueEdited.release();
	// The pop-up's items call back into this editor
	delete valueTypePopup;
}

namespace {
void collectReachable(particle::Object* o, std::set<particle::Object*>& seen) {
	// A failed insert means the object was visited already. This ends the walk where events target
	// each other in a circle, and visits shared objects once.
	if(!o || !seen.insert(o).second) return;
	if(Emitter* e = dynamic_cast<Emitter*>(o)) {
		collectReachable(e->getRenderer(), seen);
		for(Affector* a: e->getAffectors()) collectReachable(a, seen);
		for(Event* ev: e->getEvents()) collectReachable(ev, seen);
	}
	else if(Event* ev = dynamic_cast<Event*>(o)) collectReachable(ev->target, seen);
}
}

void ParticleEditor::releaseDetached() {
	// Objects the system no longer reaches belong to nobody once their nodes go; with a manager the
	// instances can be rebuilt first, so none of them holds what is freed
	if(!graph || !system || !manager) return;
	std::set<particle::Object*> reachable;
	for(Emitter* e: system->getEmitters()) collectReachable(e, reachable);
	// A renderer in the system's own list counts as reachable even if no emitter draws with it.
	for(RenderData* r: system->getRenderers()) reachable.insert(r);
	std::vector<ParticleNode*> detached;
	for(gui::Widget* child: *graph) {
		ParticleNode* node = child->cast<ParticleNode>();
		// The system node is skipped because its object is the system itself, which is not in the
		// set and would otherwise be deleted here.
		if(node && node->getObject() && node->getNodeType() != SystemNode && !reachable.count(node->getObject()))
			detached.push_back(node);
	}
	if(detached.empty()) return;
	restartInstances();
	for(ParticleNode* node: detached) node->deleteObject();
}

void ParticleEditor::onWindowClosed(gui::Window*) {
	// Must stay the last statement: no member may be touched after it.
	delete this;
}

void ParticleEditor::fillLists() {
	if(!window) return;
	fillList(window->getWidget<gui::Listbox>("affectors"), particle::getAffectorRegistry(), AffectorNode);
	fillList(window->getWidget<gui::Listbox>("emitters"), particle::getEmitterRegistry(), EmitterNode);
	gui::Listbox* renderers = window->getWidget<gui::Listbox>("renderers");
	fillList(renderers, particle::getRendererRegistry(), RenderDataNode);
	fillList(renderers, particle::getEventRegistry(), EventNode);
}

void ParticleEditor::onValueTypeItem(gui::Button* item) {
	// Gives -1 for a button that is not a direct child of the pop-up, which the range test below
	// then ignores.
	int index = item && item->getParent() == valueTypePopup ? item->getIndex() : -1;
	valueTypePopup->hide();
	if(index >= 0 && index < 4 && onValueTypeChosen) onValueTypeChosen((ValueType)index);
}

void ParticleEditor::onZoom(gui::Widget* widget, int delta) {
	gui::ScaleBox* box = gui::Widget::cast<gui::ScaleBox>(widget);
	if(!box || !root || !graph) return;
	// The point under the mouse is taken in the box's coordinates before and after scaling, and
	// the nodes move by the difference so the graph stays put under the pointer. With the origin
	// at 0, going from scale 1 to 1.1 turns 110 into 100; the shift of -10 brings a node from 110
	// to 100, where the mouse now points.
	Point mouse = root->getMousePosition();
	float before[2], after[2];
	box->getTransform().inverseTransform(mouse, before[0], before[1]);
	box->setScale((1 + delta * 0.1f) * box->getScale());
	box->getTransform().inverseTransform(mouse, after[0], after[1]);
	Point shift((int)(after[0] - before[0]), (int)(after[1] - before[1]));
	for(gui::Widget* node: *graph) node->setPosition(node->getPosition() + shift);
}

// ---- Building the graph ---------------------------------------------------------------------------

void ParticleEditor::showFileName(const char* name) {
	gui::Window* w = gui::Widget::cast<gui::Window>(window);
	if(!w) return;
	if(!name || !*name) {
		w->setCaption("Particle Editor");
		return;
	}
	gui::Widget* caption = w->getTemplateWidget<gui::Widget>("_caption");
	w->setCaption(base::String::format("Particle Editor - %s", gui::Label::printable(caption ? caption : w, name).str()));
}

void ParticleEditor::setSystem(particle::System* s, const char* name) {
	showFileName(name);
	if(graph) {
		for(gui::Widget* child: *graph) {
			// Nodes let go of their objects before they are deleted, as the old system keeps
			// those. Both ends of a link also become emitters, a pair for which linkRemoved has no
			// branch, so a removal reported now detaches nothing.
			if(ParticleNode* node = child->cast<ParticleNode>()) node->setObject(EmitterNode, nullptr, nullptr);
		}
		graph->deleteChildren();
	}
	system = s;
	if(!system || !graph) return;
	// The system's node must be the graph's first child: removeUnreachableEmitters looks for it at
	// index 0.
	ParticleNode* systemNode = addNode(SystemNode, "System", system);
	if(!systemNode) return;
	systemNode->setPosition(20, 50);
	Point position(120, 50);
	for(Emitter* e: system->getEmitters()) {
		// Emitters flagged eventOnly get no link from the system node; they appear when
		// addObjectNode follows an event to its target.
		if(!e->eventOnly) addObjectNode(systemNode, e, EmitterNode, position);
	}
}

ParticleNode* ParticleEditor::findNode(const particle::Object* object) const {
	// A null object is refused, or it would match the first node that holds none.
	if(!graph || !object) return nullptr;
	for(gui::Widget* child: *graph) {
		ParticleNode* node = child->cast<ParticleNode>();
		if(node && node->getObject() == object) return node;
	}
	return nullptr;
}

// Lays the graph out depth first: children go 180 to the right, and each finished node moves the
// position 50 down. An emitter at (120, 50) with a renderer and one affector puts them at (300,
// 50) and (300, 100), and the next emitter lands at (120, 200).
void ParticleEditor::addObjectNode(ParticleNode* parent, particle::Object* object, int kind, Point& position) {
	// A shared object keeps a single node and just gains a link. As nodes are added before their
	// children are followed, this also ends the recursion when events lead back to each other.
	if(ParticleNode* existing = findNode(object)) {
		graph->link(parent, 0, existing, 0);
		return;
	}
	ParticleNode* node = addNode(kind, particleTypeName(object), object);
	if(!node) return;
	node->setPosition(position);
	graph->link(parent, 0, node, 0);
	position.x += 180;
	if(Emitter* e = dynamic_cast<Emitter*>(object)) {
		if(e->getRenderer()) addObjectNode(node, e->getRenderer(), RenderDataNode, position);
		for(Affector* a: e->getAffectors()) addObjectNode(node, a, AffectorNode, position);
		for(Event* ev: e->getEvents()) addObjectNode(node, ev, EventNode, position);
	}
	else if(Event* ev = dynamic_cast<Event*>(object)) {
		if(dynamic_cast<Affector*>(ev->target)) addObjectNode(node, ev->target, AffectorNode, position);
		else if(dynamic_cast<Event*>(ev->target)) addObjectNode(node, ev->target, EventNode, position);
		else if(dynamic_cast<Emitter*>(ev->target)) addObjectNode(node, ev->target, EmitterNode, position);
	}
	position.x -= 180;
	position.y += 50;
}

ParticleNode* ParticleEditor::addNode(int kind, const char* name, particle::Object* object) {
	if(!root || !graph) return nullptr;
	ParticleNode* node = root->createWidget<ParticleNode>("graphnode");
	if(!node) return nullptr;
	graph->add(node);
	node->setObject(kind, name, object);
	node->setCaption(base::String::format("  %s  ", name).str());
	gui::Widget* connector = root->getTemplate("connector");
	node->setTemplates(connector, connector);
	node->eventPressed.bind([this](gui::Button* b) { selectNode(b); });
	// One row per NodeType in its order: input type, output type and colour, with -1 for no
	// connector on that side.
	static const struct { int in, out; unsigned colour; } kinds[] = {
		{-1, SYSTEM_OUT, 0xc080ff}, {SYSTEM_OUT, EMITTER_OUT, 0x40ff40}, {EMITTER_OUT, -1, 0x40a0ff},
		{RENDERER_IN, -1, 0xff4040}, {EMITTER_OUT, EVENT_OUT, 0xffff00},
	};
	// An unknown kind gets an emitter's connectors and colour, which keeps the index inside the
	// table.
	if(kind < 0 || kind > EventNode) kind = EmitterNode;
	if(kinds[kind].in >= 0) node->addInput("", kinds[kind].in);
	if(kinds[kind].out >= 0) node->addOutput("", kinds[kind].out);
	node->setColour((int)kinds[kind].colour, 1.f);
	if(gui::Widget* text = node->findTemplateWidget("_text")) {
		text->setColour((int)kinds[kind].colour, 1.f);
		// The node is as wide as its title needs, beside its two connectors
		gui::Skin* skin = text->getSkin();
		if(skin && skin->font) {
			// Room is what the node needs beside its text. A node 100 wide with a text widget of
			// 60 has 40 of room, so a title measuring 90 widens it to 130; a short title never
			// narrows it.
			int room = node->getSize().x - text->getSize().x;
			int width = skin->font->getTextSize(base::String::format("  %s  ", name).str(), (int)skin->fontSize).x + room;
			if(width > node->getSize().x) node->setSize(width, node->getSize().y);
		}
	}
	node->updateLayout();
	return node;
}

void ParticleEditor::selectNode(gui::Widget* widget) {
	// Null, or a widget that is no particle node, clears the property panel.
	ParticleNode* node = gui::Widget::cast<ParticleNode>(widget);
	if(!node) {
		clearPanel();
		return;
	}
	base::print("-- Node selected: %s --\n", base::Name(node->getName()));
	particle::Object* o = node->getObject();
	// The node's kind decides the cast, so it must agree with the object's real class; the node's
	// name is the type name under which the registry finds the definition.
	switch(node->getNodeType()) {
	case EmitterNode:
		createPropertiesPanel(particle::getEmitterRegistry().get(node->getName()), static_cast<Emitter*>(o));
		break;
	case AffectorNode:
		createPropertiesPanel(particle::getAffectorRegistry().get(node->getName()), static_cast<Affector*>(o));
		break;
	case RenderDataNode:
		createPropertiesPanel(particle::getRendererRegistry().get(node->getName()), static_cast<RenderData*>(o));
		break;
	case EventNode:
		createPropertiesPanel(particle::getEventRegistry().get(node->getName()), static_cast<Event*>(o));
		break;
	default: break;
	}
	if(gradientEditor) gradientEditor->setVisible(false);
	if(graphEditor) graphEditor->setVisible(false);
}

// ---- Creating nodes -------------------------------------------------------------------------------

ParticleNode* ParticleEditor::createNode(int kind, const char* typeName) {
	particle::Object* object = nullptr;
	switch(kind) {
	case EmitterNode:
		if(auto* d = particle::getEmitterRegistry().get(typeName)) object = d->create();
		break;
	case AffectorNode:
		if(auto* d = particle::getAffectorRegistry().get(typeName)) object = d->create();
		break;
	case RenderDataNode:
		if(auto* d = particle::getRendererRegistry().get(typeName)) object = d->create();
		break;
	case EventNode:
		if(auto* d = particle::getEventRegistry().get(typeName)) object = d->create();
		break;
	default: break;
	}
	if(!object) {
		base::print("Failed to create %s node %s\n", base::Plain(kind >= 0 && kind <= EventNode ? NODE_TYPE_NAMES[kind] : ""), base::Name(typeName));
		return nullptr;
	}
	ParticleNode* node = addNode(kind, typeName, object);
	// Without a node nobody would hold the new object, so it is freed here.
	if(!node) delete object;
	return node;
}

void ParticleEditor::onListDrag(gui::Widget* widget, const Point& local, int buttons) {
	gui::Listbox* list = gui::Widget::cast<gui::Listbox>(widget);
	if(buttons != 1 || !graph || !list || !list->getSelectedItem()) return;
	// The drag begins in the list and its moves arrive in list coordinates; a node is made once
	// the pointer has reached the graph.
	Point p = list->getAbsolutePosition() + local;
	if(!graph->getAbsoluteRect().contains(p)) return;
	for(gui::Widget* child: *graph) child->setSelected(false);
	gui::ListItem* row = list->getSelectedItem();
	// A row that carries no kind reads as SystemNode, for which createNode makes nothing and
	// returns null.
	ParticleNode* node = createNode(row->findValue<NodeType>(SystemNode), row->getText(0));
	if(node) {
		node->setSelected(true);
		node->startDrag();
	}
	// With no row selected, the test at the top turns away further moves of the same drag, so one
	// drag makes one node.
	list->clearSelection();
}

// ---- Links ----------------------------------------------------------------------------------------

void ParticleEditor::restartInstances() {
	if(!manager) {
		printf("Particle Manager not set - existing particle systems will not update\n");
		return;
	}
	for(particle::Instance* instance: *manager) {
		if(instance->getSystem() == system) instance->rebuild();
	}
}

void ParticleEditor::addTargetEmitters(ParticleNode* eventNode) {
	bool added = false;
	for(Link* l: LinkFilter(eventNode, 1).collect()) {
		Emitter* e = emitterOf(l->in);
		// An emitter already in a system keeps its flag, so one that also hangs off the system
		// node does not become eventOnly.
		if(e && !e->getSystem()) {
			e->eventOnly = true;
			system->addEmitter(e);
			added = true;
		}
	}
	if(added) restartInstances();
}

void ParticleEditor::edited() {
	modified = true;
	if(component) component->editApplied(system);
}

void ParticleEditor::linkAdded(const Link& link) {
	ParticleNode* o = nodeOf(link.out);
	ParticleNode* i = nodeOf(link.in);
	if(!o || !i || !system) return;
	int from = o->getNodeType(), to = i->getNodeType();
	if(from == EmitterNode && to == AffectorNode) {
		Emitter* e = static_cast<Emitter*>(o->getObject());
		Affector* a = static_cast<Affector*>(i->getObject());
		// The same link made again must not attach the affector twice
		bool attached = false;
		// The whole list is scanned and the flag stays true once a match is found.
		for(Affector* x: e->getAffectors()) attached |= x == a;
		if(!attached) e->addAffector(a);
		edited();
	}
	else if(from == EmitterNode && to == RenderDataNode) {
		// An emitter draws with one renderer, so a new link pushes out the earlier one. Collect
		// returns a separate vector, which leaves this loop unaffected when unlink changes the
		// node's own list.
		for(Link* other: LinkFilter(o, 1, 0).collect()) {
			ParticleNode* n = nodeOf(other->in);
			if(other->in != link.in && n && n->getNodeType() == RenderDataNode) {
				graph->unlink(o, 0, n, 0);
				break;
			}
		}
		Emitter* e = static_cast<Emitter*>(o->getObject());
		RenderData* r = static_cast<RenderData*>(i->getObject());
		e->setRenderer(r);
		if(!isRendererUsed(system, r)) system->addRenderer(r);
		// Also a renderer the system has already: the emitter draws with another one now
		edited();
		restartInstances();
	}
	else if(from == SystemNode && to == EmitterNode) {
		Emitter* e = static_cast<Emitter*>(i->getObject());
		// An emitter that came in through an event was flagged eventOnly. The flag must follow
		// this link, because setSystem relies on it to decide whether the system node gets a link
		// to the emitter.
		e->eventOnly = false;
		system->addEmitter(e);
		edited();
		restartInstances();
	}
	else if(from == EmitterNode && to == EventNode) {
		// An event without a target is not attached yet. The branch for an event's own link
		// attaches it later to every emitter linked to it, so the two links can be made in either
		// order.
		if(i->countLinks(1, 0) == 0) return;
		Emitter* e = static_cast<Emitter*>(o->getObject());
		Event* ev = static_cast<Event*>(i->getObject());
		bool attached = false;
		for(Event* x: e->getEvents()) attached |= x == ev;
		if(!attached) e->addEvent(ev);
		addTargetEmitters(i);
		edited();
	}
	else if(from == EventNode && to == RenderDataNode) {
		// A particle file has no place for it: the link would be lost on saving
		printf("Error: An event cannot target a renderer\n");
		graph->unlink(o, link.outIndex, i, link.inIndex);
	}
	else if(from == EventNode) {
		Event* ev = static_cast<Event*>(o->getObject());
		ev->target = i->getObject();
		// Catches up for emitters linked before the event had a target. With no emitter linked
		// only the target is stored, and the rest happens when one is.
		for(Link* in: LinkFilter(o, 0).collect()) {
			if(Emitter* e = emitterOf(in->out)) {
				bool attached = false;
				for(Event* x: e->getEvents()) attached |= x == ev;
				if(!attached) e->addEvent(ev);
			}
			addTargetEmitters(o);
			edited();
		}
	}
}

void ParticleEditor::linkRemoved(const Link& link) {
	ParticleNode* o = nodeOf(link.out);
	ParticleNode* i = nodeOf(link.in);
	if(!o || !i || !system) return;
	int from = o->getNodeType(), to = i->getNodeType();
	if(from == EmitterNode && to == AffectorNode) {
		static_cast<Emitter*>(o->getObject())->removeAffector(static_cast<Affector*>(i->getObject()));
		modified = true;
	}
	else if(from == EmitterNode && to == RenderDataNode) {
		Emitter* e = static_cast<Emitter*>(o->getObject());
		RenderData* r = static_cast<RenderData*>(i->getObject());
		// Cleared only if the emitter still draws with this renderer; another may have been set
		// meanwhile. This precedes the usage test below, so that this emitter no longer counts.
		if(e->getRenderer() == r) e->setRenderer(nullptr);
		if(r->getSystem() == system && !isRendererUsed(system, r)) system->removeRenderer(r);
		modified = true;
		restartInstances();
	}
	else if(from == SystemNode && to == EmitterNode) {
		// The emitter is only flagged here, as an event may still lead to it;
		// removeUnreachableEmitters then decides whether it leaves the system.
		static_cast<Emitter*>(i->getObject())->eventOnly = true;
		modified = true;
	}
	else if(from == EmitterNode && to == EventNode) {
		static_cast<Emitter*>(o->getObject())->removeEvent(static_cast<Event*>(i->getObject()));
		modified = true;
	}
	else if(from == EventNode && to == RenderDataNode) {
		// A refused link: the event never took the renderer
	}
	else if(from == EventNode) {
		Event* ev = static_cast<Event*>(o->getObject());
		// The reverse of linkAdded: an event that loses its target is detached from all emitters
		// linked to it, although their links stay in the graph.
		for(Link* in: LinkFilter(o, 0).collect()) {
			if(Emitter* e = emitterOf(in->out)) {
				e->removeEvent(ev);
				modified = true;
			}
		}
		ev->target = nullptr;
	}
	removeUnreachableEmitters();
	// The copy kept ready holds the system as the removal left it, emitters no longer reached gone too
	if(modified) edited();
}

// Takes out of the system the emitters that no chain of links joins to the system node. They keep
// their nodes and objects, so linking them again brings them back.
void ParticleEditor::removeUnreachableEmitters() {
	if(!graph || !graph->getWidgetCount()) return;
	ParticleNode* systemNode = nodeOf(graph->getWidget<nodegraph::Node>(0u));
	if(!systemNode || systemNode->getNodeType() != SystemNode) return;
	bool removed = false;
	for(gui::Widget* child: *graph) {
		Emitter* e = emitterOf(child);
		if(!e || e->getSystem() != system) continue;
		// A distance of 0 is taken as no path; the mask lets links of every type count, up to 999
		// steps.
		if(static_cast<ParticleNode*>(child)->getLinkDistance(systemNode, ~0u, 999) == 0) {
			system->removeEmitter(e);
			removed = true;
		}
	}
	if(removed) restartInstances();
}

void ParticleEditor::onNodeRemoved(nodegraph::Node* n) {
	ParticleNode* node = nodeOf(n);
	if(!node) return;
	// The panel's rows may edit the object about to be freed, so they go first.
	selectNode(nullptr);
	particle::Object* object = node->getObject();
	// Its links are gone, so the system no longer reaches the object; running instances may still
	// hold it (emitter states, vertex buffers, queued events) until they are rebuilt
	if(object && !manager) {
		base::print("Particle Manager not set - %s kept while the program runs\n", base::Name(node->getName()));
		keptObjects().push_back(object);
		// The node gives up its pointer, leaving the kept list as the one that frees the object.
		node->setObject(node->getNodeType(), node->getName(), nullptr);
		return;
	}
	restartInstances();
	if(Emitter* e = dynamic_cast<Emitter*>(object)) {
		// An emitter still in the system (reached by another path) would leave a dangling entry
		if(e->getSystem()) e->getSystem()->removeEmitter(e);
		// The emitter's renderer, affectors and events are shared objects and stay
		e->setRenderer(nullptr);
		// The first rebuild ran while the emitter could still be listed in the system, so the
		// instances are rebuilt again now that it is out.
		restartInstances();
	}
	else if(RenderData* r = dynamic_cast<RenderData*>(object)) {
		if(r->getSystem() && isRendererUsed(r->getSystem(), r)) {
			// Emitters still draw with this renderer: the node lets go of it and the object lives
			// on.
			node->setObject(node->getNodeType(), node->getName(), nullptr);
			return;
		}
		if(r->getSystem()) r->getSystem()->removeRenderer(r);
	}
	node->deleteObject();
	edited();
}

}
