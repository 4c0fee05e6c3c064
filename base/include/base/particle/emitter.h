#pragma once

#include <base/particle/object.h>
#include <base/particle/value.h>
#include <base/particle/event.h>
#include <base/vec.h>
#include <base/quaternion.h>
#include <cstdint>
#include <vector>

struct Matrix;

namespace particle {

class Affector;
class RenderData;
struct ListRun;

/// Creates particles by rate or in bursts; the type decides where they start.
class Emitter : public Object {
public:
	Emitter() {}
	~Emitter() override;

	/// The burst: count particles at the source particle, whatever the enabled state
	void trigger(Instance* instance, Particle& source) override;
	/// Per-type placement after the common initialisation
	virtual void emit(Particle& p, const Matrix& transform, float t) = 0;

	/// One new particle, or null when the instance has no slot for it
	Particle* spawnParticle(Instance* instance, const vec3& position, const Quaternion& orientation, const vec3& velocity,
	                        float t, float timeOffset);
	/// Rate emission of one update
	void emitContinuous(Instance* instance, float dt);
	/// Affectors, motion, deaths and timers for thread first of stride: the particles whose pool
	/// slots lie in its contiguous share of the pool, so no two threads write one cache line.
	/// With a camera each particle's vertices are written as soon as it has moved, while it is
	/// still in the cache, exactly as a separate writing pass would write them.
	void simulate(int first, int stride, Instance* instance, float dt, const float* camera = nullptr);
	/// The same for the slots [low, high), queueing on the queues of thread queue
	void simulateSlots(uint32_t low, uint32_t high, int queue, Instance* instance, float dt, const float* camera);
	/// The same for the particles at the given runs of live-list positions, in rising order
	void simulateRuns(const ListRun* runs, size_t count, int queue, Instance* instance, float dt, const float* camera);

	void setRenderer(RenderData* renderer);
	RenderData* getRenderer() const { return m_renderer; }
	void addAffector(Affector* affector);
	void removeAffector(Affector* affector);
	void addEvent(Event* event);
	void removeEvent(Event* event);
	const std::vector<Affector*>& getAffectors() const { return m_affectors; }
	const std::vector<Event*>& getEvents() const { return m_events; }
	const std::vector<Event*>& getEvents(int type) const { return m_eventsByType[type]; }
	/// Bits new particles start with: those of the enabled affectors and events
	unsigned getEnabledBits() const { return m_enabledBits; }
	/// Gives attached objects without a bit the lowest free one, then gathers the enabled bits
	void updateBits();

	bool eventOnly = false;	// reached only as an event target: never emits by rate
	bool start = true;
	int limit = 1000;
	float inheritVelocity = 1;
	int count = 1;
	Value rate = 10.f;
	Value scale = 1.f;
	Value life = 1.f;
	Value mass = 1.f;
	Gradient colour;

private:
	/// What every particle of one step needs
	struct Step;
	void beginStep(Step& step, Instance* instance, float dt, const float* camera, int queue) const;
	void stepParticle(const Step& step, Instance* instance, uint32_t position, Particle& p) const;

	std::vector<Affector*> m_affectors;
	std::vector<Event*> m_events;
	std::vector<Event*> m_eventsByType[Event::TYPE_SLOTS];
	unsigned m_enabledBits = 0;
	RenderData* m_renderer = nullptr;
};

/// Fires from a point, along the local Y axis within a cone.
class PointEmitter : public Emitter {
public:
	void emit(Particle& p, const Matrix& transform, float t) override;
	Value cone;	// degrees
	Value velocity;
};

/// A point emitter whose particles start anywhere in a ball.
class SphereEmitter : public PointEmitter {
public:
	void emit(Particle& p, const Matrix& transform, float t) override;
	Value radius = 1.f;
};

/// Particles start on a sphere's surface.
class SphereSurfaceEmitter : public Emitter {
public:
	void emit(Particle& p, const Matrix& transform, float t) override;
	Value radius = 1.f;
	Value velocity;	// added on every axis
};

/// Particles start anywhere in a box around the source.
class BoxEmitter : public Emitter {
public:
	void emit(Particle& p, const Matrix& transform, float t) override;
	vec3 size = vec3(1, 1, 1);
	Value velocityX, velocityY, velocityZ;
};

/// Particles start on a ring in the local XZ plane.
class RingEmitter : public Emitter {
public:
	void emit(Particle& p, const Matrix& transform, float t) override;
	Value radius = 1.f;
	Value angle;	// tilt of the outward direction, degrees
	Value tangent;	// share of the tangential direction
	Value velocity;
	Value sequence = Value(Value::RANDOM, -3.14f, 3.14f);	// position on the ring, radians
};

}
