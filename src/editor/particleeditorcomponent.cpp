#include "editor/particleeditorcomponent.h"
#include "editor/particleeditor.h"

namespace editor {

namespace {
particle::Manager* defaultManager = nullptr;
}

void ParticleEditorComponent::setDefaultManager(particle::Manager* manager) {
	defaultManager = manager;
}

ParticleEditorComponent::ParticleEditorComponent() : m_window(nullptr), m_manager(defaultManager) {}

ParticleEditorComponent::~ParticleEditorComponent() {}

void ParticleEditorComponent::forgetEditor(ParticleEditor* editor) {
	for(size_t i = 0; i < m_editors.size(); ++i) {
		if(m_editors[i] == editor) {
			m_editors[i] = m_editors.back();
			m_editors.pop_back();
			return;
		}
	}
}

}
