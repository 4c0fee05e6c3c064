#pragma once

#include <base/scenenode.h>
#include <base/script/variable.h>
#include <base/matrix.h>
#include <base/vec.h>
#include <memory>

namespace base {
class AnimationController;
class Material;
class Model;
}

class World;
class Ship;
class Island;
class Town;
class Inventory;
class Object;

/// A reference to an object that reads as null once the object is deleted, so holders that
/// outlive it (targets, trade partners, shooters) never reach freed memory.
template<class T> class ObjectRef {
	public:
	ObjectRef() {}
	ObjectRef(T* object);
	T* get() const { return m_slot && *m_slot ? static_cast<T*>(*m_slot) : nullptr; }
	T* operator->() const { return get(); }
	operator T*() const { return get(); }
	ObjectRef& operator=(T* object) { return *this = ObjectRef(object); }
	ObjectRef& operator=(const ObjectRef&) = default;
	ObjectRef(const ObjectRef&) = default;
	private:
	std::shared_ptr<Object*> m_slot;
};

/// Base of every game object: a scene node with a data record, drawables made from a model,
/// an optional animation controller and the flag that puts it in its world's update list.
class Object : public base::SceneNode {
	public:
	/// The node takes name, or else the definition's "name"
	Object(script::Variable& definition, const char* name = nullptr);
	/// Deletes the node's own drawables, not those of its children
	~Object() override;

	/// The world has just added the object
	virtual void onAdded() {}
	virtual void update(float dt);
	/// Current transform of a bone of the animated skeleton; identity without one
	virtual const Matrix& getAttachment(const char* bone) const;
	virtual Ship* asShip() { return nullptr; }
	virtual Island* asIsland() { return nullptr; }
	virtual Town* asTown() { return nullptr; }
	virtual Inventory* getInventory() { return nullptr; }

	/// Members "data" (the definition) and "position" (linked to the node)
	script::Variable& getData() { return m_data; }
	World* getWorld() const { return m_world; }
	bool isActive() const { return m_active; }
	/// Inside a world the change waits for its next event processing; the last request of a step wins
	void setActive(bool on);
	base::AnimationController* getAnimation() const { return m_animation; }
	const vec4& getCustom() const { return m_custom; }
	/// Shared slot that holds this object until it is deleted, then null
	const std::shared_ptr<Object*>& getSlot() const { return m_slot; }

	/// How far the farthest corner of the meshes on the node and on its children lies from its origin
	float measureReach() const;
	/// Shows the object as it comes into the view and hides it as it leaves: seen or not at this step.
	/// Only a change is applied, so a node hidden by hand stays hidden while it stays in view.
	void setInView(bool seen);

	/// Adds a drawable per mesh (all, or only the one named onlyMesh); flag bit 0 skins meshes of a
	/// model with a skeleton. Null when the model cannot be loaded.
	base::Model* loadModel(const char* model, unsigned flags = 0, int animationSet = 0, const char* onlyMesh = nullptr);

	/// The material of a material file, texture base name or "#rrggbb" colour. Names that are not
	/// materials get a clone of the fallback (or of the default for the bone count) with their
	/// textures, registered under the name so it is made once.
	static base::Material* getMaterial(const char* name, int bones = 0, const char* fallback = nullptr);

	protected:
	friend class World;
	script::Variable m_data;
	base::AnimationController* m_animation;
	World* m_world;
	bool m_active;
	bool m_wantActive;	// the flag once queued changes are applied
	vec4 m_custom;
	std::shared_ptr<Object*> m_slot;
	bool m_inView = true;
};

template<class T> ObjectRef<T>::ObjectRef(T* object) {
	if(object) m_slot = static_cast<Object*>(object)->getSlot();
}
