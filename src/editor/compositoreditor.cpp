/*
 * Turns render compositor graphs into a diagram of linked nodes and back, and hands the result to
 * the running game. Selecting a graph row opens it as widgets and compiles it; editing the diagram
 * rebuilds a graph from the widgets, checks it, builds a new chain and swaps it in if that
 * succeeds. Faults gather in m_problems on the way and end as one status line, after which the
 * list is emptied. A refused edit stays drawn while the old chain goes on running. The details
 * panel beside the diagram shows the current compositor's connectors, buffers and passes. Widget
 * classes must be registered before a layout using them is loaded.
 */
#include "editor/compositoreditor.h"
#include "editor/sceneeditor.h"
#include "editor/statusline.h"
#include <base/compositor.h>
#include <base/compositorchain.h>
#include <base/compositorgraph.h>
#include <base/compositorpass.h>
#include <base/gui/button.h>
#include <base/gui/label.h>
#include <base/gui/listbox.h>
#include <base/gui/spinbox.h>
#include <base/gui/button.h>
#include <base/gui/popup.h>
#include <base/gui/textbox.h>
#include <base/opengl.h>
#include <base/print.h>
#include <base/resources.h>
#include <base/xml.h>
#include <base/gui/root.h>
#include <base/gui/scalebox.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace editor {

/// A fault's line without its "Error: " or "Warning: ", to be told inside another line
static const char* withoutPrefix(const char* line) {
	// "Error: No camera" gives "No camera", 7 characters further on. The result points into the
	// given line, so it must be used before that line is changed or freed.
	for(const char* prefix : { "Error: ", "Warning: " }) {
		size_t n = strlen(prefix);
		if(strncmp(line, prefix, n) == 0) return line + n;
	}
	return line;
}

/// Rows one under the other
static void stackRows(gui::Widget* list) {
	// Two units are left between rows, so three rows 20 high land at 0, 22 and 44. The button that
	// ends a list is a child like the rows and is moved along with them.
	int y = 0;
	for(gui::Widget* w : *list) {
		w->setPosition(0, y);
		y += w->getSize().y + 2;
	}
}

// The two item lists are made here and not in setup because the comboboxes of many rows share
// them; they belong to the editor and go with it.
CompositorEditor::CompositorEditor(gui::Root* root)
	: m_root(root), m_window(nullptr), m_passTypes(nullptr), m_nodeTemplate(nullptr), m_graphList(nullptr), m_nodeList(nullptr),
	  m_formatList(new gui::ItemList()), m_targetList(new gui::ItemList()), m_currentGraph(nullptr), m_currentCompositor(nullptr), m_graphEditor(nullptr),
	  m_selectedGraph(-1), m_dragged(false), m_detailsGap(0), m_chain(nullptr), m_status(nullptr), m_refused(false) {
}

// Frees the shared lists, the node template and whatever graphs and compositors were made here.
// Those that came from the resources are not in the owned lists and are left alone.
CompositorEditor::~CompositorEditor() {
	delete m_formatList;
	delete m_targetList;
	delete m_nodeTemplate;
	// The chain points at its graph
	delete m_chain;
	for(base::CompositorGraph* g : m_ownedGraphs) delete g;
	for(base::Compositor* c : m_ownedCompositors) delete c;
}

// A layout without the named button, or no window at all, is accepted: the action is then simply
// not bound.
template<class F> void CompositorEditor::bindButton(const char* name, F action) {
	if(gui::Button* button = m_window ? m_window->getWidget<gui::Button>(name) : nullptr) button->eventPressed.bind(action);
}

// A root given to the constructor wins over the owner's. The toggle button is added only once
// setup has found a window.
void CompositorEditor::initialise() {
	if(!m_root && getOwner()) m_root = getOwner()->getGUI();
	registerClasses();
	if(setup(loadLayout("compositor.xml"))) addToggleButton(m_window, "editors", "compositor");
}

// Before any layout, whose nodes are of these classes
void CompositorEditor::registerClasses() {
	gui::Root::registerWidget<CompositorNode>();
	gui::Root::registerWidget<StatusLine>();
	nodegraph::registerWidgets();
}

// The way in for a layout given directly: it needs a root, since without one setup gets null and
// returns false.
bool CompositorEditor::load(const char* layout) {
	registerClasses();
	return setup(m_root ? m_root->load(layout) : nullptr);
}

// Binds the window's widgets to the editor and fills the lists. Only the window itself is
// required; most other widgets are looked up and skipped when absent, so a smaller layout still
// works.
bool CompositorEditor::setup(gui::Widget* window) {
	m_window = window;
	if(!m_window) {
		printf("ERROR: Missing compositor editor widget\n");
		return false;
	}
	m_window->setVisible(false);
	// Setup can run again for another layout, so the clone kept from the previous one is freed
	// first.
	delete m_nodeTemplate;
	m_nodeTemplate = nullptr;
	gui::Widget* node = m_root ? m_root->getTemplate("graphnode") : nullptr;
	// A clone is kept only if the template really is a CompositorNode; otherwise createGraphNode
	// takes its other ways of making a node.
	if(node && node->cast<CompositorNode>()) m_nodeTemplate = node->clone();
	m_passTypes = m_window->getWidget<gui::Popup>("passtypes");
	m_status = m_window->getWidget<gui::Label>("status");
	gui::Widget* graph = m_window->findWidget("graph");
	gui::Widget* details = m_window->findWidget("details");
	// Measured while both panels still have their layout positions, because the showDetails call
	// at the end of setup may widen the graph into the room of the details.
	if(graph && details) m_detailsGap = details->getPosition().x - (graph->getPosition().x + graph->getSize().x);
	if(graph) {
		// Whatever the layout placed in the graph area is hidden before attach adds the node
		// editor; in the other order the loop would hide the editor too.
		for(gui::Widget* child : *graph) child->setVisible(false);
		attach(graph);
		graph->eventMouseWheel.bind(this, &CompositorEditor::onZoom);
	}
	bindButton("newgraph", [this](gui::Button*) { newGraph(); });
	bindButton("newnode", [this](gui::Button*) { newCompositor(); showDetails(m_currentCompositor); });
	bindButton("addbuffer", [this](gui::Button*) {
		gui::Widget* buffers = m_window->findWidget("buffers");
		gui::Widget* row = cloneRow("buffer");
		if(buffers && row) {
			// The last child is the add button, so the row goes in front of it: with 3 children
			// the index is 2. The max keeps an empty list at 0 instead of wrapping to a huge
			// unsigned number.
			buffers->add(row, (unsigned)std::max(0, buffers->getWidgetCount() - 1));
			stackRows(buffers);
		}
		else delete row;
	});
	bindButton("addpass", [this](gui::Button* button) {
		if(m_passTypes && m_currentCompositor) m_passTypes->popup(button, 3);
	});
	bindButton("newscene", [this](gui::Button*) { addPass("scene"); });
	bindButton("newquad", [this](gui::Button*) { addPass("quad"); });
	bindButton("newclear", [this](gui::Button*) { addPass("clear"); });
	bindButton("newcopy", [this](gui::Button*) { addPass("copy"); });
	for(int side = 0; side < 2; ++side) {
		gui::Widget* list = m_window->findWidget(side ? "outputs" : "inputs");
		gui::Button* add = list ? list->getTemplateWidget<gui::Button>("add") : nullptr;
		// The side and list are captured by value, as both are loop variables that are gone when
		// the button is pressed. A null name means there is no current compositor, and then no row
		// is added.
		if(add) add->eventPressed.bind([this, side, list](gui::Button*) {
			if(const char* name = addConnector(side == 1)) addTextRow(list, name);
		});
	}
	static const struct { const char* name; base::Texture::Format format; } formats[] = {
		{ "R8", base::Texture::R8 }, { "RG8", base::Texture::RG8 }, { "RGB8", base::Texture::RGB8 }, { "RGBA8", base::Texture::RGBA8 },
		{ "R16F", base::Texture::R16F }, { "RG16F", base::Texture::RG16F }, { "RGB16F", base::Texture::RGB16F }, { "RGBA16F", base::Texture::RGBA16F },
		{ "R32F", base::Texture::R32F }, { "RG32F", base::Texture::RG32F }, { "RGB32F", base::Texture::RGB32F }, { "RGBA32F", base::Texture::RGBA32F },
		{ "R11G11B10F", base::Texture::R11G11B10F }, { "R5G6B5", base::Texture::R5G6B5 },
		{ "D24S8", base::Texture::D24S8 }, { "D16", base::Texture::D16 }, { "D24", base::Texture::D24 }, { "D32", base::Texture::D32 },
	};
	// Emptied first so that a second setup does not list the formats twice. Each name carries its
	// format number, which createBufferRow uses to find the entry to select.
	m_formatList->clearItems();
	for(const auto& f : formats) m_formatList->addItem(f.name, (int)f.format);
	m_graphList = m_window->getWidget<gui::Listbox>("graphlist");
	m_nodeList = m_window->getWidget<gui::Listbox>("nodelist");
	if(m_graphList) m_graphList->eventSelected.bind(this, &CompositorEditor::onGraphSelected);
	if(m_nodeList) {
		m_nodeList->eventSelected.bind(this, &CompositorEditor::onCompositorSelected);
		m_nodeList->eventMouseMove.bind(this, &CompositorEditor::onCompositorDragged);
	}
	fillLists(base::Resources::getInstance());
	showDetails(nullptr);
	return true;
}

// Rebuilds both lists from the row vectors, so a row's index in a list is its index in the vector;
// the selection handlers rely on that. The current compositor is found by pointer, as names can
// repeat.
void CompositorEditor::syncLists() {
	if(m_graphList) {
		m_graphList->clearItems();
		for(const GraphRow& row : m_graphs) m_graphList->addItem(row.name);
		m_graphList->selectItem(m_selectedGraph, false);
	}
	if(m_nodeList) {
		m_nodeList->clearItems();
		int current = -1;
		for(size_t i = 0; i < m_compositors.size(); ++i) {
			m_nodeList->addItem(m_compositors[i].name);
			if(m_compositors[i].compositor == m_currentCompositor) current = (int)i;
		}
		m_nodeList->selectItem(current, false);
		if(current >= 0) m_nodeList->scrollToItem((unsigned)current);
	}
}

void CompositorEditor::onGraphSelected(gui::Listbox* list, gui::ListItem& row) {
	if(row.isValid()) selectGraph(row.getIndex());
	// A click beside the rows keeps the shown graph's row
	else if(m_currentGraph) list->selectItem(m_selectedGraph, false);
}

void CompositorEditor::onCompositorSelected(gui::Listbox*, gui::ListItem& row) {
	// The index is checked against the vector as well, so a row without a matching entry is
	// ignored.
	if(!row.isValid() || row.getIndex() >= (int)m_compositors.size()) return;
	showDetails(m_compositors[row.getIndex()].compositor);
}

// Makes a node when the pointer, with a button held, carries the selected compositor from the list
// into the graph area. Moves arrive continually, so m_dragged lets one press make one node, and a
// move with no button held clears it for the next drag.
void CompositorEditor::onCompositorDragged(gui::Widget* list, const Point& local, int buttons) {
	if(!buttons) m_dragged = false;
	if(!buttons || m_dragged || !m_graphEditor || !m_currentGraph || !m_currentCompositor || !m_nodeList || m_nodeList->getSelectedIndex() < 0) return;
	// The event gives a point local to the list, while the graph's rectangle is absolute, so the
	// point is converted before the test.
	Point mouse = list->getAbsolutePosition() + local;
	if(!m_graphEditor->getAbsoluteRect().contains(mouse)) return;
	for(gui::Widget* w : *m_graphEditor) w->setSelected(false);
	// The index 0 is provisional: buildGraph numbers the nodes afresh before any link uses an
	// index.
	CompositorNode* node = createGraphNode(m_currentCompositor, 0);
	node->setSelected(true);
	node->startDrag();
	m_dragged = true;
	// Not compiled yet: the chain would skip a node that feeds nothing, and a success said then
	// would be about the graph without it
	report(base::composeLine("Added %s: it is compiled into the chain once a link joins it to the graph", base::Name(getNodeName(m_currentCompositor, "Output"))));
}


void CompositorEditor::showTarget(gui::Widget* row, const char* target) {
	gui::Combobox* box = row->getWidget<gui::Combobox>("target");
	if(!box) return;
	box->shareList(m_targetList);
	box->setText(target ? target : "");
}

// Builds the panel row for one buffer, or returns null when the buffer or the row prototype does
// not exist. The caller adds the row to the panel and stacks it.
gui::Widget* CompositorEditor::createBufferRow(const base::Compositor* compositor, int index) {
	const base::Compositor::Buffer* buffer = compositor->getBuffer(index);
	gui::Widget* row = buffer ? cloneRow("buffer") : nullptr;
	if(!row) return nullptr;
	if(gui::Textbox* name = row->getWidget<gui::Textbox>("name")) name->setText(buffer->name);
	// A width factor other than zero marks a buffer sized relative to the output. A factor of 0.5
	// then shows as 0.5 with the box ticked; with factor 0 and width 512 the row shows 512
	// unticked.
	bool relative = buffer->widthFactor != 0;
	if(gui::Checkbox* box = row->getWidget<gui::Checkbox>("relative")) box->setChecked(relative);
	if(gui::SpinboxFloat* w = row->getWidget<gui::SpinboxFloat>("width")) w->setValue(relative ? buffer->widthFactor : (float)buffer->width, false);
	if(gui::SpinboxFloat* h = row->getWidget<gui::SpinboxFloat>("height")) h->setValue(relative ? buffer->heightFactor : (float)buffer->height, false);
	gui::Widget* formats = row->findWidget("buffers");
	gui::Widget* source = m_window->findWidget("listitem");
	if(!formats || !source) return row;
	// The depth attachment first, then the colour ones
	const base::Compositor::Slot* slots[5] = { &buffer->depth, &buffer->colour[0], &buffer->colour[1], &buffer->colour[2], &buffer->colour[3] };
	int y = 0;
	for(const base::Compositor::Slot* slot : slots) {
		// An attachment without a format is not in use and gets no line, so the lines shown have
		// no holes between them.
		if(slot->format == base::Texture::NONE) continue;
		gui::Widget* item = source->clone();
		item->setVisible(true);
		item->setPosition(0, y);
		if(gui::Combobox* value = item->getWidget<gui::Combobox>("value")) {
			value->shareList(m_formatList);
			// The entry is found by its stored format number, so the order and spelling of the
			// shared list do not matter here.
			for(unsigned i = 0; i < value->getItemCount(); ++i) {
				if(value->getItem(i).getValue<int>(1, -1) == (int)slot->format) value->selectItem((int)i, false);
			}
		}
		formats->add(item);
		y += item->getSize().y + 2;
	}
	// The row grows by what its format list needs beyond its prototype's one line
	int extra = std::max(0, y - formats->getSize().y);
	formats->setSize(formats->getSize().x, std::max(y, formats->getSize().y));
	row->setSize(row->getSize().x, row->getSize().y + extra);
	return row;
}

// Rows are copies of hidden prototypes found by name in the window. The caller owns the result
// until it adds it to a list, and must handle null when the layout lacks the prototype.
gui::Widget* CompositorEditor::cloneRow(const char* prototype) {
	gui::Widget* source = m_window ? m_window->findWidget(prototype) : nullptr;
	gui::Widget* row = source ? source->clone() : nullptr;
	if(!row) return nullptr;
	row->setVisible(true);
	if(gui::Button* remove = row->getWidget<gui::Button>("remove")) remove->eventPressed.bind(this, &CompositorEditor::onRemoveRow);
	return row;
}

void CompositorEditor::addTextRow(gui::Widget* list, const char* text) {
	gui::Widget* row = cloneRow("textitem");
	if(!row) return;
	if(gui::Textbox* value = row->getWidget<gui::Textbox>("value")) value->setText(text);
	// The count is read before the row is added, so the first row goes to 0 and the third of rows
	// 20 high to 40.
	row->setPosition(0, list->getWidgetCount() * row->getSize().y);
	list->add(row);
}

// Finds the row through the button's parent, so the remove button must be a direct child of its
// row.
void CompositorEditor::onRemoveRow(gui::Button* button) {
	gui::Widget* row = button->getParent();
	gui::Widget* list = row ? row->getParent() : nullptr;
	if(!list) return;
	gui::Textbox* value = row->getWidget<gui::Textbox>("value");
	if(m_currentCompositor && value) {
		// Climbs from the row's list to the nearest ancestor named "inputs" or "outputs", which
		// tells the side the connector is on. Nodes already drawn keep their old connector;
		// buildGraph reports a link that still uses it.
		for(gui::Widget* w = list; w; w = w->getParent()) {
			if(strcmp(w->getName(), "inputs") == 0) m_currentCompositor->removeInput(value->getText());
			else if(strcmp(w->getName(), "outputs") == 0) m_currentCompositor->removeOutput(value->getText());
			else continue;
			break;
		}
	}
	list->remove(row);
	delete row;
}


// Makes the compositor current and refills the panel from it. Null and the output compositor both
// hide the panel; null also stops before the lists are touched.
void CompositorEditor::showDetails(base::Compositor* compositor) {
	m_currentCompositor = compositor;
	// The list shows whose details these are, also after a drag has let go of its row
	if(m_nodeList) {
		int current = -1;
		for(size_t i = 0; i < m_compositors.size(); ++i) {
			if(m_compositors[i].compositor == compositor) current = (int)i;
		}
		if(current != m_nodeList->getSelectedIndex()) m_nodeList->selectItem(current, false);
		if(current >= 0) m_nodeList->scrollToItem((unsigned)current);
	}
	if(!m_window) return;
	gui::Widget* details = m_window->findWidget("details");
	bool shown = compositor && compositor != base::Compositor::getOutput();
	if(details && details->isVisible() != shown) {
		details->setVisible(shown);
		// Without details the graph shows in their room too: a newcomer sees more of it
		if(gui::Widget* view = m_graphEditor ? m_graphEditor->getParent() : nullptr) {
			const Rect d = details->getRect(), r = view->getRect();
			// If the graph spans 200 to 600 and the details 610 to 810, the gap is 10. Hidden, the
			// graph reaches 810 and is 610 wide; shown again, it ends at 600 and is 400 wide. This
			// runs only on a change of visibility.
			const int right = shown ? d.x - m_detailsGap : d.x + d.width;
			view->setSize(std::max(0, right - r.x), r.height);
		}
	}
	if(!compositor) return;
	for(int side = 0; side < 2; ++side) {
		gui::Widget* list = m_window->findWidget(side ? "outputs" : "inputs");
		if(!list) continue;
		list->pauseLayout();
		list->deleteChildren();
		const auto& connectors = side ? compositor->getOutputs() : compositor->getInputs();
		for(const base::Compositor::Connector& c : connectors) addTextRow(list, c.name);
		list->resumeLayout();
	}
	// Pass targets are offered from the compositor's own buffers; an empty one draws to its output
	m_targetList->clearItems();
	m_targetList->addItem("");
	for(int i = 0; i < compositor->getBufferCount(); ++i) m_targetList->addItem(compositor->getBuffer(i)->name);
	if(gui::Widget* buffers = m_window->findWidget("buffers")) {
		// The last child is the button adding a buffer
		while(buffers->getWidgetCount() > 1) delete buffers->getWidget(0u);
		for(int i = 0; i < compositor->getBufferCount(); ++i) {
			if(gui::Widget* row = createBufferRow(compositor, i)) buffers->add(row, (unsigned)(buffers->getWidgetCount() - 1));
		}
		stackRows(buffers);
	}
	gui::Widget* passes = m_window->findWidget("passes");
	if(!passes) return;
	// The last child is the button adding a pass
	while(passes->getWidgetCount() > 1) delete passes->getWidget(0u);
	for(int i = 0; i < compositor->getPassCount(); ++i) {
		base::CompositorPass* pass = compositor->getPass(i);
		gui::Widget* row = nullptr;
		if(auto* clear = dynamic_cast<base::CompositorPassClear*>(pass)) {
			row = cloneRow("clearpass");
			const char* bits[] = { "colourbit", "depthbit", "stencilbit" };
			const unsigned masks[] = { GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT };
			for(int b = 0; row && b < 3; ++b) {
				if(gui::Checkbox* box = row->getWidget<gui::Checkbox>(bits[b])) box->setChecked(clear->getClearMask() & masks[b]);
			}
		}
		else if(dynamic_cast<base::CompositorPassQuad*>(pass)) row = cloneRow("quadpass");
		else if(auto* scene = dynamic_cast<base::CompositorPassScene*>(pass)) {
			row = cloneRow("scenepass");
			gui::Textbox* camera = row ? row->getWidget<gui::Textbox>("camera") : nullptr;
			if(camera) camera->setText(scene->getCamera() ? scene->getCamera() : "");
		}
		if(!row) continue;
		showTarget(row, compositor->getPassTarget(i));
		passes->add(row, (unsigned)(passes->getWidgetCount() - 1));
	}
	stackRows(passes);
}

// Adds a pass to the current compositor and, if the panel has a place for it, a matching row.
// Without a current compositor or with an unknown kind it returns null and changes nothing.
base::CompositorPass* CompositorEditor::addPass(const char* kind) {
	if(!m_currentCompositor || !kind) return nullptr;
	base::CompositorPass* pass = nullptr;
	const char* prototype = nullptr;
	if(strcmp(kind, "scene") == 0) pass = new base::CompositorPassScene(0, 10), prototype = "scenepass";
	else if(strcmp(kind, "quad") == 0) pass = new base::CompositorPassQuad((const char*)nullptr), prototype = "quadpass";
	else if(strcmp(kind, "clear") == 0) pass = new base::CompositorPassClear(base::CompositorPassClear::COLOUR | base::CompositorPassClear::DEPTH, 0u, 1.f), prototype = "clearpass";
	else if(strcmp(kind, "copy") == 0) pass = new base::CompositorPassCopy(nullptr, 0), prototype = "copypass";
	if(!pass) return nullptr;
	// The empty target means the pass draws to the compositor's output, as the empty first entry
	// of the target list does.
	m_currentCompositor->addPass("", pass);
	gui::Widget* passes = m_window ? m_window->findWidget("passes") : nullptr;
	gui::Widget* row = passes ? cloneRow(prototype) : nullptr;
	if(row) {
		showTarget(row, "");
		passes->add(row, (unsigned)std::max(0, passes->getWidgetCount() - 1));
		stackRows(passes);
	}
	if(m_passTypes) m_passTypes->hide();
	return pass;
}

void CompositorEditor::attach(gui::Widget* parent) {
	gui::Root::registerWidget<CompositorNode>();
	Rect client = parent->getClientRect();
	m_graphEditor = new nodegraph::NodeEditor(Rect(0, 0, client.width, client.height), parent->getSkin());
	parent->add(m_graphEditor);
	// Anchored on all four sides so that the node editor follows its parent when showDetails gives
	// the graph more or less room.
	m_graphEditor->setAnchor("tlrb");
	m_graphEditor->eventChanged.bind(this, &CompositorEditor::onGraphChanged);
}

bool CompositorEditor::isVisible() const {
	return m_window && m_window->isVisible();
}

void CompositorEditor::show() {
	if(m_window) m_window->setVisible(true);
}

// Collects the named compositors and graphs of the resources, dropping null entries. The selection
// is reset because the old row numbers no longer apply.
void CompositorEditor::fillLists(base::Resources* hub) {
	m_graphs.clear();
	m_compositors.clear();
	m_selectedGraph = -1;
	if(!hub) return;
	for(auto entry : hub->compositors) {
		if(entry.second) m_compositors.push_back(CompositorRow{ entry.first, entry.second });
	}
	for(auto entry : hub->graphs) {
		if(entry.second) m_graphs.push_back(GraphRow{ entry.first, GraphInfo{ entry.second, {} } });
	}
	// Sorted by bytes, so upper case comes before lower case: "Zoom" stands ahead of "blur".
	std::sort(m_compositors.begin(), m_compositors.end(), [](const CompositorRow& a, const CompositorRow& b) { return strcmp(a.name, b.name) < 0; });
	std::sort(m_graphs.begin(), m_graphs.end(), [](const GraphRow& a, const GraphRow& b) { return strcmp(a.name, b.name) < 0; });
	syncLists();
}

// The output compositor gets the caller's word for it: "Output" on a node, "out" in printed text
// and messages. A compositor with no row gives an empty string, not null.
const char* CompositorEditor::getNodeName(const base::Compositor* compositor, const char* fallback) const {
	if(compositor == base::Compositor::getOutput()) return fallback;
	for(const CompositorRow& row : m_compositors) {
		if(row.compositor == compositor) return row.name;
	}
	return "";
}

const char* CompositorEditor::selectedGraphName() const {
	return m_selectedGraph >= 0 && m_selectedGraph < (int)m_graphs.size() ? (const char*)m_graphs[m_selectedGraph].name : "";
}

// Makes the widget for one use of a compositor and adds it to the node editor. The kept template
// is cloned if there is one, else the root makes a "graphnode", and a plain node stands in if
// neither works.
CompositorNode* CompositorEditor::createGraphNode(base::Compositor* compositor, int index) {
	if(!m_graphEditor || !m_root || !compositor) return nullptr;
	CompositorNode* node = nullptr;
	if(m_nodeTemplate) {
		node = gui::Widget::cast<CompositorNode>(m_nodeTemplate->clone());
		if(node) {
			// The clone drops the template's name and its template mark, so that it acts as an
			// ordinary child of the graph.
			node->setName(nullptr);
			node->setTemplateWidget(false);
		}
	}
	else node = m_root->createWidget<CompositorNode>("graphnode");
	if(!node) node = new CompositorNode(Rect(0, 0, 120, 24), m_root->getSkin("button"));
	m_graphEditor->add(node);
	node->compositor = compositor;
	node->index = index;
	node->setCaption(getNodeName(compositor, "Output"));
	node->setTemplates(m_root->getTemplate("nodeinput"), m_root->getTemplate("nodeoutput"));
	base::Compositor* output = base::Compositor::getOutput();
	if(compositor == output) {
		node->setLocked(true);
		// The output's one input, as a chain build would give it
		if(output->getInputs().empty()) output->addInput("");
	}
	node->eventPressed.bind([this, compositor](gui::Button*) {
		if(compositor != base::Compositor::getOutput()) showDetails(compositor);
	});
	for(size_t i = 0; i < compositor->getInputs().size(); ++i) node->addInput(compositor->getInputName((int)i), 0, true);
	for(size_t i = 0; i < compositor->getOutputs().size(); ++i) node->addOutput(compositor->getOutputName((int)i), 0, false);
	// Comes last because the width depends on the caption and connectors set above.
	node->fitWidth();
	return node;
}

// Indices are dependable only after openGraph or buildGraph has numbered the nodes; a freshly
// dropped node still carries 0.
static CompositorNode* nodeWithIndex(nodegraph::NodeEditor* editor, int index) {
	for(gui::Widget* w : *editor) {
		CompositorNode* node = w->cast<CompositorNode>();
		if(node && node->index == index) return node;
	}
	return nullptr;
}

// Replaces the drawn nodes with those of the given graph. The same graph again is a no-op, which
// keeps the person's layout and selection when refresh runs after an edit whose graph is already
// current.
void CompositorEditor::openGraph(const GraphInfo& info) {
	if(!m_graphEditor || info.graph == m_currentGraph) return;
	if(m_currentGraph) m_graphEditor->deleteChildren();
	m_currentGraph = info.graph;
	if(!m_currentGraph) return;
	const base::CompositorGraph* graph = m_currentGraph;
	for(int i = 0; i < graph->getNodeCount(); ++i) {
		CompositorNode* node = createGraphNode(graph->getNode(i), i);
		if(!node) continue;
		// Saved positions are matched by node index. Without one, nodes step down to the right, so
		// node 2 stands at 340, 160; autoLayout then moves those that lead to the output.
		if(i < (int)info.positions.size()) node->setPosition(info.positions[i]);
		else node->setPosition(140 * i + 60, 80 * i);
	}
	for(const base::CompositorGraph::Link& link : graph->getLinks()) {
		CompositorNode* a = nodeWithIndex(m_graphEditor, (int)link.a);
		CompositorNode* b = nodeWithIndex(m_graphEditor, (int)link.b);
		if(!a || !b) continue;
		// A negative connector index means the link was made without naming connectors. With at
		// most one on each side the first ones are joined; otherwise every output is joined to the
		// input of the same name, and outputs without a match stay unlinked.
		if(link.output < 0 || link.input < 0) {
			int outputs = a->getConnectorCount(1), inputs = b->getConnectorCount(0);
			if(outputs <= 1 && inputs <= 1) m_graphEditor->link(a, 0, b, 0);
			else {
				for(int o = 0; o < outputs; ++o) {
					int in = b->compositor->findInput(a->getConnectorName(1, o));
					if(in >= 0) m_graphEditor->link(a, o, b, in);
				}
			}
		}
		else m_graphEditor->link(a, link.output, b, link.input);
	}
	// A graph with saved positions keeps both its layout and the present view.
	if(info.positions.empty()) {
		autoLayout();
		resetView();
	}
}

void CompositorEditor::resetView() {
	gui::ScaleBox* box = gui::Widget::cast<gui::ScaleBox>(m_graphEditor ? m_graphEditor->getParent() : nullptr);
	if(!box) return;
	// Full size, the names as legible as the rest of the editor's; the rest of a graph wider than the
	// view is panned to by dragging the background, or zoomed out to with the wheel
	box->setScale(1.f);
	const int margin = 8;
	const Rect bounds = m_graphEditor->getGraphBounds();
	// Puts the graph's top left corner at the margin. In a view 400 wide, an output ending at 700
	// then asks for 400 - 8 - 700 = -308, which is less than 8 and wins, so the output ends at
	// 392.
	Point offset = Point(margin, margin) - bounds.position();
	// The output, where every graph ends, stays in view at the cost of the graph's far side
	const Point view = box->getSize();
	for(gui::Widget* w : *m_graphEditor) {
		CompositorNode* node = w->cast<CompositorNode>();
		if(!node || node->compositor != base::Compositor::getOutput()) continue;
		const Rect r = node->getRect();
		offset.x = std::min(offset.x, view.x - margin - (r.x + r.width));
		offset.y = std::min(offset.y, view.y - margin - (r.y + r.height));
		break;
	}
	m_graphEditor->panGraph(offset);
}

// Lays out columns leftwards from the output by following links from inputs back to their sources.
// Nodes that do not lead to the output keep their relative places.
void CompositorEditor::autoLayout() {
	if(!m_graphEditor) return;
	CompositorNode* start = nullptr;
	for(gui::Widget* w : *m_graphEditor) {
		CompositorNode* node = w->cast<CompositorNode>();
		if(node && node->compositor == base::Compositor::getOutput()) {
			start = node;
			break;
		}
	}
	if(!start) return;
	start->setPosition(0, 0);
	Rect bounds = start->getRect();
	std::vector<nodegraph::Node*> level(1, start);
	// Room between columns for the links to bend
	const int gap = 32;
	int x = 0;
	// A node reached by several paths is placed again each time, so its deepest column counts and
	// it stays left of what it feeds. The limit on depth ends the walk if the links form a cycle.
	for(int depth = 0; depth < 49 && !level.empty(); ++depth) {
		std::vector<nodegraph::Node*> next;
		int width = 0;
		for(nodegraph::Node* node : level) {
			for(nodegraph::Link* l : nodegraph::LinkFilter(node, 0).collect()) {
				next.push_back(l->out);
				width = std::max(width, l->out->getSize().x);
			}
		}
		// A column's nodes end at one line, where their outputs are
		x -= width + gap;
		int y = 60 * ((int)next.size() / 2);
		for(nodegraph::Node* node : next) {
			// With nodes 120 and 80 wide, the first column starts at -152; they go to -152 and
			// -112 and both end at -32, one gap left of the output.
			node->setPosition(x + width - node->getSize().x, y);
			bounds.include(node->getRect());
			y += 120;
		}
		level.swap(next);
	}
	Point origin = bounds.position();
	// Shifts the whole drawing so that the top left of the laid out nodes becomes 0, 0, since the
	// columns were given negative positions.
	for(gui::Widget* w : *m_graphEditor) w->setPosition(w->getPosition() - origin);
}

// Makes a graph from the drawn nodes and links. The editor owns it from the start, so callers must
// not delete it, even when it is refused. If a link had to be left out, complete is set to false.
base::CompositorGraph* CompositorEditor::buildGraph(bool* complete) {
	base::CompositorGraph* graph = new base::CompositorGraph();
	m_ownedGraphs.push_back(graph);
	if(complete) *complete = true;
	if(!m_graphEditor) return graph;
	std::vector<CompositorNode*> nodes;
	for(gui::Widget* w : *m_graphEditor) {
		CompositorNode* node = w->cast<CompositorNode>();
		if(!node) continue;
		// The widget's index must equal the node's place in the new graph, because the links below
		// are made with these numbers. All nodes are therefore added before the first link.
		node->index = (int)nodes.size();
		nodes.push_back(node);
		graph->addNode(node->compositor);
	}
	for(CompositorNode* node : nodes) {
		for(nodegraph::Link* l : nodegraph::LinkFilter(node, 1).collect()) {
			CompositorNode* in = gui::Widget::cast<CompositorNode>(l->in);
			if(!in) continue;
			const char* outName = node->getConnectorName(1, l->outIndex);
			const char* inName = in->getConnectorName(0, l->inIndex);
			// A connector removed from its compositor since the node was made would link by names instead
			bool missing = false;
			// Both ends are checked before giving up on the link, so a link broken at both ends
			// reports both faults.
			if(node->compositor->findOutput(outName) < 0) {
				problem(base::composeLine("Error: Compositor %s has no output %s", base::Name(getNodeName(node->compositor, "out")), base::Name(outName)));
				missing = true;
			}
			if(in->compositor->findInput(inName) < 0) {
				problem(base::composeLine("Error: Compositor %s has no input %s", base::Name(getNodeName(in->compositor, "out")), base::Name(inName)));
				missing = true;
			}
			if(missing) {
				if(complete) *complete = false;
				continue;
			}
			graph->link(node->index, in->index, outName, inName);
		}
	}
	return graph;
}

// Checks that links name existing nodes and connectors and that there is no cycle. It stops at the
// first fault and records it, so the status line has something to show.
bool CompositorEditor::validate(const base::CompositorGraph* graph) const {
	if(!graph) return false;
	int count = graph->getNodeCount();
	std::vector<std::vector<int>> next(count);
	for(const base::CompositorGraph::Link& link : graph->getLinks()) {
		if(link.a >= (uint64_t)count || link.b >= (uint64_t)count) {
			problem("Error: Compositor link to missing node");
			return false;
		}
		const base::Compositor* a = graph->getNode((int)link.a);
		const base::Compositor* b = graph->getNode((int)link.b);
		// Only the upper bound is tested: negative indices stand for links without named
		// connectors and have to pass.
		if(link.output >= (int)a->getOutputs().size() || link.input >= (int)b->getInputs().size()) {
			problem(base::composeLine("Error: Compositor link to missing connector %s -> %s", base::Name(getNodeName(a, "out")), base::Name(getNodeName(b, "out"))));
			return false;
		}
		next[(int)link.a].push_back((int)link.b);
	}
	// Depth-first search: a node met again while still on the path closes a cycle
	std::vector<int> state(count, 0);
	for(int s = 0; s < count; ++s) {
		if(state[s]) continue;
		std::vector<std::pair<int, size_t>> stack(1, std::make_pair(s, (size_t)0));
		state[s] = 1;
		while(!stack.empty()) {
			int n = stack.back().first;
			size_t& i = stack.back().second;
			if(i < next[n].size()) {
				// The position is advanced before the push below, which may move the stack's
				// storage and leave the references to its elements dangling.
				int m = next[n][i++];
				if(state[m] == 1) {
					problem(base::composeLine("Error: Compositor graph has a cycle through %s", base::Name(getNodeName(graph->getNode(m), "out"))));
					return false;
				}
				if(!state[m]) {
					state[m] = 1;
					stack.push_back(std::make_pair(m, (size_t)0));
				}
			}
			else {
				state[n] = 2;
				stack.pop_back();
			}
		}
	}
	return true;
}

// Takes ownership of the chain and frees the previous one. Giving it the chain it already holds
// must return early, or that chain would be deleted and kept.
void CompositorEditor::setChain(base::CompositorChain* chain) {
	if(chain == m_chain) return;
	delete m_chain;
	m_chain = chain;
}

// The scene's chain comes first; the editor's own is used when there is no owner or the owner has
// no chain.
base::CompositorChain* CompositorEditor::runningChain() const {
	if(getOwner() && getOwner()->getCompositor()) return getOwner()->getCompositor();
	return m_chain;
}

// Builds a chain for the graph and swaps it in only after everything has succeeded, so a failure
// leaves the running one untouched. The caller clears m_problems first; faults from buildGraph may
// already be in it.
bool CompositorEditor::compile(base::CompositorGraph* graph) {
	if(!graph) return false;
	base::CompositorChain* running = runningChain();
	// The new chain takes the running one's size; 256 by 256 serves when there is none or its size
	// is not positive.
	int width = 256, height = 256;
	if(running && running->getWidth() > 0 && running->getHeight() > 0) {
		width = running->getWidth();
		height = running->getHeight();
	}
	base::print("[Compiling compositor graph: %s]\n", base::Name(selectedGraphName()));
	if(!validate(graph)) return refuse();
	base::CompositorChain* chain = new base::CompositorChain(graph);
	bool built = chain->build(width, height);
	// Copied before the chain can be deleted below, so a failed build can still tell its reason.
	for(const base::String& line : chain->getProblems()) m_problems.push_back(line);
	if(!built) {
		delete chain;
		return refuse();
	}
	// Has to come before the swap, since setChain deletes the very chain the cameras are copied
	// from.
	if(running) chain->copyCameras(running);
	// In the game the scene's slot takes it; standing alone the editor keeps it
	if(getOwner() && getOwner()->getCompositor()) getOwner()->setCompositor(chain);
	else setChain(chain);
	m_refused = false;
	// The system's own words for a chain that took the whole graph; one that built around faults says so
	if(m_problems.empty()) report("Compiled succesfully");
	else {
		// A chain can build and still have problems. The count and first fault go into the line
		// before report empties the list; three faults read "3 problems" and point to the console
		// for the rest.
		size_t count = m_problems.size();
		report(base::composeLine("Warning: Compiled with %zu problem%s; the game runs it so: %s%s", count, base::Plain(count == 1 ? "" : "s"),
			base::Plain(withoutPrefix(m_problems[0])), base::Plain(count > 1 ? " (the others are in the console)" : "")));
	}
	printGraph(graph);
	return true;
}

// Prints the fault at once and keeps it for the closing status line, which quotes only the first.
void CompositorEditor::problem(const base::String& line) const {
	base::print("%s\n", base::Plain(line));
	m_problems.push_back(line);
}

// Ends a round of messages by emptying m_problems. The line must therefore not be an element of
// that list, as it is still needed for the caption afterwards.
void CompositorEditor::report(const base::String& line) {
	base::print("%s\n", base::Plain(line));
	m_problems.clear();
	if(!m_status) return;
	m_status->setCaption(line);
	m_status->setVisible(true);
}

// Returns false in every case, so compile can return its result directly. With no recorded problem
// the line falls back to a general reason.
bool CompositorEditor::refuse() {
	// The graph drawn stays for the person to mend; the line says the game does not run it
	m_refused = true;
	size_t count = m_problems.size();
	const char* first = count ? withoutPrefix(m_problems[0]) : "the chain did not build";
	report(base::composeLine("Error: Edit refused; the game runs the graph as it was: %s%s", base::Plain(first), base::Plain(count > 1 ? " (the others are in the console)" : "")));
	return false;
}

// Brings the diagram in line with the chain the owner runs; without an owner's chain it does
// nothing.
void CompositorEditor::refresh() {
	base::CompositorChain* running = getOwner() ? getOwner()->getCompositor() : nullptr;
	if(!running || !running->getGraph()) return;
	// After a refused edit the drawn graph differs from the running one, and openGraph below is
	// about to replace it. The person is told, since the edit vanishes from view.
	if(m_refused && running->getGraph() != m_currentGraph) {
		m_refused = false;
		report("Warning: The refused edit is gone: the graph shown is the one the game runs");
	}
	openGraph(GraphInfo{ running->getGraph(), {} });
	for(size_t i = 0; i < m_graphs.size(); ++i) {
		if(m_graphs[i].info.graph == running->getGraph()) m_selectedGraph = (int)i;
	}
	if(m_graphList) m_graphList->selectItem(m_selectedGraph, false);
}

// Writes the graph as XML to the console and returns the same text; null gives an empty string.
std::string CompositorEditor::printGraph(const base::CompositorGraph* graph) const {
	if(!graph) return std::string();
	base::XML document;
	base::XMLElement& root = document.addChild("graph");
	const char* graphName = "";
	for(const GraphRow& row : m_graphs) {
		if(row.info.graph == graph) graphName = row.name;
	}
	root.setAttribute("name", graphName);
	root.setAttribute("output", "out");
	std::vector<std::string> names;
	for(int i = 0; i < graph->getNodeCount(); ++i) {
		const base::Compositor* c = graph->getNode(i);
		std::string name = getNodeName(c, "out");
		// The same compositor may be used by several nodes, and links need distinct names.
		// findNode gives its first place, so if "blur" is at nodes 1 and 3, the second is written
		// as "blur~3" with an alias element naming the compositor.
		if(graph->findNode(c) < i) {
			char alias[64];
			snprintf(alias, sizeof(alias), "%s~%d", name.c_str(), i);
			base::XMLElement& e = root.addChild("alias");
			e.setAttribute("name", alias);
			e.setAttribute("compositor", name.c_str());
			name = alias;
		}
		names.push_back(name);
	}
	for(const base::CompositorGraph::Link& link : graph->getLinks()) {
		if(link.a >= names.size() || link.b >= names.size()) continue;
		const char* outName = graph->getNode((int)link.a)->getOutputName(link.output);
		const char* inName = graph->getNode((int)link.b)->getInputName(link.input);
		base::XMLElement& e = root.addChild("link");
		e.setAttribute("a", names[link.a].c_str());
		e.setAttribute("b", names[link.b].c_str());
		// Equal names at both ends are written once as "key"; otherwise each end that has a name
		// gets its own attribute.
		if(outName && inName && strcmp(outName, inName) == 0) e.setAttribute("key", outName);
		else {
			if(outName) e.setAttribute("sa", outName);
			if(inName) e.setAttribute("sb", inName);
		}
	}
	char* text = document.toString();
	std::string result = text ? text : "";
	delete[] text;
	// The writer gives control characters in names as references, so the text prints as it is
	base::print("%s", base::Plain(result.c_str()));
	return result;
}

// Runs on changes in the node editor: it builds a graph from the widgets, stores it with their
// positions in the selected row and then compiles it. The list of problems is cleared first
// because buildGraph already adds to it.
void CompositorEditor::onGraphChanged(nodegraph::NodeEditor*) {
	m_problems.clear();
	bool complete = true;
	base::CompositorGraph* graph = buildGraph(&complete);
	// The row holds the new graph before it is printed, so the printed graph keeps the row's name
	GraphInfo info;
	info.graph = graph;
	for(gui::Widget* w : *m_graphEditor) info.positions.push_back(w->getPosition());
	if(m_selectedGraph >= 0 && m_selectedGraph < (int)m_graphs.size()) m_graphs[m_selectedGraph].info = info;
	// Set even if the graph is then refused, because it is what the widgets show; refresh compares
	// it with the running graph.
	m_currentGraph = graph;
	// An incomplete graph lacks a link the person drew, so compiling it would run something other
	// than what is shown.
	if(complete) compile(graph);
	else {
		base::print("[Compiling compositor graph: %s]\n", base::Name(selectedGraphName()));
		refuse();
	}
}

// Zooms about the pointer. The graph point under the mouse is taken before and after scaling, and
// panning by the difference puts the same point back under it. One step up multiplies the scale by
// 1.1, one step down by 0.9.
void CompositorEditor::onZoom(gui::Widget* widget, int delta) {
	gui::ScaleBox* box = gui::Widget::cast<gui::ScaleBox>(widget);
	if(!box || !m_root || !m_graphEditor) return;
	Point p0 = box->getTransform().inverseTransformPoint(m_root->getMousePosition());
	box->setScale(box->getScale() * (1 + 0.1f * delta));
	Point p1 = box->getTransform().inverseTransformPoint(m_root->getMousePosition());
	m_graphEditor->panGraph(p1 - p0);
}

// The graph is opened before it is compiled, so one that is refused is still there to be mended.
// An index outside the list is ignored.
void CompositorEditor::selectGraph(int row) {
	if(row < 0 || row >= (int)m_graphs.size()) return;
	m_selectedGraph = row;
	GraphInfo info = m_graphs[row].info;
	openGraph(info);
	m_problems.clear();
	compile(info.graph);
}

// The graph starts with just the output node. It is not compiled here, so the running chain stays
// until an edit or a selection of the row compiles one.
void CompositorEditor::newGraph() {
	base::CompositorGraph* graph = new base::CompositorGraph();
	m_ownedGraphs.push_back(graph);
	graph->addNode(base::Compositor::getOutput());
	m_graphs.push_back(GraphRow{ "New Graph", GraphInfo{ graph, {} } });
	m_selectedGraph = (int)m_graphs.size() - 1;
	openGraph(m_graphs.back().info);
	syncLists();
}

base::Compositor* CompositorEditor::newCompositor() {
	base::Compositor* compositor = new base::Compositor();
	m_ownedCompositors.push_back(compositor);
	m_currentCompositor = compositor;
	m_compositors.push_back(CompositorRow{ "New Compositor", compositor });
	// The stable sort keeps several entries called "New Compositor" in the order they were made.
	std::stable_sort(m_compositors.begin(), m_compositors.end(), [](const CompositorRow& a, const CompositorRow& b) { return strcmp(a.name, b.name) < 0; });
	syncLists();
	return compositor;
}

const char* CompositorEditor::addConnector(bool output) {
	base::Compositor* c = m_currentCompositor;
	if(!c) return nullptr;
	const char* base = output ? "output" : "input";
	auto taken = [&](const char* name) { return (output ? c->findOutput(name) : c->findInput(name)) >= 0; };
	// The local variable base does not get in the way here: in front of :: the language looks only
	// for namespaces, types and templates.
	char name[base::Compositor::NAME_LENGTH];
	snprintf(name, sizeof(name), "%s", base);
	// Tries "input", then "input.0", "input.1" and so on until one is free on that side of the
	// compositor.
	for(int i = 0; taken(name); ++i) snprintf(name, sizeof(name), "%s.%d", base, i);
	if(output) c->addOutput(name);
	else c->addInput(name);
	// Returns the compositor's own stored name, since the local buffer ends with the call. The new
	// connector is the last one.
	return output ? c->getOutputName((int)c->getOutputs().size() - 1) : c->getInputName((int)c->getInputs().size() - 1);
}

}
