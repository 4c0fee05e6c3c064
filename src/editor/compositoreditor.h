#pragma once

#include "editor/compositornode.h"
#include "editor/editorcomponent.h"
#include <base/point.h>
#include <base/string.h>
#include <string>
#include <vector>

namespace base {
class Compositor;
class CompositorPass;
class CompositorChain;
class CompositorGraph;
class Resources;
}
namespace gui { class Root; class Widget; class Label; class Listbox; class ListItem; class ItemList; class Popup; }

namespace editor {

/// Edits the render-pass graph of the running scene: a compositor graph shown as nodes and links.
/// Every change to the graph is compiled at once into a new chain that replaces the installed one when
/// it builds, and printed as graph XML; the window's status line says what came of it, and an edit
/// the chain refused is said to be refused. Buffer and pass rows are shown, not applied. Nothing is
/// written to a file.
class CompositorEditor : public EditorComponent {
	public:
	/// A graph and where its nodes stood; empty positions mean lay it out
	struct GraphInfo {
		base::CompositorGraph* graph = nullptr;
		std::vector<Point> positions;
		bool operator==(const GraphInfo& o) const { return graph == o.graph; }
	};
	struct GraphRow {
		base::String name;
		GraphInfo info;
	};
	struct CompositorRow {
		base::String name;
		base::Compositor* compositor;
	};

	/// Without a root the editor's own root is taken at initialise
	explicit CompositorEditor(gui::Root* root = nullptr);
	~CompositorEditor() override;
	CompositorEditor(const CompositorEditor&) = delete;
	CompositorEditor& operator=(const CompositorEditor&) = delete;

	/// Loads the layout into the editor's root with its toggle button
	void initialise() override;
	/// Loads the layout and builds the graph view in its "graph" widget; false when it is missing
	bool load(const char* layout = "./data/editor/compositor.xml");
	/// The graph view inside the given widget, filling it
	void attach(gui::Widget* parent);
	/// The rows of every compositor and graph of the hub, sorted by name
	void fillLists(base::Resources* hub);

	bool isVisible() const override;
	void show() override;
	/// Opens the graph of the running chain
	void refresh() override;

	void openGraph(const GraphInfo& info);
	/// Opens and compiles the graph of that row
	void selectGraph(int row);
	/// A new graph holding only the output
	void newGraph();
	/// A new compositor, current and listed
	base::Compositor* newCompositor();
	/// Adds an input or output named after the base name to the current compositor; its name
	const char* addConnector(bool output);

	/// Shows the connectors and passes of a compositor in the details panel
	void showDetails(base::Compositor* compositor);
	/// Appends a pass of that kind ("scene", "quad", "clear", "copy") to the current compositor with its row
	base::CompositorPass* addPass(const char* kind);

	CompositorNode* createGraphNode(base::Compositor* compositor, int index);
	/// Columns from the output leftwards, each as wide as its widest node, the graph's top left at
	/// the origin
	void autoLayout();
	/// Shows the graph at full size from the view's top left; one wider or taller than the view keeps
	/// its output in view
	void resetView();
	/// A new graph of the nodes and links shown; complete is false when a link names a connector
	/// its compositor no longer has
	base::CompositorGraph* buildGraph(bool* complete = nullptr);
	/// Cycles and links to missing nodes or connectors are reported
	bool validate(const base::CompositorGraph* graph) const;
	/// Installs the graph's chain when it builds; false when it was refused. Either way the status
	/// line says what came of it
	bool compile(base::CompositorGraph* graph);
	/// The window's status line; null without it
	gui::Label* getStatus() const { return m_status; }
	/// Prints the graph as XML and returns the text
	std::string printGraph(const base::CompositorGraph* graph) const;
	const char* getNodeName(const base::Compositor* compositor, const char* fallback) const;

	/// Takes the chain, deleting the one installed before
	void setChain(base::CompositorChain* chain);
	base::CompositorChain* getChain() const { return m_chain; }
	nodegraph::NodeEditor* getGraphEditor() const { return m_graphEditor; }
	base::CompositorGraph* getCurrentGraph() const { return m_currentGraph; }
	base::Compositor* getCurrentCompositor() const { return m_currentCompositor; }
	const std::vector<GraphRow>& getGraphRows() const { return m_graphs; }
	const std::vector<CompositorRow>& getCompositorRows() const { return m_compositors; }
	int getSelectedGraph() const { return m_selectedGraph; }

	private:
	static void registerClasses();
	bool setup(gui::Widget* window);
	/// Shows the graph and compositor rows in the window's list boxes, with the current ones selected
	void syncLists();
	void onGraphSelected(gui::Listbox* list, gui::ListItem& row);
	void onCompositorSelected(gui::Listbox* list, gui::ListItem& row);
	/// A compositor dragged from its list into the graph becomes a node carried by the held button
	void onCompositorDragged(gui::Widget* list, const Point& local, int buttons);
	/// The chain in the scene when the editor has one, else the one compiled here
	base::CompositorChain* runningChain() const;
	void onGraphChanged(nodegraph::NodeEditor* editor);
	void onZoom(gui::Widget* widget, int delta);
	const char* selectedGraphName() const;
	template<class F> void bindButton(const char* name, F action);
	/// A visible copy of a prototype row with its "remove" button bound; null without the prototype
	gui::Widget* cloneRow(const char* prototype);
	void addTextRow(gui::Widget* list, const char* text);
	/// A buffer row with its name, size and one format row per attachment
	gui::Widget* createBufferRow(const base::Compositor* compositor, int index);
	/// Shares the target rows with a pass row's "target" combo box and shows the target
	void showTarget(gui::Widget* row, const char* target);
	void onRemoveRow(gui::Button* button);
	/// Prints a fault in the graph and keeps it for the outcome of the compile; the line is composed
	/// by base::composeLine, which makes the names in it printable
	void problem(const base::String& line) const;
	/// Prints the outcome of a compile, shows it in the status line and forgets the faults kept; the
	/// line is composed as problem's is
	void report(const base::String& line);
	/// The outcome of a compile the chain did not take
	bool refuse();

	gui::Root* m_root;
	gui::Widget* m_window;
	// Taken when the layout is set up: the pop-up leaves the window when it opens, and another
	// tool's layout may bring a template of the same name into the shared root
	gui::Popup* m_passTypes;
	gui::Widget* m_nodeTemplate;
	gui::Listbox* m_graphList;
	gui::Listbox* m_nodeList;
	// Rows shared by every "value" combo box of the buffer formats and every pass "target"
	gui::ItemList* m_formatList;
	gui::ItemList* m_targetList;
	base::CompositorGraph* m_currentGraph;
	base::Compositor* m_currentCompositor;
	nodegraph::NodeEditor* m_graphEditor;
	std::vector<GraphRow> m_graphs;
	std::vector<CompositorRow> m_compositors;
	int m_selectedGraph;
	// One node per drag: set when a drag has made its node, cleared when the buttons are up
	bool m_dragged;
	// Between the graph view and the details beside it, as laid out: the view takes the details'
	// room while they are hidden
	int m_detailsGap;
	base::CompositorChain* m_chain;
	// Graphs and compositors made here live as long as the editor: chains and rows point at them
	std::vector<base::CompositorGraph*> m_ownedGraphs;
	std::vector<base::Compositor*> m_ownedCompositors;
	gui::Label* m_status;
	// Faults found since the last outcome, the first one first
	mutable std::vector<base::String> m_problems;
	// The graph shown holds an edit the chain refused: the game runs another one
	bool m_refused;
};

}
