#pragma once

#include <base/scenenode.h>
#include <base/script/variable.h>
#include <base/matrix.h>
#include <base/vec.h>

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
	/// Inside a world the change waits for its next event processing
	void setActive(bool on);
	base::AnimationController* getAnimation() const { return m_animation; }
	const vec4& getCustom() const { return m_custom; }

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
	vec4 m_custom;
};
