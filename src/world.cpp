/*
 * Holds a game's objects and changes its lists only through a queue. addObject(), removeObject()
 * and setActive() just append events; update() steps the active objects, moves the trails and then
 * lets processEvents() carry the events out in order. Shared effects are made on demand through a
 * factory common to all worlds. The remaining methods query the islands among the objects to find
 * open water and a heading with room to sail.
 */
#include "world.h"
#include "object.h"
#include "island.h"
#include "particles.h"
#include <algorithm>
#include <cmath>

World::EffectFactory World::s_effectFactory = nullptr;
World::EffectBurst World::s_effectBurst = nullptr;

/// A trail's node and the object it follows, until that object leaves the world
struct World::Trail {
	Particles* node;
	ObjectRef<Object> owner;
	// Makes the stop a single act: true until the owner is first found gone, then false while the
	// last particles fade.
	bool following;
};

World::World(script::Variable& data, base::SceneNode* root) : m_root(root), m_data(data) {}

World::~World() {}

void World::addObject(Object* object) {
	m_events.push_back(Event{ ADD, object });
}

void World::removeObject(Object* object, bool destroy) {
	m_events.push_back(Event{ destroy ? DELETE : REMOVE, object });
}

void World::setActive(Object* object, bool active) {
	m_events.push_back(Event{ active ? ACTIVATE : DEACTIVATE, object });
}

void World::update(float dt) {
	// Indexed: updates may only queue changes, so the list stays as it is
	for(size_t i = 0; i < m_active.size(); ++i) m_active[i]->update(dt);
	// Before the events: an object that ends this step still leads its trail to where it ended
	updateTrails();
	processEvents();
}

void World::addTrail(Object* object) {
	Particles* node = object && s_effectFactory ? s_effectFactory("trail.pt", m_root) : nullptr;
	if(!node) return;
	node->moveTo(object->getPosition(), vec3());
	// The object should be in this world by the next updateTrails(). That runs before the queued
	// events, so a trail given to an object that is still only queued would stop at that step.
	m_trails.push_back(Trail{node, object, true});
}

int World::getTrailCount() const {
	return (int)m_trails.size();
}

void World::updateTrails() {
	for(size_t i = 0; i < m_trails.size();) {
		Trail& trail = m_trails[i];
		Object* owner = trail.owner.get();
		// Checks the world as well as the reference, since an object removed without being
		// destroyed still exists but has left.
		if(owner && owner->getWorld() == this) trail.node->moveTo(owner->getPosition(), vec3());
		else if(trail.following) {
			trail.following = false;
			trail.node->stopEmitting();
		}
		else if(trail.node->getParticleCount() == 0) {
			delete trail.node;
			// The last trail fills the gap, and i stays put so that the moved one is looked at in
			// this same pass.
			trail = m_trails.back();
			m_trails.pop_back();
			continue;
		}
		++i;
	}
}

// Does not keep the order: erasing B from A, B, C, D leaves A, D, C. An object not in the list is
// ignored.
void World::erase(std::vector<Object*>& list, Object* object) {
	std::vector<Object*>::iterator i = std::find(list.begin(), list.end(), object);
	if(i == list.end()) return;
	*i = list.back();
	list.pop_back();
}

void World::processEvents() {
	while(!m_events.empty()) {
		Event event = m_events.front();
		// Taken off the queue before it is handled, so events that a handler such as onAdded()
		// queues are appended safely and still run within this call.
		m_events.pop_front();
		Object* object = event.object;
		bool member = std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
		switch(event.type) {
		case ADD:
			if(member || !object) break;
			object->m_world = this;
			object->m_wantActive = object->m_active;
			if(m_root) m_root->addChild(object);
			if(object->m_active) m_active.push_back(object);
			m_objects.push_back(object);
			// Called last, when the world, the parent node and both lists are already in place for
			// the object.
			object->onAdded();
			break;
		case REMOVE:
		case DELETE:
			if(!member) break;
			// After a plain REMOVE the object lives on outside the world and its node parent. It
			// keeps m_active, so adding it again puts it straight back among the active objects.
			object->m_world = nullptr;
			object->m_wantActive = object->m_active;
			object->removeFromParent();
			erase(m_objects, object);
			if(object->m_active) erase(m_active, object);
			if(event.type == DELETE) {
				// Later requests for it would reach freed memory, or a new object at its address
				m_events.erase(std::remove_if(m_events.begin(), m_events.end(), [object](const Event& e) { return e.object == object; }), m_events.end());
				delete object;
			}
			break;
		case ACTIVATE:
			// The flag mirrors membership of the active list; testing it first keeps an object
			// from being listed, and so updated, twice.
			if(!member || object->m_active) break;
			m_active.push_back(object);
			object->m_active = true;
			break;
		case DEACTIVATE:
			if(!member || !object->m_active) break;
			object->m_active = false;
			erase(m_active, object);
			break;
		}
	}
}

Particles* World::getParticles(int index, const char* system) {
	if(index < 0) return nullptr;
	// Gaps are filled with null: index 3 on an empty list makes four slots. Once a slot holds an
	// effect, a different system name for that index has no influence.
	if((int)m_effects.size() <= index) m_effects.resize(index + 1, nullptr);
	if(!m_effects[index] && s_effectFactory) m_effects[index] = s_effectFactory(system, m_root);
	return m_effects[index];
}

vec2 World::getWind() const {
	return m_data.get("wind").toVec2();
}

void World::setEffectFactory(EffectFactory factory) {
	s_effectFactory = factory;
}

void World::setEffectBurst(EffectBurst burst) {
	s_effectBurst = burst;
}

const char* World::getEffectFile(int index) {
	static const char* const files[] = { "cannon.pt", "splash.pt", "earth.pt", "hit.pt" };
	// The bound 4 and the order of the names must match the Effect values.
	return index >= 0 && index < 4 ? files[index] : nullptr;
}

void World::placeEffect(int index, const vec3& position, const Quaternion& orientation, const vec3& velocity) {
	const char* file = getEffectFile(index);
	Particles* effect = file ? getParticles(index, file) : nullptr;
	if(effect && s_effectBurst) s_effectBurst(effect, position, orientation, velocity);
}

vec3 World::findOpenWater(vec3 position, const vec3& step, int limit) const {
	for(int moves = 0; moves < limit; ++moves) {
		bool land = false;
		for(Object* object : m_objects) {
			Island* island = object->asIsland();
			if(island && island->getHeight(position) > 0) {
				land = true;
				break;
			}
		}
		if(!land) break;
		position += step;
	}
	// Also reached when the moves run out, in which case the position may still be on land.
	return position;
}

bool World::isClearAhead(const vec3& position, float heading, float distance, float radius) const {
	// Heading 0 faces +z, with +x to the right; the y of these vectors is the world's z.
	vec2 forward(sinf(heading), cosf(heading)), right(forward.y, -forward.x);
	vec2 windDir = getWind().normalised();
	// The ship makes at least the wind times its sail efficiency, and drifts a tenth of the wind
	float efficiency = std::min(1.0f, std::max(0.3f, 1.2f + forward.dot(windDir)));
	float drift = windDir.dot(right) * 0.1f / efficiency;
	vec2 from(position.x, position.z), end = from + forward * distance;
	// Margin for the quick box test. The factor 1.5 covers the corners of the band, which lie
	// about 1.41 radii from the ship's position; the drift is added on top.
	float reach = radius * 1.5f + fabsf(drift) * distance;
	std::vector<const Island*> near;
	for(Object* object : m_objects) {
		const Island* island = object->asIsland();
		if(!island) continue;
		const BoundingBox& b = island->getBounds();
		if(b.max.x < std::min(from.x, end.x) - reach || b.min.x > std::max(from.x, end.x) + reach) continue;
		if(b.max.z < std::min(from.y, end.y) - reach || b.min.z > std::max(from.y, end.y) + reach) continue;
		near.push_back(island);
	}
	if(near.empty()) return true;
	// Land heights lie on a one-unit grid: one-unit samples across the swept band miss none. The band
	// starts behind the ship, which must not lie against a coast already
	for(float t = -radius; t <= distance; t += 1) {
		float shift = drift * std::max(0.0f, t);
		// The band covers everything between the undrifted course and the drifted one: with radius
		// 4, drift 0.1 and t = 20 the shift is 2, so s runs from -4 to 6.
		for(float s = std::min(0.0f, shift) - radius; s <= std::max(0.0f, shift) + radius; s += 1) {
			vec2 p = from + forward * t + right * s;
			for(const Island* island : near) {
				if(island->getHeight(p) > 0) return false;
			}
		}
	}
	return true;
}

float World::findClearStart(vec3& position, float heading, const vec3& step, float distance, float radius, int limit) const {
	const float turn = 3.14159265f / 12;
	for(int moves = 0; moves < limit; ++moves) {
		position = findOpenWater(position, step, limit);
		for(int i = 0; i <= 12; ++i) {
			// 0, +15, -15, +30, ... degrees up to a quarter turn each way
			float candidate = heading + turn * ((i + 1) / 2) * (i & 1 ? 1 : -1);
			if(isClearAhead(position, candidate, distance, radius)) return candidate;
		}
		position += step;
	}
	// Out of moves: the original heading is returned unchecked, with the position wherever the
	// last step left it.
	return heading;
}
