#pragma once

#include "editor/nodeeditor.h"

namespace base { class Compositor; }

namespace editor {

/// A compositor shown in the compositor graph view; index is its node number in the graph being built
class CompositorNode : public nodegraph::Node {
	WIDGET_TYPE(CompositorNode, nodegraph::Node)
	public:
	CompositorNode(const Rect& rect, gui::Skin* skin) : Node(rect, skin), compositor(nullptr), index(0) {}

	void copyData(const gui::Widget* source) override {
		Node::copyData(source);
		if(const CompositorNode* node = source->cast<CompositorNode>()) {
			compositor = node->compositor;
			index = node->index;
		}
	}

	/// Widens the node until its title and every connector name show whole, up to MAXIMUM_WIDTH;
	/// the connector columns share what is left over
	void fitWidth();

	static constexpr int MAXIMUM_WIDTH = 320;
	base::Compositor* compositor;
	int index;
};

}
