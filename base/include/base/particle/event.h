#pragma once

#include <base/particle/object.h>

namespace particle {

/// Reacts to a particle's birth, death or age by acting on its target.
class Event : public Object {
public:
	enum Type : int { SPAWN = 0, DEATH = 1, TIMER = 4 };
	enum Effect : int { TRIGGER, ENABLE, DISABLE, TOGGLE };
	/// Slots of an emitter's events-by-type table
	static constexpr int TYPE_SLOTS = 5;

	explicit Event(int type) : m_type(type) {}

	int getType() const { return m_type; }

	/// Applies the event's effect to its target for one particle
	static void applyEffect(Instance* instance, Event* event, Particle& particle);

	Object* target = nullptr;
	int effect = TRIGGER;
	float time = 1;		// timer period in seconds
	bool once = false;	// a timer fires only at its first crossing
	bool enabled = true;	// whether new particles start with this event's bit

private:
	int m_type;
};

}
