#pragma once

#include "editor/nodeeditor.h"
#include <base/string.h>

namespace particle { class Object; class Emitter; }

namespace editor {

/// A particle object in the particle editor's graph: the system, an emitter, an affector, a
/// renderer or an event. Links stand for what owns what.
class ParticleNode : public nodegraph::Node {
	WIDGET_TYPE(ParticleNode, nodegraph::Node)
	public:
	ParticleNode(const Rect& rect, gui::Skin* skin) : Node(rect, skin), nodeType(0), object(nullptr) {}

	void copyData(const gui::Widget* source) override;

	/// Any node but the system's can be deleted
	void setObject(int kind, const char* name, particle::Object* object);
	int getNodeType() const { return nodeType; }
	const char* getName() const { return name.str(); }
	particle::Object* getObject() const { return object; }
	/// Deletes an emitter, affector, renderer or event the node holds
	void deleteObject();

	private:
	int nodeType;
	base::String name;
	particle::Object* object;
};

/// The emitter of an emitter node; null for any other widget
particle::Emitter* emitterOf(gui::Widget* widget);

}
