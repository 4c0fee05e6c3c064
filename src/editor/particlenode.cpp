/*
 * Ties a graph node to the particle object it stands for, with its kind and name, and finds the
 * emitter behind a widget.
 */
#include "editor/particlenode.h"
#include "editor/particleeditor.h"
#include <base/particle/emitter.h>

namespace editor {

void ParticleNode::copyData(const gui::Widget* source) {
	Node::copyData(source);
	// The copy points at the same object as its source, so only one of them may delete it.
	if(const ParticleNode* node = source->cast<ParticleNode>()) setObject(node->nodeType, node->name.str(), node->object);
}

void ParticleNode::setObject(int kind, const char* typeName, particle::Object* o) {
	nodeType = kind;
	name = typeName;
	object = o;
	deletable = kind != ParticleEditor::SystemNode;
}

void ParticleNode::deleteObject() {
	// The range test relies on these kinds being consecutive in the enum.
	if(nodeType >= ParticleEditor::EmitterNode && nodeType <= ParticleEditor::EventNode) delete object;
	object = nullptr;
}

particle::Emitter* emitterOf(gui::Widget* widget) {
	ParticleNode* node = gui::Widget::cast<ParticleNode>(widget);
	if(!node || node->getNodeType() != ParticleEditor::EmitterNode) return nullptr;
	return static_cast<particle::Emitter*>(node->getObject());
}

}
