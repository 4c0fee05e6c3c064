#include "editor/compositornode.h"
#include <base/gui/font.h>
#include <base/gui/label.h>
#include <base/gui/skin.h>
#include <algorithm>

namespace editor {

// Room for a caption in a label part: its text and the skin's margins on both sides
static int captionWidth(const gui::Widget* part, const char* text) {
	const gui::Skin* skin = part ? part->getSkin() : nullptr;
	if(!skin || !skin->font || !text) return 0;
	return skin->font->getTextSize(text, (int)skin->fontSize).x + 2 * skin->getStateRecord(0).textPos.x;
}

// The width a connector row needs to show its whole name beside its socket
static int connectorWidth(const gui::Widget* connector) {
	const gui::Label* text = connector ? connector->getTemplateWidget<gui::Label>("_text") : nullptr;
	if(!text) return connector ? connector->getSize().x : 0;
	return connector->getSize().x - text->getSize().x + captionWidth(text, text->getCaption());
}

void CompositorNode::fitWidth() {
	// Outputs in the inputs' own column stand where addConnector put them
	if(inputArea == outputArea) return;
	int in = 0, out = 0;
	for(const nodegraph::Connector& c : inputs) in = std::max(in, connectorWidth(c.widget));
	for(const nodegraph::Connector& c : outputs) out = std::max(out, connectorWidth(c.widget));
	const gui::Widget* title = getTemplateWidget<gui::Widget>("_text");
	int width = std::max(m_rect.width, std::max(captionWidth(title, getCaption()) + 8, in + out + 12));
	// A very long name is shortened rather than making a node wider than the view
	width = std::min(width, MAXIMUM_WIDTH);
	setSize(width, m_rect.height);

	// The room left over is shared by the two columns; a node at its widest shares out the shortfall
	const int client = outputArea->getParent() ? outputArea->getParent()->getSize().x : width;
	int inWidth = in + std::max(0, client - in - out) / 2;
	if(in + out > client) inWidth = client * in / (in + out);
	const int outWidth = client - inWidth;
	inputArea->setSize(inWidth, inputArea->getSize().y);
	outputArea->setPosition(client - outWidth, outputArea->getPosition().y);
	outputArea->setSize(outWidth, outputArea->getSize().y);
	for(const nodegraph::Connector& c : inputs) c.widget->setSize(inWidth, c.widget->getSize().y);
	for(const nodegraph::Connector& c : outputs) {
		c.widget->setPosition(0, c.widget->getPosition().y);
		c.widget->setSize(outWidth, c.widget->getSize().y);
	}
}

}
