#pragma once

#include "editor/editorcomponent.h"
#include <vector>

namespace gui { class Widget; }
namespace particle { class Manager; class System; }

namespace editor {

class ParticleEditor;

/// The editor tool that opens particle files: one particle editor window per system, whose changes
/// show at once in the running effects and are saved back to the files.
class ParticleEditorComponent : public EditorComponent {
	public:
	ParticleEditorComponent();
	~ParticleEditorComponent() override;

	void initialise() override;
	/// Whether a text box of an open particle editor lies there
	bool mouseEvent(const Point& position, int button) override;
	/// A file dropped on a text box of an open particle editor is typed into it
	bool dropFile(const Point& position, int button, const char* path) override;

	/// The open-file handler: takes files ending in ".pt" that the resource hub can load
	bool openParticleFile(const char* name);
	/// Raises the editor already showing the system, or opens a new one
	ParticleEditor* openEditor(particle::System* system, const char* name);
	/// Writes every modified system back to its file
	void saveAll();

	/// Editors opened later restart the instances of this manager after changes
	void setParticleManager(particle::Manager* manager) { m_manager = manager; }
	particle::Manager* getParticleManager() const { return m_manager; }
	/// The manager every new component starts with; the program sets its own
	static void setDefaultManager(particle::Manager* manager);

	gui::Widget* getWindow() const { return m_window; }
	const std::vector<ParticleEditor*>& getEditors() const { return m_editors; }
	/// Called by an editor that goes
	void forgetEditor(ParticleEditor* editor);

	private:
	gui::Widget* m_window;
	particle::Manager* m_manager;
	std::vector<ParticleEditor*> m_editors;
};

}
