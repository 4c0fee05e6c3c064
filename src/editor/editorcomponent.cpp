#include "editor/editorcomponent.h"
#include "editor/sceneeditor.h"
#include "editor/statusline.h"
#include <base/point.h>
#include <base/gui/root.h>
#include <base/gui/button.h>
#include <base/gui/window.h>
#include <cstdio>

namespace editor {

bool EditorComponent::mouseEvent(const Point&, int) {
	return false;
}

bool EditorComponent::dropFile(const Point&, int, const char*) {
	return false;
}

gui::Widget* EditorComponent::loadLayout(const char* file) {
	gui::Root* root = m_owner ? m_owner->getGUI() : nullptr;
	if(!root || !file) return nullptr;
	char path[64];
	snprintf(path, sizeof(path), "./data/editor/%s", file);
	// Every window's status line shows what came of an action, whatever its width
	gui::Root::registerWidget<StatusLine>();
	gui::Widget* top = root->load(path, nullptr, gui::Root::LOAD_ALL);
	if(top) top->setVisible(false);
	return top;
}

void EditorComponent::toggle(gui::Widget* window, gui::Button* button) {
	// An open window under another one is what the person wants to see: it comes up, as it does
	// when clicked, and only a window already in front is hidden
	if(isVisible() && window && window->isVisible() && window->isCovered()) {
		window->raise();
		if(button) button->setSelected(true);
		return;
	}
	bool shown = !isVisible();
	if(window) {
		window->setVisible(shown);
		if(shown) window->raise();
	}
	if(shown) {
		show();
		refresh();
	}
	else hide();
	if(button) button->setSelected(shown);
}

gui::Button* EditorComponent::addToggleButton(gui::Widget* window, const char* iconList, const char* icon) {
	gui::Button* button = m_owner ? m_owner->createIconButton(iconList, icon) : nullptr;
	if(!button) return nullptr;
	button->eventPressed.bind([this, window](gui::Button* b) { toggle(window, b); });
	if(gui::Window* w = gui::Widget::cast<gui::Window>(window)) {
		w->eventClosed.bind([this, button](gui::Window*) {
			button->setSelected(false);
			hide();
		});
	}
	return button;
}

}
