#pragma once

#include <base/point.h>
#include <vector>

namespace gui { class Widget; class Root; }
namespace particle { class Manager; class System; }

namespace editor {

class ParticleEditor;

/// The editor tool that opens particle files: one particle editor window per system.
class ParticleEditorComponent {
	public:
	ParticleEditorComponent();
	virtual ~ParticleEditorComponent();

	/// Editors opened later restart the instances of this manager after changes
	void setParticleManager(particle::Manager* manager) { m_manager = manager; }
	particle::Manager* getParticleManager() const { return m_manager; }
	/// The manager every new component starts with; the program sets its own
	static void setDefaultManager(particle::Manager* manager);

	const std::vector<ParticleEditor*>& getEditors() const { return m_editors; }
	/// Called by an editor that goes
	void forgetEditor(ParticleEditor* editor);

	protected:
	gui::Widget* m_window;
	particle::Manager* m_manager;
	std::vector<ParticleEditor*> m_editors;
};

}
