/*
 * Mirrors the scene graph as a tree of rows and edits the selected node through property boxes and
 * a gizmo. Value 0 of a row holds the node or drawable and value 1 its type handler, taken from
 * lists that the viewers share. Selecting a row ends in onSelected, which builds the details,
 * watches the node and places the gizmo. The update compares a snapshot of scene addresses with
 * the last one and calls refresh when they differ. Listener nodes put into the scene report its
 * deletion, so that no pointer outlives it. The widgets must be loaded by initialise first.
 */
#include "editor/layoutviewer.h"
#include <base/print.h>
#include "editor/gizmo.h"
#include "editor/sceneeditor.h"
#include <base/camera.h>
#include <base/drawablemesh.h>
#include <base/game.h>
#include <base/guicomponent.h>
#include <base/input.h>
#include <base/material.h>
#include <base/mesh.h>
#include <base/model.h>
#include <base/resources.h>
#include <base/scene.h>
#include <base/shader.h>
#include <base/skeleton.h>
#include <base/texture.h>
#include <base/gui/button.h>
#include <base/gui/icon.h>
#include <base/gui/label.h>
#include <base/gui/layout.h>
#include <base/gui/panes.h>
#include <base/gui/root.h>
#include <base/gui/spinbox.h>
#include <base/gui/textbox.h>
#include <base/gui/treeview.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace editor {

namespace {

/// The handler lists every layout viewer consults, filled by the first one
struct Registries {
	std::vector<SceneNodeType*> nodes;
	std::vector<DrawableType*> drawables;
	bool filled = false;
	// The lists own their handlers, so a handler given to addNodeType or addDrawableType must come
	// from new and be added once.
	~Registries() {
		for(SceneNodeType* t : nodes) delete t;
		for(DrawableType* t : drawables) delete t;
	}
};

Registries& registries() {
	// Built on first use, so handlers can be added before a viewer exists.
	static Registries lists;
	return lists;
}

bool contains(const char* text, const char* part) { return text && strstr(text, part); }

/// The listener nodes and the gizmo are the editor's own, not the scene's
bool isHelperNode(const base::SceneNode* node) { return dynamic_cast<const SceneListenerNode*>(node) != nullptr; }
// Tells the gizmo apart from the scene's own drawables, since it is attached to the scene root
// like them.
bool isHelperDrawable(const base::Drawable* drawable) { return dynamic_cast<const Gizmo*>(drawable) != nullptr; }

base::SceneNode* nodeOf(const gui::TreeNode* row) {
	const gui::Any& value = row->getValue(0);
	// The cast asks for the very pointer type that fillRow stores, so a drawable's row gives null
	// here, as a node's row does in drawableOf. That is how the two kinds of row are told apart.
	base::SceneNode* const* node = value.cast<base::SceneNode*>();
	return node ? *node : nullptr;
}

base::Drawable* drawableOf(const gui::TreeNode* row) {
	base::Drawable* const* drawable = row->getValue(0).cast<base::Drawable*>();
	return drawable ? *drawable : nullptr;
}

template<class T> const char* nameIn(base::ResourceManager<T>* manager, const T* resource) {
	// "None" means that nothing is assigned; "Unknown" means that there is a resource but no
	// manager or no name for it.
	if(!resource) return "None";
	const char* name = manager ? manager->getName(resource) : nullptr;
	return name ? name : "Unknown";
}

void addNamedLine(gui::Widget* category, const char* label, const char* name) {
	base::String text = base::String::format("%s%s", label, name);
	LayoutProperties::addLabel(category, text);
}

}

// ---- Type handlers --------------------------------------------------------------------------------

SceneNodeType::SceneNodeType() : m_node(nullptr), m_position(0, 0, 0), m_scale(0, 0, 0) {}

bool SceneNodeType::matches(const base::SceneNode*) const { return true; }

void SceneNodeType::getInfo(const base::SceneNode* node, base::String& name, int& icon, bool& visible) const {
	name = node->getName();
	icon = 0;
	visible = node->isVisible();
}

void SceneNodeType::setVisible(base::SceneNode* node, bool visible) { node->setVisible(visible); }

void SceneNodeType::createProperties(gui::Widget* panel, base::SceneNode* node) {
	// One handler object serves all the nodes it matches, so these fields describe just the node
	// now shown. The copied transform is what update compares against to see whether something
	// else moved the node.
	m_node = node;
	if(!node) return;
	m_position = node->getPosition();
	m_orientation = node->getOrientation();
	m_scale = node->getScale();
	LayoutProperties::addTransform(panel, node);
}

void SceneNodeType::update(gui::Widget* panel) {
	if(!m_node || !panel) return;
	// The spin box being typed into keeps what is typed
	auto set = [panel](const char* name, float value) {
		// The names are those given by addTransform, p1 to s3. A box that is not in the panel is
		// passed over, so a handler may show fewer of them.
		gui::SpinboxFloat* box = panel->getWidget<gui::SpinboxFloat>(name);
		if(!box || box->hasFocus() || (box->getTextbox() && box->getTextbox()->hasFocus())) return;
		box->setValue(value, false);
	};
	if(m_node->getPosition() != m_position) {
		m_position = m_node->getPosition();
		set("p1", m_position.x);
		set("p2", m_position.y);
		set("p3", m_position.z);
	}
	// The boxes run w, x, y, z, so o1 is w; the callbacks in addTransform use the same order.
	if(m_node->getOrientation() != m_orientation) {
		m_orientation = m_node->getOrientation();
		set("o1", m_orientation.w);
		set("o2", m_orientation.x);
		set("o3", m_orientation.y);
		set("o4", m_orientation.z);
	}
	if(m_node->getScale() != m_scale) {
		m_scale = m_node->getScale();
		set("s1", m_scale.x);
		set("s2", m_scale.y);
		set("s3", m_scale.z);
	}
}

bool DrawableType::matches(const base::Drawable*) const { return true; }

void DrawableType::getInfo(const base::Drawable* drawable, base::String& name, int& icon, bool& visible) const {
	name = "Drawable";
	icon = 1;
	visible = drawable->isVisible();
}

void DrawableType::setVisible(base::Drawable* drawable, bool visible) { drawable->setVisible(visible); }

void DrawableType::createProperties(gui::Widget* panel, base::SceneNode*, base::Drawable* drawable) {
	LayoutProperties::addMaterial(panel, drawable);
}

bool DrawableMeshType::matches(const base::Drawable* drawable) const {
	return dynamic_cast<const base::DrawableMesh*>(drawable) != nullptr;
}

void DrawableMeshType::getInfo(const base::Drawable* drawable, base::String& name, int& icon, bool& visible) const {
	// The cast is unchecked: it relies on matches having accepted this drawable first.
	const base::DrawableMesh* mesh = static_cast<const base::DrawableMesh*>(drawable);
	// The order decides the name. The null test must come first because the weights are read from
	// the mesh, and a mesh that is both instanced and skinned is listed as instanced.
	if(!mesh->getMesh()) name = "Null Mesh";
	else if(mesh->getInstanceBuffer()) name = "Instanced mesh";
	else if(mesh->getMesh()->getWeightsPerVertex() > 0) name = "Skinned Mesh";
	else name = "Mesh";
	icon = 1;
	visible = drawable->isVisible();
}

void DrawableMeshType::createProperties(gui::Widget* panel, base::SceneNode*, base::Drawable* drawable) {
	LayoutProperties::addMesh(panel, static_cast<const base::DrawableMesh*>(drawable));
	LayoutProperties::addMaterial(panel, drawable);
}

// ---- Properties -----------------------------------------------------------------------------------

gui::Widget* LayoutProperties::addCategory(gui::Widget* panel, const char* name) {
	if(!panel || !panel->getRoot()) return nullptr;
	// An existing category is given back, so handlers that add to the same name share one pane
	// instead of making a second.
	for(gui::Widget* child : *panel) {
		if(strcmp(child->getName(), name) == 0) return child;
	}
	gui::CollapsePane* category = panel->getRoot()->createWidget<gui::CollapsePane>("category", name);
	if(!category) {
		printf("Error: The layout viewer needs the template 'category'\n");
		return nullptr;
	}
	category->setLayout(new gui::VerticalLayout(2, 2));
	category->setAnchor("lr");
	category->setAutosize(true);
	category->setCaption(name);
	panel->add(category);
	return category;
}

gui::Label* LayoutProperties::addLabel(gui::Widget* parent, const char* caption, int fontSize) {
	if(!parent || !parent->getRoot()) return nullptr;
	gui::Label* label = parent->getRoot()->createWidget<gui::Label>("label");
	if(!label) return nullptr;
	// A size of 0 or less keeps the size the template has.
	if(fontSize > 0) label->setFontSize(fontSize);
	label->setCaption(caption);
	label->setAutosize(true);
	parent->add(label);
	return label;
}

void LayoutProperties::addTransform(gui::Widget* panel, base::SceneNode* node) {
	gui::Widget* category = addCategory(panel, "Transform");
	if(!category || !node) return;
	// The mode and space buttons wait hidden in the details panel, where clearDetails puts them.
	// They are moved into this category and shown, which makes them appear just for a selection
	// that has a transform.
	if(gui::Widget* gizmo = panel->findWidget("gizmo")) {
		category->add(gizmo);
		gizmo->setVisible(true);
	}
	struct Value {
		const char* caption;
		char prefix;
		int count;
	};
	const Value values[3] = { { "Position", 'p', 3 }, { "Orientation", 'o', 4 }, { "Scale", 's', 3 } };
	gui::Root* root = panel->getRoot();
	for(int v = 0; v < 3; ++v) {
		addLabel(category, values[v].caption, 12);
		gui::Widget* row = nullptr;
		for(int i = 0; i < values[v].count; ++i) {
			// At most three boxes side by side: four would be too narrow for a quaternion's digits
			if(!row || (values[v].count > 3 && i == 2)) {
				// Position and scale fit in one row of three. The orientation starts a second row
				// at i == 2, which gives o1 and o2 above o3 and o4.
				row = new gui::Widget(Rect(0, 0, 100, 20), nullptr);
				row->setLayout(new gui::HorizontalLayout(0, 2));
				row->setAnchor("lr");
				category->add(row);
			}
			// A prefix and a digit counted from 1, so the second position box is "p2".
			// SceneNodeType::update looks the boxes up by these names.
			const char name[3] = { values[v].prefix, (char)('1' + i), 0 };
			gui::SpinboxFloat* box = root->createWidget<gui::SpinboxFloat>("spinboxf", name);
			if(!box) continue;
			const vec3& p = node->getPosition();
			const Quaternion& q = node->getOrientation();
			const vec3& s = node->getScale();
			// The rows follow the order of the values table and the columns that of the boxes; the
			// 0 fills the fourth place, which position and scale never reach.
			const float current[3][4] = { { p.x, p.y, p.z, 0 }, { q.w, q.x, q.y, q.z }, { s.x, s.y, s.z, 0 } };
			box->setValue(current[v][i], false);
			box->setAnchor("lr");
			row->add(box);
			// The orientation is kept as typed: a user may want a quaternion that is not of unit length
			box->eventChanged.bind([node, v, i](gui::SpinboxFloat*, float value) {
				// The callback keeps the bare node pointer, so the boxes must not outlive the
				// node. clearDetails deletes them when the selection changes and when the watcher
				// reports the node's deletion. The current value is read again at each edit, so
				// the other components keep what the scene has given them since.
				if(v == 0) {
					vec3 position = node->getPosition();
					(&position.x)[i] = value;
					node->setPosition(position);
				}
				else if(v == 1) {
					Quaternion q = node->getOrientation();
					float* parts[4] = { &q.w, &q.x, &q.y, &q.z };
					*parts[i] = value;
					node->setOrientation(q);
				}
				else {
					vec3 scale = node->getScale();
					(&scale.x)[i] = value;
					node->setScale(scale);
				}
				node->markDirty();
			});
		}
	}
}

void LayoutProperties::addMaterial(gui::Widget* panel, const base::Drawable* drawable) {
	gui::Widget* category = addCategory(panel, "Material");
	if(!category || !drawable) return;
	base::Resources* hub = base::Resources::getInstance();
	base::Material* material = drawable->getMaterial();
	// Written before the pass is looked at, so a drawable without a material still gets a line
	// saying "None".
	addNamedLine(category, "Material: ", nameIn(hub ? &hub->materials : nullptr, material));
	// Just the first pass is described; shader, textures and variables below are those of pass 0.
	base::Pass* pass = material ? material->getPass(0) : nullptr;
	if(!pass) return;
	base::Shader* shader = pass->getShader();
	addNamedLine(category, "Shader: ", nameIn(hub ? &hub->shaders : nullptr, shader));
	if(pass->getTextureCount() > 0) {
		addLabel(category, "Textures", 12);
		for(int slot = 0; slot < pass->getTextureCount(); ++slot) {
			// An empty slot is listed as "None", so the position in the list still tells the slot.
			addNamedLine(category, "  ", nameIn(hub ? &hub->textures : nullptr, pass->getTexture(slot)));
		}
	}
	if(shader) {
		addLabel(category, "Variables", 12);
		for(const base::Shader::UniformInfo& uniform : shader->getUniforms()) addNamedLine(category, "  ", uniform.name);
	}
}

void LayoutProperties::addMesh(gui::Widget* panel, const base::DrawableMesh* drawable) {
	gui::Widget* category = addCategory(panel, "Mesh");
	if(!category || !drawable) return;
	base::Resources* hub = base::Resources::getInstance();
	const base::Mesh* mesh = drawable->getMesh();
	const char* modelName = nullptr;
	const char* meshName = nullptr;
	if(hub && mesh) {
		// The mesh does not say where it came from, so the loaded models are searched for its
		// address. The first match ends both loops: a mesh shared by two models shows the one met
		// first. A mesh made in code is in no model and shows as "Unknown".
		for(auto entry : hub->models) {
			base::Model* model = entry.second;
			for(int i = 0; model && !modelName && i < model->getMeshCount(); ++i) {
				if(model->getMesh(i) != mesh) continue;
				modelName = entry.first;
				meshName = model->getMeshName(i);
			}
			if(modelName) break;
		}
	}
	addNamedLine(category, "Model: ", modelName ? modelName : "Unknown");
	if(modelName) addNamedLine(category, "Mesh: ", meshName ? meshName : "");
	if(const base::Skeleton* skeleton = drawable->getSkeleton()) {
		addLabel(category, base::String::format("Skin: %d weights", mesh ? mesh->getWeightsPerVertex() : 0));
		addLabel(category, base::String::format("Skeleton: %u bones", (unsigned)skeleton->getBoneCount()));
	}
}

// ---- Listener -------------------------------------------------------------------------------------

SceneListenerNode::SceneListenerNode(LayoutViewer* viewer, Watch watch) : base::SceneNode("Listener"), m_viewer(viewer), m_watch(watch) {}

SceneListenerNode::~SceneListenerNode() {
	// The viewer is taken out before the call, so this node reports its end once. A node without a
	// viewer goes silently, which is what the callers of release count on when they delete a
	// listener themselves.
	LayoutViewer* viewer = m_viewer;
	m_viewer = nullptr;
	if(!viewer) return;
	if(m_watch == SCENE) viewer->onSceneDestroyed();
	else viewer->onSelectionDestroyed();
}

// ---- Viewer ---------------------------------------------------------------------------------------

LayoutViewer::LayoutViewer()
	: m_window(nullptr), m_details(nullptr), m_gizmoPanel(nullptr), m_tree(nullptr), m_filter(nullptr), m_clearFilter(nullptr),
	  m_selectedNode(nullptr), m_selectedDrawable(nullptr), m_selectedType(nullptr), m_listener(nullptr), m_rootChildCount(0),
	  m_gizmo(nullptr), m_gizmoQueue(10), m_gizmoRoot(nullptr), m_watcher(nullptr) {}

LayoutViewer::~LayoutViewer() {
	// Both helpers still alive means their parents are: a parent deletes them with itself, and they report it
	unwatchSelection();
	// The handler lives on in the shared lists after this viewer, so it must not keep the node.
	if(m_selectedType) m_selectedType->forgetNode();
	// Detaches from the scene root, which is still alive if the gizmo is: onSceneDestroyed removes
	// the gizmo earlier otherwise.
	removeGizmo();
	if(m_listener) {
		// Released first, so that deleting the listener does not call onSceneDestroyed on a viewer
		// that is being destroyed.
		m_listener->release();
		delete m_listener;
	}
	Gizmo::releaseShared();
}

void LayoutViewer::fillRegistries() {
	Registries& lists = registries();
	if(lists.filled) return;
	// The flag, not the size of the lists, tells that the defaults are in, since handlers may have
	// been added before the first viewer.
	lists.filled = true;
	// The defaults go to the end because the first match wins. SceneNodeType and DrawableType
	// accept everything, so a handler placed after them would never be asked; DrawableMeshType
	// therefore comes before DrawableType.
	lists.nodes.push_back(new SceneNodeType());
	lists.drawables.push_back(new DrawableMeshType());
	lists.drawables.push_back(new DrawableType());
}

void LayoutViewer::addNodeType(SceneNodeType* type) {
	// Inserted at the front, so the handler added last is asked first and can take over nodes that
	// an earlier one also matches.
	if(type) registries().nodes.insert(registries().nodes.begin(), type);
}

void LayoutViewer::addDrawableType(DrawableType* type) {
	if(type) registries().drawables.insert(registries().drawables.begin(), type);
}

SceneNodeType* LayoutViewer::getNodeType(const base::SceneNode* node) {
	// Once the lists are filled the default at the end matches every node, so null can be returned
	// just before that.
	for(SceneNodeType* type : registries().nodes) if(type->matches(node)) return type;
	return nullptr;
}

DrawableType* LayoutViewer::getDrawableType(const base::Drawable* drawable) {
	for(DrawableType* type : registries().drawables) if(type->matches(drawable)) return type;
	return nullptr;
}

void LayoutViewer::initialise() {
	fillRegistries();
	// If the layout fails to load, the widget pointers stay null; the other methods test them, so
	// the viewer then does nothing.
	m_window = loadLayout("layout.xml");
	if(!m_window) {
		printf("Error: Missing layout viewer widget\n");
		return;
	}
	addToggleButton(m_window, "editors", "scene");
	m_filter = m_window->getWidget<gui::Textbox>("filter");
	m_clearFilter = m_window->getWidget<gui::Button>("clearfilter");
	m_details = m_window->findWidget("details");
	m_gizmoPanel = m_window->findWidget("gizmo");
	m_tree = m_window->getWidget<gui::TreeView>("tree");
	const char* const names[] = { "filter", "clearfilter", "details", "gizmo", "tree" };
	// Must keep the order of the names above, as the index pairs them in the warning. A missing
	// widget is no error: each use tests its pointer, though without "details" onSelected returns
	// at once and nothing can be selected.
	const void* const found[] = { m_filter, m_clearFilter, m_details, m_gizmoPanel, m_tree };
	for(int i = 0; i < 5; ++i) {
		if(!found[i]) base::print("Warning: The layout viewer has no widget '%s'\n", base::Plain(names[i]));
	}

	if(m_tree) {
		m_tree->eventItemChanged.bind(this, &LayoutViewer::onItemChanged);
		m_tree->eventSelected.bind(this, &LayoutViewer::onSelected);
		m_tree->eventCustomItem.bind(this, &LayoutViewer::fillRowWidget);
	}
	if(m_filter) m_filter->eventChanged.bind(this, &LayoutViewer::onFilterChanged);
	if(m_clearFilter) m_clearFilter->eventPressed.bind([this](gui::Button*) {
		// The tree is rebuilt here directly, so it does not depend on whether setText reports a
		// change.
		if(m_filter) m_filter->setText("");
		refresh();
	});
	if(m_gizmoPanel) {
		const char* const modes[] = { "move", "rotate", "scale" };
		const char* const spaces[] = { "global", "parent", "local" };
		for(int i = 0; i < 3; ++i) {
			// The index is the mode or space number itself, so both arrays must list the names in
			// the order that setGizmoMode and setGizmoSpace use.
			if(gui::Button* b = m_gizmoPanel->getWidget<gui::Button>(modes[i])) b->eventPressed.bind([this, i](gui::Button*) { setGizmoMode(i); });
			if(gui::Button* b = m_gizmoPanel->getWidget<gui::Button>(spaces[i])) b->eventPressed.bind([this, i](gui::Button*) { setGizmoSpace(i); });
		}
	}
	// Brings the gizmo buttons into the details panel and hides them, the state that addTransform
	// expects.
	clearDetails();
}

bool LayoutViewer::isVisible() const { return m_window && m_window->isVisible(); }

void LayoutViewer::show() {
	if(m_window) m_window->setVisible(true);
	if(m_selectedNode) selectNode(m_selectedNode);
}

void LayoutViewer::hide() {
	// Drops the selected node and its watcher, so nothing is held in the scene for a hidden
	// viewer's selection. The removeGizmo below does nothing if this has removed the gizmo
	// already.
	onSelected(m_tree, nullptr);
	if(m_tree) m_tree->clearSelection();
	removeGizmo();
}

void LayoutViewer::onFilterChanged(gui::Textbox*, const char*) { refresh(); }

bool LayoutViewer::passesFilter(const base::Drawable* drawable, const char* filter) {
	// Tested before the empty filter, so the gizmo gets no row even when everything is shown.
	if(isHelperDrawable(drawable)) return false;
	if(!filter || !filter[0]) return true;
	DrawableType* type = getDrawableType(drawable);
	if(!type) return false;
	base::String name;
	int icon = 1;
	bool visible = true;
	type->getInfo(drawable, name, icon, visible);
	// The match is a plain part of the text and minds the case: "Mesh" finds "Skinned Mesh" but
	// not "Instanced mesh".
	return contains(name, filter);
}

bool LayoutViewer::passesFilter(const base::SceneNode* node, const char* filter, const base::SceneNode* skip) {
	// An empty filter accepts the node without walking what lies below it.
	if(!filter || !filter[0]) return true;
	SceneNodeType* type = getNodeType(node);
	if(!type) return false;
	base::String name;
	int icon = 0;
	bool visible = true;
	type->getInfo(node, name, icon, visible);
	if(contains(name, filter)) return true;
	// A node also passes when something below it does, so the rows that lead to a match stay in
	// the tree. With the filter "lamp", a node "room" is kept for its child "lamp1". What the
	// handler hides from the tree is not searched, or a row would appear without a visible reason.
	if(type->showDrawables()) {
		for(const base::Drawable* d : node->getDrawables()) if(passesFilter(d, filter)) return true;
	}
	if(type->showChildren()) {
		for(const base::SceneNode* child : node->getChildren()) {
			// The skipped node is handed down, so it is left out with its whole branch at any
			// depth.
			if(child != skip && !isHelperNode(child) && passesFilter(child, filter, skip)) return true;
		}
	}
	return false;
}

void LayoutViewer::fillRow(gui::TreeNode* row, base::SceneNode* node, const char* filter) {
	SceneNodeType* type = getNodeType(node);
	// Row 0 must hold exactly a SceneNode pointer and the handler goes beside it: nodeOf and
	// getSelection ask for these types.
	row->setValue(0u, gui::Any(node));
	row->setValue(1u, gui::Any(type));
	if(node == m_selectedNode && !m_selectedDrawable) row->select();
	if(!type || type->showDrawables()) {
		// Drawables come before child nodes. selectNode relies on this when it takes child 0 for
		// the drawable of its node.
		for(base::Drawable* d : node->getDrawables()) {
			if(!passesFilter(d, filter)) continue;
			gui::TreeNode* child = row->addChild(new gui::TreeNode(nullptr));
			child->setValue(0u, gui::Any(d));
			child->setValue(1u, gui::Any(getDrawableType(d)));
			if(d == m_selectedDrawable && node == m_selectedNode) child->select();
		}
	}
	if(!type || type->showChildren()) {
		for(base::SceneNode* c : node->getChildren()) {
			// The filter is applied to each child again, so a node shown for its own name does not
			// bring along children that do not match.
			if(isHelperNode(c) || !passesFilter(c, filter)) continue;
			fillRow(row->addChild(new gui::TreeNode(nullptr)), c, filter);
		}
	}
}

void LayoutViewer::refresh() {
	base::SceneNode* root = getOwner() ? getOwner()->getSceneRoot() : nullptr;
	if(!root || !m_tree) return;
	// A selection of another scene goes with it
	if(m_gizmoRoot && m_gizmoRoot != root) onSelected(m_tree, nullptr);
	if(!m_listener) m_listener = new SceneListenerNode(this, SceneListenerNode::SCENE);
	// The listener sits under the scene root, whose deletion then reaches the viewer through
	// onSceneDestroyed.
	root->addChild(m_listener);

	// Rows are compared by the address they hold; none of them is read
	std::vector<const void*> collapsed;
	gui::Any selected;
	std::vector<gui::TreeNode*> stack(1, m_tree->getRootNode());
	while(!stack.empty()) {
		gui::TreeNode* row = stack.back();
		stack.pop_back();
		// Rows are about to be deleted, so the collapsed ones are remembered by the node they
		// show. Rows with children are node rows, as fillRow adds none below a drawable.
		if(row->getChildCount() && !row->isExpanded()) collapsed.push_back(nodeOf(row));
		if(row->isSelected()) selected = row->getValue(0);
		for(gui::TreeNode* child : *row) stack.push_back(child);
	}

	const char* filter = m_filter ? m_filter->getText() : "";
	gui::TreeNode* top = m_tree->getRootNode();
	// The selection is cleared while its row still exists, before clear removes the rows.
	m_tree->clearSelection();
	top->clear();
	fillRow(top, root, filter);
	top->expand(true);
	stack.assign(1, top);
	gui::TreeNode* reselect = nullptr;
	while(!stack.empty()) {
		gui::TreeNode* row = stack.back();
		stack.pop_back();
		// Compares the stored value, so a node or a drawable finds its new row. If it is gone or
		// filtered out, no row is selected here.
		if(!selected.empty() && !reselect && row->getValue(0) == selected) reselect = row;
		if(row->getChildCount()) {
			base::SceneNode* node = nodeOf(row);
			// The top row is left out, so the tree opens at least one level. Nodes that are new
			// since the last refresh are not in the list and start expanded.
			bool wasCollapsed = row != top && std::find(collapsed.begin(), collapsed.end(), (const void*)node) != collapsed.end();
			row->expand(!wasCollapsed);
		}
		for(gui::TreeNode* child : *row) stack.push_back(child);
	}
	if(reselect) {
		m_tree->scrollToNode(reselect);
		reselect->select();
	}
	if(m_clearFilter) m_clearFilter->setEnabled(filter && filter[0]);
	// Counted after the listener was added, so it is included on both sides when update compares.
	// With the new snapshot this keeps update from rebuilding an unchanged scene every frame.
	m_rootChildCount = (int)root->getChildCount();
	takeSnapshot(m_snapshot);
}

// The first row, depth first in tree order, that the test accepts
template<class Test> static gui::TreeNode* findRowWhere(gui::TreeView* tree, Test test) {
	std::vector<gui::TreeNode*> stack(1, tree->getRootNode());
	while(!stack.empty()) {
		gui::TreeNode* row = stack.back();
		stack.pop_back();
		if(test(row)) return row;
		// Pushed from last to first, so the stack gives the first child back first and the walk
		// follows the order on screen.
		for(auto i = row->getChildCount(); i > 0; --i) stack.push_back(row->getChildAt(i - 1));
	}
	return nullptr;
}

gui::TreeNode* LayoutViewer::findRow(const base::SceneNode* node) const {
	if(!m_tree || !node) return nullptr;
	return findRowWhere(m_tree, [node](gui::TreeNode* row) { return nodeOf(row) == node; });
}

gui::TreeNode* LayoutViewer::findRow(const base::Drawable* drawable) const {
	if(!m_tree || !drawable) return nullptr;
	return findRowWhere(m_tree, [drawable](gui::TreeNode* row) { return drawableOf(row) == drawable; });
}

void LayoutViewer::selectNode(base::SceneNode* node) {
	gui::TreeNode* row = findRow(node);
	// A node with a single drawable selects that drawable's row, which shows the mesh and material
	// along with the transform. If the filter hides the drawable, child 0 may be a node, and the
	// node's own row is kept. A null node never gets this far, as findRow gives no row for it.
	if(row && node->getDrawableCount() == 1 && row->getChildCount() > 0 && drawableOf(row->getChildAt(0))) row = row->getChildAt(0);
	if(row) {
		row->select();
		row->expandParents();
		m_tree->scrollToNode(row);
	}
	// Without a row, for a null node or one that the filter hides, this clears the selection.
	onSelected(m_tree, row);
}

bool LayoutViewer::inScene(const base::SceneNode* node) const {
	base::SceneNode* root = getOwner() ? getOwner()->getSceneRoot() : nullptr;
	if(!node || !root) return false;
	std::vector<const base::SceneNode*> stack(1, root);
	while(!stack.empty()) {
		const base::SceneNode* n = stack.back();
		stack.pop_back();
		// Just the addresses are compared and the given node is never read, so the question may be
		// asked about a node that has been deleted.
		if(n == node) return true;
		for(const base::SceneNode* child : n->getChildren()) stack.push_back(child);
	}
	return false;
}

void LayoutViewer::takeSnapshot(std::vector<const void*>& out) const {
	// The vector is refilled in a fixed walking order, so two snapshots of an unchanged scene are
	// equal. Names and visibility are not part of it: changing those does not rebuild the tree.
	out.clear();
	base::SceneNode* root = getOwner() ? getOwner()->getSceneRoot() : nullptr;
	if(!root) return;
	std::vector<const base::SceneNode*> stack(1, root);
	while(!stack.empty()) {
		const base::SceneNode* n = stack.back();
		stack.pop_back();
		out.push_back(n);
		// The gizmo and the listener nodes are left out, as otherwise selecting a node would
		// itself count as a change of the scene.
		for(const base::Drawable* d : n->getDrawables()) if(d != m_gizmo) out.push_back(d);
		for(const base::SceneNode* child : n->getChildren()) if(!isHelperNode(child)) stack.push_back(child);
	}
}

bool LayoutViewer::getSelection(const gui::TreeNode* row, LayoutSelection& out) const {
	// Reset first, but a false result may still leave pointers in it that are no longer valid, so
	// callers must test the result before they read them.
	out = LayoutSelection();
	if(!row) return false;
	if(base::Drawable* drawable = drawableOf(row)) {
		const gui::TreeNode* parent = row->getParent();
		out.drawable = drawable;
		out.drawableType = row->getValue(1).get<DrawableType*>(nullptr);
		// A drawable's row does not store its owner: the node is the one shown by the parent row.
		out.node = parent ? nodeOf(parent) : nullptr;
		out.nodeType = parent ? parent->getValue(1).get<SceneNodeType*>(nullptr) : nullptr;
	}
	else {
		out.node = nodeOf(row);
		out.nodeType = row->getValue(1).get<SceneNodeType*>(nullptr);
	}
	// A row may outlive what it showed until the next refresh: only what is still there is taken
	if(!inScene(out.node)) return false;
	// Comes after inScene because it reads the node, which is known to exist just from that test.
	if(out.drawable && !out.node->hasDrawable(out.drawable)) return false;
	return true;
}

void LayoutViewer::fillRowWidget(gui::TreeNode* row, gui::Widget* widget) {
	// Made from a template, the row's children are its parts
	const std::vector<gui::Widget*>& parts = widget->getChildren();
	// The parts are found by position: icon, label and checkbox, in that order. A template with
	// fewer parts gives null for the rest, which is tested below.
	gui::Icon* icon = gui::Widget::cast<gui::Icon>(parts.size() > 0 ? parts[0] : nullptr);
	gui::Label* label = gui::Widget::cast<gui::Label>(parts.size() > 1 ? parts[1] : nullptr);
	gui::Checkbox* box = gui::Widget::cast<gui::Checkbox>(parts.size() > 2 ? parts[2] : nullptr);
	base::String name("ERROR");
	int iconIndex = 0;
	bool visible = true;
	LayoutSelection s;
	const bool nodeRow = drawableOf(row) == nullptr;
	// A stale row gets a fixed text, so nothing is read from a node or drawable that may be gone.
	if(!getSelection(row, s)) name = "Removed";
	else if(nodeRow) {
		if(s.nodeType) s.nodeType->getInfo(s.node, name, iconIndex, visible);
		if(name.empty()) name = "Scene Node";
	}
	else {
		iconIndex = 1;
		if(s.drawableType) s.drawableType->getInfo(s.drawable, name, iconIndex, visible);
	}
	if(icon) icon->setIcon(iconIndex);
	if(label) label->setCaption(name);
	if(box) {
		box->setChecked(visible);
		// Drawables have no checkbox shown; their visibility is changed through the node's row.
		box->setVisible(nodeRow);
	}
}

void LayoutViewer::onItemChanged(gui::TreeView*, gui::TreeNode* row, gui::Widget* widget) {
	gui::Checkbox* box = gui::Widget::cast<gui::Checkbox>(widget);
	LayoutSelection s;
	if(!box || !getSelection(row, s)) return;
	if(s.drawable) s.drawable->setVisible(box->isChecked());
	else s.node->setVisible(box->isChecked());
}

void LayoutViewer::clearDetails() {
	if(!m_details) return;
	// The gizmo buttons are loaded once with the layout and used for every selection, so they are
	// taken out before the children are deleted. They may lie inside the Transform category rather
	// than directly in the panel.
	if(m_gizmoPanel) m_gizmoPanel->removeFromParent();
	m_details->deleteChildren();
	if(m_gizmoPanel) {
		m_details->add(m_gizmoPanel);
		m_gizmoPanel->setVisible(false);
	}
}

void LayoutViewer::onSelected(gui::TreeView*, gui::TreeNode* row) {
	if(!m_details) return;
	// The boxes go first, since their callbacks hold the node that is being let go.
	clearDetails();
	if(m_selectedType) m_selectedType->forgetNode();
	LayoutSelection s;
	// No row and a row whose object has left the scene end the same way, with nothing selected.
	if(!row || !getSelection(row, s)) {
		removeGizmo();
		unwatchSelection();
		m_selectedNode = nullptr;
		m_selectedDrawable = nullptr;
		m_selectedType = nullptr;
		return;
	}
	m_selectedNode = s.node;
	m_selectedType = s.nodeType;
	m_selectedDrawable = s.drawable;
	watchSelection();
	// A drawable's row fills the panel from both handlers: the transform of its node first, then
	// the mesh and material.
	if(s.nodeType) s.nodeType->createProperties(m_details, s.node);
	if(s.drawableType && s.drawable) s.drawableType->createProperties(m_details, s.node, s.drawable);
	if(!s.nodeType) return;
	createGizmo();
	if(!m_gizmo) return;
	// The gizmo gets the local transform and the parent's matrix apart, because it is attached to
	// the scene root and not to the node's parent.
	m_gizmo->setPosition(s.node->getPosition());
	m_gizmo->setOrientation(s.node->getOrientation());
	m_gizmo->setScale(s.node->getScale());
	m_gizmo->setParentTransform(s.node->getParent() ? s.node->getParent()->getDerivedTransform() : Matrix());
}

void LayoutViewer::watchSelection() {
	// Going from a node to its own drawable keeps the watcher that is already there.
	if(m_watcher && m_watcher->getParent() == m_selectedNode) return;
	unwatchSelection();
	if(!m_selectedNode) return;
	m_watcher = new SceneListenerNode(this, SceneListenerNode::SELECTION);
	// As a child of the node it is deleted along with it, and its destructor then calls
	// onSelectionDestroyed.
	m_selectedNode->addChild(m_watcher);
}

void LayoutViewer::unwatchSelection() {
	if(!m_watcher) return;
	// Released first, so that this deletion is not reported as the end of the selected node.
	m_watcher->release();
	delete m_watcher;
	m_watcher = nullptr;
}

void LayoutViewer::onSelectionDestroyed() {
	// Called from inside the node's deletion: the node, its drawables and its type record are let go
	m_watcher = nullptr;
	m_selectedNode = nullptr;
	m_selectedDrawable = nullptr;
	// The handler would otherwise go on reading the deleted node in its next update.
	if(m_selectedType) m_selectedType->forgetNode();
	m_selectedType = nullptr;
	clearDetails();
	removeGizmo();
	if(m_tree) m_tree->clearSelection();
}

void LayoutViewer::onSceneDestroyed() {
	m_listener = nullptr;
	// The watcher may still be waiting in the scene's own list of nodes to delete: it is left to that
	if(m_watcher) m_watcher->release();
	m_watcher = nullptr;
	m_selectedNode = nullptr;
	m_selectedDrawable = nullptr;
	if(m_selectedType) m_selectedType->forgetNode();
	m_selectedType = nullptr;
	clearDetails();
	removeGizmo();
	if(m_tree) {
		m_tree->clearSelection();
		// The rows hold addresses of the deleted scene. The top row stays for the next scene, so
		// its value is emptied separately.
		m_tree->getRootNode()->clear();
		m_tree->getRootNode()->setValue(0u, gui::Any());
	}
	m_snapshot.clear();
	m_rootChildCount = 0;
}

void LayoutViewer::createGizmo() {
	base::SceneNode* root = getOwner() ? getOwner()->getSceneRoot() : nullptr;
	// An existing gizmo is kept when the selection moves on, and with it the chosen mode; a new
	// one starts with "move" and "global".
	if(m_gizmo || !root) return;
	m_gizmo = new Gizmo();
	m_gizmo->setQueue((unsigned)m_gizmoQueue);
	root->attach(m_gizmo);
	// Remembered because the owner may have another scene root by the time the gizmo is removed,
	// and it must be detached from this one.
	m_gizmoRoot = root;
	setGizmoMode(0);
	setGizmoSpace(0);
}

void LayoutViewer::removeGizmo() {
	if(!m_gizmo) return;
	// Detached before it is deleted, or the root would keep a pointer to freed memory.
	if(m_gizmoRoot) m_gizmoRoot->detach(m_gizmo);
	delete m_gizmo;
	m_gizmo = nullptr;
	m_gizmoRoot = nullptr;
}

void LayoutViewer::markButtons(const char* const names[3], int chosen) {
	for(int i = 0; i < 3 && m_gizmoPanel; ++i) {
		// At most one of the three is marked: the button whose position in the names equals the
		// chosen number.
		if(gui::Button* b = m_gizmoPanel->getWidget<gui::Button>(names[i])) b->setSelected(i == chosen);
	}
}

void LayoutViewer::setGizmoMode(int mode) {
	if(m_gizmo) m_gizmo->setMode(mode);
	const char* const names[3] = { "move", "rotate", "scale" };
	markButtons(names, mode);
}

void LayoutViewer::setGizmoSpace(int space) {
	if(m_gizmo) {
		if(space == 0) m_gizmo->setSpace(Quaternion());
		else if(space == 1) {
			base::SceneNode* parent = m_selectedNode ? m_selectedNode->getParent() : nullptr;
			// Reads the parent's transform at this moment. A node without a parent gets the
			// identity matrix, the same as global.
			m_gizmo->setSpaceFromMatrix(parent ? parent->getDerivedTransform() : Matrix());
		}
		else m_gizmo->setLocalSpace();
	}
	const char* const names[3] = { "global", "parent", "local" };
	markButtons(names, space);
}

void LayoutViewer::update() {
	SceneEditor* owner = getOwner();
	base::SceneNode* root = owner ? owner->getSceneRoot() : nullptr;
	if(!isVisible() || !root) return;

	// The world deletes nodes whenever it likes: a node that left the scene is let go at once, and
	// any change of the scene's nodes or drawables rebuilds the tree before a stale row is drawn
	if(m_selectedNode && (!inScene(m_selectedNode) || (m_selectedDrawable && !m_selectedNode->hasDrawable(m_selectedDrawable)))) {
		onSelected(m_tree, nullptr);
		if(m_tree) m_tree->clearSelection();
	}
	std::vector<const void*> now;
	takeSnapshot(now);
	// A missing listener also means that no tree was built for this scene yet, as after
	// onSceneDestroyed.
	if((int)root->getChildCount() != m_rootChildCount || now != m_snapshot || !m_listener) refresh();

	gui::Root* gui = owner->getGUI();
	// The game's own panels (the chart, the hold, the shop) lie over the scene too: a press on one is
	// the panel's, never a pick or a gizmo drag of what lies behind it. The game's GUI takes its input
	// after the editor, so it is asked where the pointer was at its last step
	base::GameState* state = owner->getState();
	base::GUIComponent* game = state ? state->getComponent<base::GUIComponent>() : nullptr;
	const bool overGui = (gui && gui->getHoverWidget()) || (game && game->getRoot() && game->getRoot()->ownsMouse());
	base::Input* input = base::Game::getInput();
	const base::Mouse* mouse = input ? input->getMouse() : nullptr;
	// Runs before the gizmo moves the node, so during a drag the boxes show the new values one
	// update later.
	if(m_selectedType) m_selectedType->update(m_details);
	base::Camera* camera = owner->getCamera();
	if(m_selectedType && m_gizmo && mouse && camera && m_selectedNode) {
		const bool moved = mouse->dx != 0 || mouse->dy != 0;
		MouseRay ray(*camera, vec2((float)mouse->x, (float)mouse->y), base::Game::getSize());
		if(!overGui && mouse->pressed == 1) m_gizmo->beginDrag(ray);
		else if(mouse->released & 1) m_gizmo->endDrag();
		else if(moved && (!overGui || m_gizmo->isDragging())) m_gizmo->drag(ray);

		// The two branches turn the direction round: at rest the gizmo follows the node, in a drag
		// the node follows the gizmo. Doing both at once would let the old transform overwrite the
		// drag.
		if(!m_gizmo->isDragging()) {
			m_gizmo->setPosition(m_selectedNode->getPosition());
			m_gizmo->setOrientation(m_selectedNode->getOrientation());
			m_gizmo->setScale(m_selectedNode->getScale());
			// The parent may have moved on since the node was chosen
			base::SceneNode* parent = m_selectedNode->getParent();
			m_gizmo->setParentTransform(parent ? parent->getDerivedTransform() : Matrix());
		}
		else {
			// A press without movement writes nothing, so holding a handle still does not
			// overwrite what the scene does to the node.
			if(moved) {
				m_selectedNode->setPosition(m_gizmo->getPosition());
				m_selectedNode->setOrientation(m_gizmo->getOrientation());
				m_selectedNode->setScale(m_gizmo->getScale());
			}
			// Claims the mouse for as long as the drag lasts, also in updates without movement.
			owner->consumeInput(base::INPUT_MOUSE);
		}
	}
	// Comes after the gizmo has had its turn, so a press that took hold of a handle does not also
	// pick the object behind it. A press that hits nothing keeps the selection.
	if(mouse && !overGui && mouse->pressed == 1 && (!m_gizmo || !m_gizmo->isDragging())) {
		if(base::SceneNode* hit = pickObject(owner, mouse->getPosition())) selectNode(hit);
	}
}

}
