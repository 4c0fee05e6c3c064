#pragma once

namespace gui { class Widget; class Button; }
struct Point;

namespace editor {

class SceneEditor;

/// One tool of the editor: builds its widgets in the editor's root and shows them on its toggle button
class EditorComponent {
	friend class SceneEditor;
	public:
	EditorComponent() : m_owner(nullptr) {}
	virtual ~EditorComponent() {}
	EditorComponent(const EditorComponent&) = delete;
	EditorComponent& operator=(const EditorComponent&) = delete;

	/// Called once, right after the editor made the tool and set its owner
	virtual void initialise() = 0;
	/// Once per step while the editor is open
	virtual void update() {}
	virtual bool isVisible() const { return false; }
	/// Rebuilds the view from the current data
	virtual void refresh() {}
	virtual void show() {}
	virtual void hide() {}
	/// Whether the tool takes the mouse at that window position
	virtual bool mouseEvent(const Point& position, int button);
	/// A file dragged out of the asset browser was released there; true when taken
	virtual bool dropFile(const Point& position, int button, const char* path);
	/// The program is about to end: false when the tool asks something first; it ends the program itself
	/// once answered
	virtual bool quitRequested() { return true; }
	/// The program ends on a signal without asking: unsaved work goes where it can be recovered
	virtual void saveForRecovery() {}

	SceneEditor* getOwner() const { return m_owner; }

	protected:
	/// Loads data/editor/<file> into the editor's root and returns its hidden top widget; null on failure
	gui::Widget* loadLayout(const char* file);
	/// A button on the editor's tool panel that shows the window in front of the others, or hides it
	/// when it is open and nothing covers it
	gui::Button* addToggleButton(gui::Widget* window, const char* iconList, const char* icon);

	private:
	void toggle(gui::Widget* window, gui::Button* button);
	SceneEditor* m_owner;
};

}
