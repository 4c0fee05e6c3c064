#include "editor/particleeditorcomponent.h"
#include <algorithm>
#include "editor/particleeditor.h"
#include "editor/particlenode.h"
#include "editor/particlewriter.h"
#include "editor/gradientbox.h"
#include "editor/sceneeditor.h"
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/textbox.h>
#include <base/resources.h>
#include <base/resourcemanager.h>
#include <cstdio>
#include <cstring>

namespace editor {

namespace {
particle::Manager* defaultManager = nullptr;
}

void ParticleEditorComponent::setDefaultManager(particle::Manager* manager) {
	defaultManager = manager;
}

ParticleEditorComponent::ParticleEditorComponent() : m_window(nullptr), m_manager(defaultManager) {}

ParticleEditorComponent::~ParticleEditorComponent() {
	// Each editor takes its window out of the editor's root, which outlives the tools
	while(!m_editors.empty()) delete m_editors.back();
}

void ParticleEditorComponent::initialise() {
	gui::Root::registerWidget<GradientBox>();
	gui::Root::registerWidget<ParticleNode>();
	nodegraph::registerWidgets();
	if(getOwner()) getOwner()->addFileHandler(this, &ParticleEditorComponent::openParticleFile);
	m_window = loadLayout("particles.xml");
}

void ParticleEditorComponent::forgetEditor(ParticleEditor* editor) {
	for(size_t i = 0; i < m_editors.size(); ++i) {
		if(m_editors[i] == editor) {
			m_editors[i] = m_editors.back();
			m_editors.pop_back();
			return;
		}
	}
}

bool ParticleEditorComponent::openParticleFile(const char* name) {
	size_t length = name ? strlen(name) : 0;
	if(length < 3 || strcmp(name + length - 3, ".pt") != 0) return false;
	base::Resources* hub = base::Resources::getInstance();
	particle::System* system = hub ? hub->particles.get(name) : nullptr;
	if(!system) return false;
	openEditor(system, name);
	return true;
}

ParticleEditor* ParticleEditorComponent::openEditor(particle::System* system, const char* name) {
	for(ParticleEditor* e: m_editors) {
		if(e->getSystem() == system) {
			e->getWindow()->setVisible(true);
			e->getWindow()->raise();
			return e;
		}
	}
	gui::Root* root = getOwner() ? getOwner()->getGUI() : nullptr;
	if(!m_window || !root) return nullptr;
	gui::Widget* window = m_window->clone();
	if(!window) return nullptr;
	window->setVisible(true);
	gui::Widget* top = root->getRootWidget();
	top->add(window);
	ParticleEditor* editor = new ParticleEditor(this, system, window, name);
	m_editors.push_back(editor);
	if(gui::Button* save = window->getWidget<gui::Button>("save")) save->eventPressed.bind([this](gui::Button*) { saveAll(); });
	// Cascade: a new window never hides exactly behind another
	for(bool moved = true; moved;) {
		moved = false;
		for(gui::Widget* other: *top) {
			if(other != window && other->isVisible() && other->getPosition() == window->getPosition()) {
				window->setPosition(window->getPosition() + Point(16, 16));
				moved = true;
				break;
			}
		}
	}
	// Cascaded windows stay inside the editor's root where they fit in it
	Point size = top->getSize(), at = window->getPosition(), own = window->getSize();
	if(own.x <= size.x) at.x = std::min(at.x, size.x - own.x);
	if(own.y <= size.y) at.y = std::min(at.y, size.y - own.y);
	window->setPosition(at.x, at.y);
	return editor;
}

void ParticleEditorComponent::saveAll() {
	base::Resources* hub = base::Resources::getInstance();
	for(ParticleEditor* e: m_editors) {
		if(!e->isModified()) continue;
		const char* name = hub ? hub->particles.getName(e->getSystem()) : nullptr;
		if(!name) {
			printf("Error: Particle system not in resourve manager\n");
			continue;
		}
		base::String path = base::String::format("data/%s", name);
		// The old file stays whole when the new one cannot be written
		if(writeParticleSystem(e->getSystem(), path.str())) {
			printf("Saved %s\n", path.str());
			e->clearModified();
		}
		else printf("Error: Could not save %s\n", path.str());
	}
}

bool ParticleEditorComponent::mouseEvent(const Point& position, int) {
	for(ParticleEditor* e: m_editors) {
		gui::Widget* parent = e->getWindow() ? e->getWindow()->getParent() : nullptr;
		if(parent && parent->getWidgetAt<gui::Textbox>(position)) return true;
	}
	return false;
}

bool ParticleEditorComponent::dropFile(const Point& position, int, const char* path) {
	for(ParticleEditor* e: m_editors) {
		gui::Widget* parent = e->getWindow() ? e->getWindow()->getParent() : nullptr;
		gui::Textbox* box = parent ? parent->getWidgetAt<gui::Textbox>(position) : nullptr;
		if(!box) continue;
		box->setText(path);
		if(box->eventEnter) box->eventEnter(box);
		return true;
	}
	return false;
}

}
