#pragma once

#include <base/quaternion.h>
#include <base/script/variable.h>
#include <base/vec.h>
#include <deque>
#include <vector>

namespace base { class SceneNode; }

class Object;
class Particles;

/// Every game object of one game. Additions, removals and activity changes are queued and
/// carried out in order after the active objects have been updated.
class World {
	public:
	enum EventType { ADD, REMOVE, DELETE, ACTIVATE, DEACTIVATE };
	struct Event {
		int type;
		Object* object;
	};
	/// Makes the node of a shared effect under parent; null leaves the effect out
	typedef Particles* (*EffectFactory)(const char* system, base::SceneNode* parent);
	/// Bursts every emitter of an effect once at a spot
	typedef void (*EffectBurst)(Particles* effect, const vec3& position, const Quaternion& orientation, const vec3& velocity);
	/// The shared effects the game places
	enum Effect { SMOKE = 0, SPLASH = 1, EARTH = 2, HIT = 3 };

	World(script::Variable& data, base::SceneNode* root);
	/// Deletes no object: they are nodes under the scene root and go with the scene
	~World();
	World(const World&) = delete;
	World& operator=(const World&) = delete;

	void addObject(Object* object);
	void removeObject(Object* object, bool destroy);
	void setActive(Object* object, bool active);

	/// Steps the active objects in list order, then applies the queued events
	void update(float dt);
	void processEvents();

	const std::vector<Object*>& getObjects() const { return m_objects; }
	const std::vector<Object*>& getActiveObjects() const { return m_active; }
	/// The shared effect of an index, made from system on first use; null while no factory is set
	Particles* getParticles(int index, const char* system);
	int getParticleSlots() const { return (int)m_effects.size(); }
	/// Places the shared effect of an index (made from its standard file on first use)
	void placeEffect(int index, const vec3& position, const Quaternion& orientation, const vec3& velocity);
	static const char* getEffectFile(int index);
	/// A smoke trail behind an object: it follows the object while the object is in this world,
	/// then stops and goes once its last particle has faded; nothing while no factory is set
	void addTrail(Object* object);
	int getTrailCount() const;
	vec2 getWind() const;
	/// Moves position by step until no island has land under it, checking every island again after
	/// each move (a move off one island may end on another); gives up after limit moves
	vec3 findOpenWater(vec3 position, const vec3& step, int limit = 1000) const;
	/// Whether a ship of a radius sails distance from position on heading with no land under it, the
	/// wind's drift included (a tenth of the wind, at the slowest full sail the heading allows)
	bool isClearAhead(const vec3& position, float heading, float distance, float radius) const;
	/// A start whose bow faces open water: off land as findOpenWater leaves it, turned from heading by
	/// up to a quarter turn either way, the smaller turns first, until distance ahead is clear; with no
	/// clear heading the position moves on by step. Returns the heading; position is updated.
	float findClearStart(vec3& position, float heading, const vec3& step, float distance, float radius, int limit = 1000) const;

	/// The game's rules run on this fixed step, whatever the frame time
	static constexpr float STEP = 1.0f / 60;

	/// How effects are made; the game sets it once the particle scene node exists
	static void setEffectFactory(EffectFactory factory);
	static void setEffectBurst(EffectBurst burst);

	private:
	static void erase(std::vector<Object*>& list, Object* object);
	void updateTrails();

	struct Trail;

	std::deque<Event> m_events;
	base::SceneNode* m_root;
	std::vector<Object*> m_objects;
	std::vector<Object*> m_active;
	script::Variable m_data;
	std::vector<Particles*> m_effects;
	std::vector<Trail> m_trails;
	static EffectFactory s_effectFactory;
	static EffectBurst s_effectBurst;
};
