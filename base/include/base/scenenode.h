#pragma once

#include <base/drawable.h>
#include <base/matrix.h>
#include <base/quaternion.h>
#include <base/vec.h>
#include <cstdint>
#include <vector>

namespace base {

class Scene;

/// A place in the world: local position, orientation and scale, the world matrix derived from
/// them and the parent's, children it owns and drawables that share its world matrix.
class SceneNode {
	friend class Scene;
	public:
	explicit SceneNode(const char* name = nullptr);
	virtual ~SceneNode();
	SceneNode(const SceneNode&) = delete;
	SceneNode& operator=(const SceneNode&) = delete;

	virtual void markDirty();
	virtual void onAttach();
	virtual void onDetach();
	/// Translation x rotation x scale; the orientation need not be normalised
	virtual void getLocalTransform(Matrix& out) const;

	void setName(const char* name);
	const char* getName() const { return m_name ? m_name : ""; }

	const vec3& getPosition() const { return m_position; }
	const Quaternion& getOrientation() const { return m_orientation; }
	const vec3& getScale() const { return m_scale; }
	/// As last derived
	const Matrix& getDerivedTransform() const { return m_derived; }
	/// Derives now when changed, parents first
	const Matrix& updateDerivedTransform();

	void setPosition(const vec3& position);
	void setOrientation(const Quaternion& orientation);
	void setScale(const vec3& scale);
	void setScale(float scale) { setScale(vec3(scale, scale, scale)); }
	void setTransform(const vec3& position, const Quaternion& orientation);
	void setTransform(const vec3& position, const Quaternion& orientation, const vec3& scale);
	/// Rotation and translation only; the scale stays
	void setTransform(const Matrix& matrix);
	void move(const vec3& delta);
	void moveLocal(const vec3& delta);
	void rotate(const Quaternion& rotation);

	SceneNode* getParent() const { return m_parent; }
	Scene* getScene() const { return m_scene; }
	size_t getDepth() const { return m_depth; }
	size_t getChildCount() const { return m_children.size(); }
	SceneNode* getChild(size_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
	SceneNode* findChild(const char* name) const;
	VectorRange<SceneNode> getChildren() const { return m_children; }

	void addChild(SceneNode* node);
	SceneNode* createChild(const char* name, const vec3& position = vec3());
	SceneNode* createChild(const vec3& position = vec3()) { return createChild(nullptr, position); }
	/// The last child takes the removed one's place
	bool removeChild(SceneNode* node);
	bool removeFromParent();
	void deleteChildren(bool drawablesToo = false);

	size_t getDrawableCount() const { return m_drawables.size(); }
	Drawable* getDrawable(size_t index) const { return index < m_drawables.size() ? m_drawables[index] : nullptr; }
	bool hasDrawable(const Drawable* drawable) const;
	VectorRange<Drawable> getDrawables() const { return m_drawables; }
	void attach(Drawable* drawable);
	void detach(Drawable* drawable);
	void deleteDrawables(bool recursive = false);

	bool isVisible() const { return m_visible; }
	void setVisible(bool visible) { m_visible = visible; }
	/// Every ancestor visible; the node itself is not tested
	bool parentsVisible() const;

	bool isChanged() const { return m_flags & CHANGED; }
	bool isQueued() const { return m_flags & QUEUED; }

	protected:
	enum Flags : uint8_t { CHANGED = 1, QUEUED = 2 };
	void derive();

	vec3 m_position;
	Quaternion m_orientation;
	vec3 m_scale;
	Matrix m_derived;
	size_t m_depth;
	bool m_visible;
	char* m_name;
	Scene* m_scene;
	SceneNode* m_parent;
	std::vector<SceneNode*> m_children;
	std::vector<Drawable*> m_drawables;
	uint8_t m_flags;
};

}
