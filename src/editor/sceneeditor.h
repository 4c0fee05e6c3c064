#pragma once

#include <base/gamestate.h>
#include <base/delegate.h>
#include <base/string.h>
#include <vector>

namespace base { class Camera; class CompositorChain; class FrameBuffer; class Scene; class SceneNode; }
namespace gui { class Root; class Button; }

namespace editor {

class EditorComponent;

/// The in-game editor: closed until its key (F12) is pressed, then its own widgets and tools take the
/// input they are under and draw over the game. The key closes it again, but not while a question of
/// the editor's (a modal window) waits for its answer, and nothing stays over such a question.
class SceneEditor : public base::GameStateComponent {
	public:
	SceneEditor();
	~SceneEditor() override;
	SceneEditor(const SceneEditor&) = delete;
	SceneEditor& operator=(const SceneEditor&) = delete;

	void leave() override;
	void update() override;
	void draw() override;
	void resize(const Point& size) override;
	/// Asks the tools; one that asks the user first opens the editor, where its question shows
	bool quitRequested() override;
	void saveForRecovery() override;

	void setActive(bool active);
	bool isActive() const { return m_active; }
	/// Engine key code that opens and closes the editor; 0 disables it
	void setToggleKey(int key) { m_toggleKey = key; }

	/// Looks up the scene, camera and compositor of the current state's scene component
	bool findScene();
	gui::Root* getGUI() const { return m_gui; }
	base::Camera* getCamera() const { return m_camera; }
	base::Scene* getScene() const { return m_scene; }
	base::CompositorChain* getCompositor() const;
	base::SceneNode* getSceneRoot() const;
	void setScene(base::Scene* scene, base::Camera* camera);
	void setCompositorSlot(base::CompositorChain** slot);
	/// Installs a chain in place of the running one, which is deleted; nothing without a slot
	void setCompositor(base::CompositorChain* chain);

	gui::Button* createIconButton(const char* iconList, const char* icon);
	template<class T> void addFileHandler(T* object, bool (T::*method)(const char*)) {
		Delegate<bool(const char*)> handler;
		handler.bind(object, method);
		m_openHandlers.push_back(handler);
	}
	template<class F> void addFileHandler(const F& callable) {
		Delegate<bool(const char*)> handler;
		handler.bind(callable);
		m_openHandlers.push_back(handler);
	}
	void addDropHandler(const Delegate<bool(const char*)>& handler) { m_dropHandlers.push_back(handler); }
	/// Tries the open handlers, newest first; prints nothing, the caller reports. A handler that knows
	/// the kind of file but cannot open it says so with refuseFile, which ends the search.
	bool openFile(const char* path);
	/// Called by an open handler before it declines a file of its kind: the file it tried and why it
	/// could not be opened (damaged, empty, unreadable), for the caller to report. Said: the loader
	/// has just printed the reason in its own line, and the report adds none
	void refuseFile(const char* path, const char* reason, bool said = false);
	/// Why the last openFile was refused by a handler, as "path: reason"; empty when it was not
	const char* getRefusal() const { return m_refusal.str(); }
	/// openFile, then says what came of it: "Open file", an "Error:" line naming the file a handler
	/// could not open and why, or "No file handlers" when no handler knows the kind; name is shown
	bool openFileAndReport(const char* path, const char* name);
	/// The console's "edit <file>": says what is wrong with a name that cannot name a file (none given,
	/// or cut short by the console's line length, given as cutAt; 0 when it was not), else opens it as
	/// openFileAndReport does
	bool editFile(const char* name, int cutAt = 0);
	bool dropFile(const Point& position, int button, const char* path);
	bool mouseEvent(const Point& position, int button);

	const std::vector<EditorComponent*>& getTools() const { return m_tools; }
	template<class T> T* getTool() const {
		for(EditorComponent* t : m_tools) if(T* r = dynamic_cast<T*>(t)) return r;
		return nullptr;
	}
	/// Adds a tool made on the first opening; the editor owns it
	void addEditor(EditorComponent* (*factory)());
	/// The depth-and-stencil buffer of picking, made by the first pick
	base::FrameBuffer*& getPickBuffer() { return m_pickBuffer; }

	private:
	void registerEditors();
	void createGui();
	/// A question waiting for its answer is raised over whatever was put over it
	void keepQuestionInFront();

	bool m_active;
	int m_toggleKey;
	gui::Root* m_gui;
	base::CompositorChain** m_compositorSlot;
	base::Camera* m_camera;
	base::Scene* m_scene;
	base::FrameBuffer* m_pickBuffer;
	std::vector<EditorComponent*> m_tools;
	std::vector<EditorComponent* (*)()> m_factories;
	std::vector<Delegate<bool(const char*)>> m_openHandlers;
	std::vector<Delegate<bool(const char*)>> m_dropHandlers;
	base::String m_refusal;
	bool m_refusalSaid = false;
};

/// The node owning the nearest depth-writing drawable under a window position (bottom-up pixels), or null
base::SceneNode* pickObject(SceneEditor* editor, const Point& position);

}
