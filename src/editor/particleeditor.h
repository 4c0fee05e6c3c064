#pragma once

#include <base/delegate.h>
#include <base/point.h>
#include <base/string.h>
#include <base/script/variable.h>
#include <vector>

namespace gui {
class Widget;
class Root;
class Button;
class Popup;
class Listbox;
class SpinboxFloat;
class Textbox;
class Window;
}
namespace nodegraph { class NodeEditor; class Node; struct Link; }
namespace particle {
class Object;
class System;
class Manager;
class Emitter;
class RenderData;
template<class T> class Definition;
}
struct Colour;
struct BoundingBox2D;

namespace editor {

class ParticleEditorComponent;
class ParticleNode;
class GradientBox;
class GraphBox;

/// One open particle system: a window whose node graph shows the system's emitters, affectors,
/// renderers and events. Links and nodes changed in the graph change the live system at once, and
/// its running instances restart to show structural changes. Selecting a node shows its
/// properties; gradients and value graphs are edited in two windows every particle editor shares.
class ParticleEditor {
	public:
	enum NodeType { SystemNode, EmitterNode, AffectorNode, RenderDataNode, EventNode };
	enum ValueType { Value, Random, Mapped, Graph };

	/// The window is this editor's copy of the layout; the component may be null (no manager)
	ParticleEditor(ParticleEditorComponent* component, particle::System* system, gui::Widget* window, const char* name);
	~ParticleEditor();
	ParticleEditor(const ParticleEditor&) = delete;
	ParticleEditor& operator=(const ParticleEditor&) = delete;

	bool isModified() const { return modified; }
	void setModified() { modified = true; }
	void clearModified() { modified = false; }
	/// An edit was applied to the system: modified, and the copy kept ready for the watchdog made anew
	void edited();
	particle::System* getSystem() const { return system; }
	gui::Widget* getWindow() const { return window; }
	nodegraph::NodeEditor* getGraph() const { return graph; }
	particle::Manager* getManager() const { return manager; }
	void setManager(particle::Manager* m) { manager = m; }
	gui::Popup* getValueTypePopup() const { return valueTypePopup; }

	void setSystem(particle::System* system, const char* name);
	/// Names the file in the window's caption, as the asset browser's grid shows a name: what the
	/// caption's font cannot draw (a control character among it) written out, not dropped
	void showFileName(const char* name);
	ParticleNode* addNode(int kind, const char* name, particle::Object* object);
	void addObjectNode(ParticleNode* parent, particle::Object* object, int kind, Point& position);
	/// The node that holds the object; null when none does
	ParticleNode* findNode(const particle::Object* object) const;
	void selectNode(gui::Widget* node);
	/// Rebuilds every running instance of the system, so they hold nothing the system dropped
	void restartInstances();
	void linkAdded(const nodegraph::Link& link);
	void linkRemoved(const nodegraph::Link& link);
	void onNodeRemoved(nodegraph::Node* node);
	void onListDrag(gui::Widget* list, const Point& local, int buttons);
	/// A new node of the named type as if dragged out of a list; null when it cannot be made
	ParticleNode* createNode(int kind, const char* typeName);

	/// Text typed into a box of the property panel, or of the gradient editor while it shows for this
	/// editor, and not applied yet (no Return, the box not left) is applied as Return would: the
	/// program is about to end. For a recovery copy the running instances are left alone. (The graph
	/// editor's boxes move its point alone; the property takes the graph at its next mouse edit.)
	void applyTypedText(bool forRecovery = false);

	// Property panels
	template<class T> void createPropertiesPanel(const particle::Definition<T>* definition, T* object);
	static ValueType getValueType(const script::Variable& value);
	static script::Variable convertValue(int form, const script::Variable& value);
	Delegate<void(ValueType)> onValueTypeChosen;
	Delegate<void(const script::Variable&)> onValueEdited;

	// Gradient and graph editor windows
	void openGradientEditor(GradientBox* box);
	void applyGradient();
	void openGraphEditor(const script::Variable& value);
	GradientBox* getGradientBox() const;
	GraphBox* getGraphBox() const;
	gui::Widget* getGradientEditor() const { return gradientEditor; }
	gui::Widget* getGraphEditor() const { return graphEditor; }

	private:
	void addTargetEmitters(ParticleNode* eventNode);
	void removeUnreachableEmitters();
	/// Frees what the nodes hold that the system no longer reaches
	void releaseDetached();
	void onZoom(gui::Widget* widget, int delta);
	void onValueTypeItem(gui::Button* item);
	void onWindowClosed(gui::Window* window);
	void fillLists();
	void bindSharedWindows();
	void unbindSharedWindows();
	// Handlers of the shared windows
	void onGradientRange(float min, float max);
	void onGradientKeySelected(GradientBox* box, int index);
	void onGradientKeyChanged(GradientBox* box, int index);
	void onKeyTimeChanged(gui::SpinboxFloat* box, float time);
	void onColourEntered(gui::Textbox* box);
	void onSwatchPressed(gui::Widget* swatch, const Point& p, int buttons);
	void onColourPicked(const Colour& colour);
	void onGraphPointSelected(GraphBox* box, int index);
	void onGraphChanged(GraphBox* box, int index);
	void onGraphXChanged(gui::SpinboxFloat* box, float value);
	void onGraphYChanged(gui::SpinboxFloat* box, float value);
	// Property panel rows
	typedef Delegate<void(const script::Variable&)> Setter;
	typedef Delegate<script::Variable()> Getter;
	void buildValueRow(gui::Widget* row, const script::Variable& value, const Setter& set, const Getter& get);
	gui::SpinboxFloat* addFloatBox(gui::Widget* row, float value);
	/// Deletes the panel's rows; the shared windows stop editing what they showed
	void clearPanel();
	void applyTypedWindowText();

	ParticleEditorComponent* component;
	gui::Widget* window;
	bool modified;
	particle::Manager* manager;
	particle::System* system;
	nodegraph::NodeEditor* graph;
	gui::Popup* valueTypePopup;
	gui::Widget* gradientEditor;
	gui::Widget* graphEditor;
	gui::Root* root;
	bool recovering;	// typed text applied for a recovery copy
	/// The editor the shared windows answer to; null when none
	static ParticleEditor* s_windowsOwner;
};

/// Runs the renderer's new settings through every running instance of its system
void updateRendererInstances(particle::Manager* manager, particle::RenderData* renderer);
/// Replaces the named widget inside a parent by the given one, which takes its place, name and anchor
gui::Widget* replaceWidget(gui::Widget* parent, const char* name, gui::Widget* replacement);

}
