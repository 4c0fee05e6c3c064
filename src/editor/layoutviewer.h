#pragma once

#include "editor/editorcomponent.h"
#include <base/quaternion.h>
#include <base/scenenode.h>
#include <base/string.h>
#include <base/vec.h>
#include <vector>

namespace base { class Drawable; class DrawableMesh; }
namespace gui { class Widget; class TreeView; class TreeNode; class Textbox; class Button; class Label; }

namespace editor {

class Gizmo;
class LayoutViewer;

/// What the scene tree shows of a kind of node, and which properties it offers
class SceneNodeType {
	public:
	SceneNodeType();
	virtual ~SceneNodeType() {}
	virtual bool matches(const base::SceneNode* node) const;
	virtual void getInfo(const base::SceneNode* node, base::String& name, int& icon, bool& visible) const;
	virtual void setVisible(base::SceneNode* node, bool visible);
	/// Builds the node's properties in the panel and takes the node as the one shown
	virtual void createProperties(gui::Widget* panel, base::SceneNode* node);
	/// Each step while shown: the spin boxes follow changes made elsewhere
	virtual void update(gui::Widget* panel);
	virtual bool showDrawables() const { return true; }
	virtual bool showChildren() const { return true; }

	base::SceneNode* getNode() const { return m_node; }
	/// The node went away: nothing is read from it again
	void forgetNode() { m_node = nullptr; }

	protected:
	base::SceneNode* m_node;
	vec3 m_position;
	vec3 m_scale;
	Quaternion m_orientation;
};

/// What the scene tree shows of a kind of drawable, and which properties it offers; the fallback for any drawable
class DrawableType {
	public:
	virtual ~DrawableType() {}
	virtual bool matches(const base::Drawable* drawable) const;
	virtual void getInfo(const base::Drawable* drawable, base::String& name, int& icon, bool& visible) const;
	virtual void setVisible(base::Drawable* drawable, bool visible);
	virtual void createProperties(gui::Widget* panel, base::SceneNode* node, base::Drawable* drawable);
};

/// Meshes: their kind, model, skin and material
class DrawableMeshType : public DrawableType {
	public:
	bool matches(const base::Drawable* drawable) const override;
	void getInfo(const base::Drawable* drawable, base::String& name, int& icon, bool& visible) const override;
	void createProperties(gui::Widget* panel, base::SceneNode* node, base::Drawable* drawable) override;
};

/// What a tree row stands for: a node row has no drawable; a drawable row takes its node from its parent row
struct LayoutSelection {
	base::SceneNode* node = nullptr;
	base::Drawable* drawable = nullptr;
	SceneNodeType* nodeType = nullptr;
	DrawableType* drawableType = nullptr;
};

/// Builders of the properties panel
class LayoutProperties {
	public:
	/// The category of that name in the panel; made from the template "category" when there is none
	static gui::Widget* addCategory(gui::Widget* panel, const char* name);
	/// An autosized label from the template "label"; font size 0 keeps the skin's
	static gui::Label* addLabel(gui::Widget* parent, const char* caption, int fontSize = 0);
	/// Position, orientation and scale spin boxes that write into the node
	static void addTransform(gui::Widget* panel, base::SceneNode* node);
	static void addMaterial(gui::Widget* panel, const base::Drawable* drawable);
	static void addMesh(gui::Widget* panel, const base::DrawableMesh* drawable);
};

/// A hidden child node that tells the viewer when it is deleted with its parent: under the scene
/// root it reports the scene going away, under the selected node that node going away
class SceneListenerNode : public base::SceneNode {
	public:
	enum Watch { SCENE, SELECTION };
	SceneListenerNode(LayoutViewer* viewer, Watch watch);
	~SceneListenerNode() override;
	/// Deleted by the viewer itself: no report
	void release() { m_viewer = nullptr; }

	private:
	LayoutViewer* m_viewer;
	Watch m_watch;
};

/// The scene as a tree of nodes and drawables with a name filter, the properties of the chosen one
/// and the transform gizmo on its node; a click in the scene chooses the node under the mouse.
class LayoutViewer : public EditorComponent {
	public:
	LayoutViewer();
	~LayoutViewer() override;
	LayoutViewer(const LayoutViewer&) = delete;
	LayoutViewer& operator=(const LayoutViewer&) = delete;

	void initialise() override;
	void update() override;
	bool isVisible() const override;
	void refresh() override;
	void show() override;
	void hide() override;

	/// Chooses the node's row (its drawable's when it has just one), or nothing when it has no row
	void selectNode(base::SceneNode* node);
	/// 0 move, 1 rotate, 2 scale
	void setGizmoMode(int mode);
	/// 0 global, 1 parent, 2 local
	void setGizmoSpace(int space);

	/// Handlers put before the built-in ones; the registries own them
	static void addNodeType(SceneNodeType* type);
	static void addDrawableType(DrawableType* type);
	static SceneNodeType* getNodeType(const base::SceneNode* node);
	static DrawableType* getDrawableType(const base::Drawable* drawable);
	/// Whether a node or drawable shows with a filter text
	static bool passesFilter(const base::SceneNode* node, const char* filter, const base::SceneNode* skip = nullptr);
	static bool passesFilter(const base::Drawable* drawable, const char* filter);

	/// Called by the listener nodes
	void onSceneDestroyed();
	void onSelectionDestroyed();

	gui::Widget* getWindow() const { return m_window; }
	gui::Widget* getDetails() const { return m_details; }
	gui::TreeView* getTree() const { return m_tree; }
	gui::Textbox* getFilter() const { return m_filter; }
	Gizmo* getGizmo() const { return m_gizmo; }
	base::SceneNode* getSelectedNode() const { return m_selectedNode; }
	base::Drawable* getSelectedDrawable() const { return m_selectedDrawable; }
	/// The tree row showing a node or drawable, or null
	gui::TreeNode* findRow(const base::SceneNode* node) const;
	gui::TreeNode* findRow(const base::Drawable* drawable) const;

	private:
	static void fillRegistries();
	void fillRow(gui::TreeNode* row, base::SceneNode* node, const char* filter);
	void fillRowWidget(gui::TreeNode* row, gui::Widget* widget);
	void onItemChanged(gui::TreeView* tree, gui::TreeNode* row, gui::Widget* box);
	void onSelected(gui::TreeView* tree, gui::TreeNode* row);
	void onFilterChanged(gui::Textbox* box, const char* text);
	bool getSelection(const gui::TreeNode* row, LayoutSelection& out) const;
	void createGizmo();
	void removeGizmo();
	void clearDetails();
	void watchSelection();
	void unwatchSelection();
	/// Whether the node is in the scene now; compares addresses, reads nothing of the node
	bool inScene(const base::SceneNode* node) const;
	/// Nodes and drawables of the scene in walk order, without the listeners and the gizmo
	void takeSnapshot(std::vector<const void*>& out) const;
	bool isHelper(const base::SceneNode* node) const { return node && (node == m_listener || node == m_watcher); }
	void markButtons(const char* const names[3], int chosen);

	gui::Widget* m_window;
	gui::Widget* m_details;
	gui::Widget* m_gizmoPanel;
	gui::TreeView* m_tree;
	gui::Textbox* m_filter;
	gui::Button* m_clearFilter;
	base::SceneNode* m_selectedNode;
	base::Drawable* m_selectedDrawable;
	SceneNodeType* m_selectedType;
	SceneListenerNode* m_listener;
	int m_rootChildCount;
	Gizmo* m_gizmo;
	int m_gizmoQueue;
	// Where the gizmo is attached, and the hidden child on the selected node
	base::SceneNode* m_gizmoRoot;
	SceneListenerNode* m_watcher;
	std::vector<const void*> m_snapshot;
};

}
