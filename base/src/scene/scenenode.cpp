/*
 * A node of the scene tree with a local position, orientation and scale, and a derived matrix that
 * includes its parents. Setters only mark the node as changed and queue it with the scene; derive
 * later multiplies by the parent's matrix and marks the children in turn. Attaching and detaching
 * carry the scene, the depth and the queue entries through the whole subtree. A node deletes its
 * children when destroyed but leaves its drawables alone.
 */
#include <base/scenenode.h>
#include "ownedtext.h"
#include <cstdio>
#include <base/print.h>
#include <base/scene.h>
#include <cstring>

using namespace base;

SceneNode::SceneNode(const char* name)
	: m_scale(1, 1, 1), m_depth(0), m_visible(true), m_name(copyName(name)), m_scene(nullptr), m_parent(nullptr),
	  m_flags(0) {}

SceneNode::~SceneNode() {
	removeFromParent();
	// Leaving a parent already unlists the node; this covers one without a parent, such as the
	// scene's root or a child released by deleteChildren.
	if(m_scene) m_scene->unqueue(this);
	deleteChildren(false);
	delete[] m_name;
}

void SceneNode::setName(const char* name) {
	// Copied before the old text is freed, so the node's own name may be passed in.
	char* copy = copyName(name);
	delete[] m_name;
	m_name = copy;
}

SceneNode* SceneNode::findChild(const char* name) const {
	if(!name) return nullptr;
	for(SceneNode* child : m_children) {
		if(child->m_name && strcmp(child->m_name, name) == 0) return child;
	}
	return nullptr;
}

bool SceneNode::parentsVisible() const {
	for(const SceneNode* n = m_parent; n; n = n->m_parent) {
		if(!n->m_visible) return false;
	}
	return true;
}

// ---- Transform ----------------------------------------------------------------------------------

void SceneNode::getLocalTransform(Matrix& out) const {
	const float w = m_orientation.w, x = m_orientation.x, y = m_orientation.y, z = m_orientation.z;
	const float lengthSquared = w * w + x * x + y * y + z * z;
	// Dividing by the squared length makes a quaternion of any length give a pure rotation: w = z
	// = 2 has squared length 8, so s is 0.25, m[0] is 0 and m[1] is 1 at unit scale, a quarter
	// turn about z. A zero quaternion gives no rotation.
	const float s = lengthSquared > 0 ? 2 / lengthSquared : 0;
	float* m = out.m;
	// Each scale factor multiplies a whole column, so scaling takes place along the node's own
	// axes before rotation.
	m[0] = (1 - s * (y * y + z * z)) * m_scale.x;
	m[1] = s * (x * y + w * z) * m_scale.x;
	m[2] = s * (x * z - w * y) * m_scale.x;
	m[3] = 0;
	m[4] = s * (x * y - w * z) * m_scale.y;
	m[5] = (1 - s * (x * x + z * z)) * m_scale.y;
	m[6] = s * (y * z + w * x) * m_scale.y;
	m[7] = 0;
	m[8] = s * (x * z + w * y) * m_scale.z;
	m[9] = s * (y * z - w * x) * m_scale.z;
	m[10] = (1 - s * (x * x + y * y)) * m_scale.z;
	m[11] = 0;
	m[12] = m_position.x;
	m[13] = m_position.y;
	m[14] = m_position.z;
	m[15] = 1;
}

// The parent's derived matrix must already be current, which holds in the scene update because
// lists run from shallow to deep.
void SceneNode::derive() {
	Matrix local;
	getLocalTransform(local);
	if(m_parent) multiplyMatrix(m_derived.m, m_parent->m_derived.m, local.m);
	else m_derived = local;
	m_flags &= ~CHANGED;
	for(SceneNode* child : m_children) child->markDirty();
}

const Matrix& SceneNode::updateDerivedTransform() {
	if(!(m_flags & CHANGED) || !m_parent) return m_derived;
	// Parents come first, as deriving the parent marks this node changed again and its own derive
	// must clear that.
	m_parent->updateDerivedTransform();
	derive(); // stays listed; the scene update skips it as it is no longer changed
	return m_derived;
}

// QUEUED says the node is listed, CHANGED that its matrix is out of date. Outside a scene just
// CHANGED is set, and onAttach queues the node later.
void SceneNode::markDirty() {
	if(m_scene && !(m_flags & QUEUED)) m_scene->queueUpdate(this);
	m_flags |= CHANGED;
}

void SceneNode::setPosition(const vec3& position) {
	m_position = position;
	markDirty();
}

void SceneNode::setOrientation(const Quaternion& orientation) {
	m_orientation = orientation;
	markDirty();
}

void SceneNode::setScale(const vec3& scale) {
	m_scale = scale;
	markDirty();
}

void SceneNode::setTransform(const vec3& position, const Quaternion& orientation) {
	m_position = position;
	m_orientation = orientation;
	markDirty();
}

void SceneNode::setTransform(const vec3& position, const Quaternion& orientation, const vec3& scale) {
	m_position = position;
	m_orientation = orientation;
	m_scale = scale;
	markDirty();
}

void SceneNode::setTransform(const Matrix& matrix) {
	m_position = matrix.getTranslation();
	m_orientation.fromMatrix(matrix);
	// m_scale keeps its present value.
	markDirty();
}

void SceneNode::move(const vec3& delta) {
	m_position += delta;
	markDirty();
}

void SceneNode::moveLocal(const vec3& delta) {
	// The delta is turned by the orientation but not scaled, while move adds it along the parent's
	// axes.
	m_position += m_orientation * delta;
	markDirty();
}

void SceneNode::rotate(const Quaternion& rotation) {
	// Multiplying on the right turns the node about its own axes instead of its parent's.
	m_orientation = m_orientation * rotation;
	markDirty();
}

// ---- Hierarchy ----------------------------------------------------------------------------------

void SceneNode::addChild(SceneNode* node) {
	if(!node || node->m_parent == this) return;
	// Looks for the node among this node and its ancestors, since a loop in the tree would keep
	// the walks over parents and children from ending.
	for(const SceneNode* n = this; n; n = n->m_parent) {
		if(n == node) {
			print("Error: Cannot add scene node %s inside itself\n", Name(node->getName()));
			return;
		}
	}
	// Taken from its old parent first, so that it is never in two child lists.
	if(node->m_parent) node->m_parent->removeChild(node);
	m_children.push_back(node);
	node->m_parent = this;
	node->onAttach();
}

SceneNode* SceneNode::createChild(const char* name, const vec3& position) {
	SceneNode* node = new SceneNode(name);
	node->m_position = position;
	node->m_flags |= CHANGED;
	addChild(node);
	return node;
}

// The node is not deleted but handed back to the caller. The last child takes its place, so the
// order of children can change.
bool SceneNode::removeChild(SceneNode* node) {
	for(size_t i = 0; i < m_children.size(); ++i) {
		if(m_children[i] != node) continue;
		m_children[i] = m_children.back();
		m_children.pop_back();
		// Must come before the depth and scene are reset, because unlisting the node needs both.
		node->onDetach();
		node->m_depth = 0;
		node->m_parent = nullptr;
		node->m_scene = nullptr;
		return true;
	}
	return false;
}

bool SceneNode::removeFromParent() { return m_parent && m_parent->removeChild(this); }

void SceneNode::onAttach() {
	// A stale entry under the old depth must not outlive the depth change
	if(m_scene && (m_flags & QUEUED)) m_scene->removeFromUpdates(this);
	m_scene = m_parent ? m_parent->m_scene : nullptr;
	m_depth = m_parent ? m_parent->m_depth + 1 : 0;
	// Children read the scene and depth from their parent, so these are set above first: under a
	// parent of depth 2 this node gets 3 and its children 4.
	for(SceneNode* child : m_children) child->onAttach();
	if(m_scene) m_scene->reserveDepth(this);
	m_flags &= ~CHANGED;
	// The new parent changes the derived matrix, so the node is queued even if nothing local
	// changed.
	markDirty();
}

void SceneNode::onDetach() {
	if(m_scene && (m_flags & QUEUED)) m_scene->removeFromUpdates(this);
	for(SceneNode* child : m_children) child->onDetach();
	m_scene = nullptr;
}

void SceneNode::deleteChildren(bool drawablesToo) {
	// Runs while m_children is still filled, as it also deletes the drawables of the whole
	// subtree.
	if(drawablesToo) deleteDrawables(true);
	std::vector<SceneNode*> children;
	children.swap(m_children);
	for(SceneNode* child : children) {
		// Without a parent the child's destructor does not search for itself in a list. m_scene
		// stays set, so the destructor can still take the child off the update lists.
		child->m_parent = nullptr;
		delete child;
	}
}

// ---- Drawables ----------------------------------------------------------------------------------

bool SceneNode::hasDrawable(const Drawable* drawable) const {
	for(const Drawable* d : m_drawables) {
		if(d == drawable) return true;
	}
	return false;
}

void SceneNode::attach(Drawable* drawable) {
	m_drawables.push_back(drawable);
	// The drawable receives the address of the node's own matrix, so detach it before the node is
	// deleted.
	drawable->setTransform(&m_derived);
}

void SceneNode::detach(Drawable* drawable) {
	for(size_t i = 0; i < m_drawables.size(); ++i) {
		if(m_drawables[i] != drawable) continue;
		m_drawables[i] = m_drawables.back();
		m_drawables.pop_back();
		drawable->setTransform(nullptr);
		return;
	}
}

void SceneNode::deleteDrawables(bool recursive) {
	if(recursive) {
		for(SceneNode* child : m_children) child->deleteDrawables(true);
	}
	// Deletes what is listed, so a drawable must be attached to one node only.
	for(Drawable* d : m_drawables) delete d;
	m_drawables.clear();
}
