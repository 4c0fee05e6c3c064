#pragma once

#include <base/particle/instance.h>
#include <base/particle/system.h>
#include <base/particle/emitter.h>
#include <base/particle/definition.h>

// An instance placed by a plain matrix, counting its uploads
class TestInstance : public particle::Instance {
public:
	explicit TestInstance(particle::System* system) : Instance(system) {}
	void upload() override { ++uploads; }
	void updateRenderer(particle::RenderData*) override { ++rendererUpdates; }
	Matrix getTransform() const override { return transform; }
	vec3 getVelocity() const override { return velocity; }
	// Started without a manager, the way the manager would start it
	void start() {
		rebuild();
		m_active = true;
	}

	Matrix transform;
	vec3 velocity;
	int uploads = 0;
	int rendererUpdates = 0;
};

// A system that deletes what it reached when the test ends
struct SystemHolder {
	particle::System* system;
	explicit SystemHolder(particle::System* s = new particle::System()) : system(s) {}
	~SystemHolder() { particle::destroySystem(system); }
	particle::System* operator->() const { return system; }
	operator particle::System*() const { return system; }
};

// The live particles of one emitter
inline std::vector<particle::Particle*> liveParticles(particle::Instance& instance, int emitter) {
	std::vector<particle::Particle*> out;
	for(uint32_t slot: instance.getEmitterState(emitter).live) out.push_back(&instance.getParticle(slot));
	return out;
}
