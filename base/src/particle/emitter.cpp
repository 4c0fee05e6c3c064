#include <base/particle/emitter.h>
#include <base/particle/affector.h>
#include <base/particle/instance.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include "slotscan.h"

namespace particle {

Emitter::~Emitter() {}

void Emitter::setRenderer(RenderData* renderer) {
	if(renderer == m_renderer) return;
	RenderData* old = m_renderer;
	m_renderer = renderer;
	if(m_owner) {
		m_owner->addRenderer(renderer);
		m_owner->removeRenderer(old);
	}
}

void Emitter::addAffector(Affector* affector) {
	if(!affector) return;
	m_affectors.push_back(affector);
	updateBits();
}

void Emitter::removeAffector(Affector* affector) {
	m_affectors.erase(std::remove(m_affectors.begin(), m_affectors.end(), affector), m_affectors.end());
	updateBits();
}

void Emitter::addEvent(Event* event) {
	if(!event) return;
	m_events.push_back(event);
	int type = event->getType();
	if(type >= 0 && type < Event::TYPE_SLOTS) m_eventsByType[type].push_back(event);
	updateBits();
}

void Emitter::removeEvent(Event* event) {
	m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
	for(std::vector<Event*>& list: m_eventsByType) list.erase(std::remove(list.begin(), list.end(), event), list.end());
	updateBits();
}

void Emitter::updateBits() {
	unsigned used = 0;
	for(Affector* a: m_affectors) used |= a->getBit();
	for(Event* e: m_events) used |= e->getBit();
	auto give = [&used](int& index) {
		if(index != -1) return;
		for(int bit = 0; bit < 31; ++bit) {
			if(used & 1u << bit) continue;
			used |= 1u << bit;
			index = (int)(1u << bit | BIT_TAG);
			return;
		}
		// No bit left: the object stays without one and is never switched per particle
	};
	for(Affector* a: m_affectors) give(static_cast<Object*>(a)->m_index);
	for(Event* e: m_events) give(static_cast<Object*>(e)->m_index);
	m_enabledBits = 0;
	for(Affector* a: m_affectors) if(a->enabled) m_enabledBits |= a->getBit();
	for(Event* e: m_events) if(e->enabled) m_enabledBits |= e->getBit();
}

Particle* Emitter::spawnParticle(Instance* instance, const vec3& position, const Quaternion& orientation, const vec3& velocity,
                                 float t, float timeOffset) {
	Particle* p = instance->allocateParticle(this);
	if(!p) return nullptr;
	p->position = position;
	p->velocity = velocity * inheritVelocity;
	float s = scale.evaluate(t);
	p->scale = vec3(s, s, s);
	p->orientation = orientation;
	p->birth = instance->getTime() + timeOffset;
	p->death = p->birth + life.evaluate(t);
	p->mass = mass.evaluate(t);
	p->colour = colour.getColour(t);
	p->bits = m_enabledBits;
	emit(*p, instance->getTransform(), t);
	for(Event* e: m_eventsByType[Event::SPAWN]) Event::applyEffect(instance, e, *p);
	return p;
}

void Emitter::trigger(Instance* instance, Particle& source) {
	// Copies: the source may be a slot that a spawn below reuses
	vec3 position = source.position, velocity = source.velocity;
	Quaternion orientation = source.orientation;
	// The count comes from the file: a full pool or an emitter at its limit ends the burst
	for(int i = 0; i < count && instance->hasRoom(this); ++i) spawnParticle(instance, position, orientation, velocity, 0, 0);
}

void Emitter::emitContinuous(Instance* instance, float dt) {
	if(m_index < 0 || m_index >= (int)instance->getEmitterCount()) return;
	EmitterState& state = instance->getEmitterState(m_index);
	state.accumulator += dt;
	float time = instance->getTime();
	float r = rate.evaluate(time);
	if(!(r > 0)) return;
	double want = (double)state.accumulator * r;
	int n = want < INT_MAX ? (int)want : INT_MAX;
	if(n <= 0) return;
	state.accumulator -= n / r;
	Matrix transform = instance->getTransform();
	vec3 position = transform.getTranslation();
	Quaternion orientation(transform);
	float lengthSq = orientation.lengthSquared();
	if(lengthSq > 0 && lengthSq != 1) {
		float l = sqrtf(lengthSq);
		orientation.set(orientation.w / l, orientation.x / l, orientation.y / l, orientation.z / l);
	}
	vec3 velocity = instance->getVelocity();
	for(int k = 0; k < n; ++k) {
		for(int c = 0; c < count; ++c) {
			// A full pool or an emitter at its limit refuses every further spawn alike
			if(!instance->hasRoom(this)) return;
			spawnParticle(instance, position, orientation, velocity, time, -k / r);
		}
	}
}

void Emitter::simulate(int first, int stride, Instance* instance, float dt, const float* camera) {
	if(m_index < 0 || m_index >= (int)instance->getEmitterCount() || stride < 1) return;
	// Joined particles (trails) are written from their neighbours once all of them have moved: one
	// thread takes the whole list, so no other thread moves a neighbour meanwhile
	if(m_renderer && m_renderer->joinsParticles()) {
		if(first != RenderData::ownerOf(m_index, stride)) return;
		simulateSlots(0, (uint32_t)instance->getPoolSize(), first, instance, dt, camera);
		return;
	}
	uint32_t low, high;
	instance->getShare(first, stride, low, high);
	simulateSlots(low, high, first, instance, dt, camera);
}

struct Emitter::Step {
	float time, dt;
	const std::vector<Event*>* timers;
	char* base;	// vertex block of list position 0, or null
	size_t room, block;
	const float* camera;
	int queue;
};

void Emitter::beginStep(Step& step, Instance* instance, float dt, const float* camera, int queue) const {
	step.time = instance->getTime();
	step.dt = dt;
	step.timers = &m_eventsByType[Event::TIMER];
	step.base = nullptr;
	step.room = step.block = 0;
	step.camera = camera;
	step.queue = queue;
	if(camera && m_renderer && !m_renderer->joinsParticles()) {
		step.base = m_renderer->getBlock(instance, m_index, 0, step.room);
		step.block = m_renderer->getBlockSize();
	}
}

inline void Emitter::stepParticle(const Step& step, Instance* instance, uint32_t i, Particle& p) const {
	const float time = step.time, dt = step.dt;
	for(Affector* a: m_affectors) {
		if(p.bits & a->getBit()) a->affect(p, time, dt);
	}
	p.position += p.velocity * dt;
	if(p.death < time) instance->queueDeath(const_cast<Emitter*>(this), i, step.queue);
	for(Event* e: *step.timers) {
		float age = time - p.birth;
		if(!e->once) age -= floorf(age / e->time) * e->time;
		if(age < e->time && e->time <= age + dt) instance->queueEvent(const_cast<Emitter*>(this), e, p, step.queue, i);
	}
	if(step.base && i < step.room) m_renderer->writeParticle(step.base + i * step.block, p, step.camera);
}

void Emitter::simulateRuns(const ListRun* runs, size_t count, int queue, Instance* instance, float dt, const float* camera) {
	if(m_index < 0 || m_index >= (int)instance->getEmitterCount() || !count) return;
	const std::vector<uint32_t>& live = instance->getEmitterState(m_index).live;
	Step step;
	beginStep(step, instance, dt, camera, queue);
	for(size_t r = 0; r < count; ++r) {
		const uint32_t end = runs[r].end;
		for(uint32_t i = runs[r].begin; i < end; ++i) {
			if(i + 8 < end) __builtin_prefetch(&instance->getParticle(live[i + 8]));
			stepParticle(step, instance, i, instance->getParticle(live[i]));
		}
	}
}

void Emitter::simulateSlots(uint32_t low, uint32_t high, int queue, Instance* instance, float dt, const float* camera) {
	if(m_index < 0 || m_index >= (int)instance->getEmitterCount()) return;
	const std::vector<uint32_t>& live = instance->getEmitterState(m_index).live;
	bool joined = m_renderer && m_renderer->joinsParticles();
	// Every thread reads the whole list but moves only the particles in its share of the pool: the
	// live list follows spawn order, which laps the pool ring several times in a particle's life,
	// so a share of the list would scatter over the whole pool and share lines with other threads.
	// List position i still lands in vertex block i, and the queues are merged in list order.
	Step step;
	beginStep(step, instance, dt, camera, queue);
	const size_t count = live.size();
	const uint32_t span = high - low;
	const uint32_t* slots = live.data();
	const bool shared = span < instance->getPoolSize();
	for(size_t i = 0; i < count; ++i) {
#ifdef __SSE2__
		// A share of several threads skips runs of other threads' slots four at a time
		if(shared) {
			while(i + 4 <= count && !anyInShare(slots + i, low, span)) i += 4;
			if(i >= count) break;
		}
#endif
		// Slots outside the share wrap round to large values: one test for both ends
		if(slots[i] - low >= span) continue;
		// Deaths scatter the live list over the pool: fetch the records a few steps ahead
		if(i + 8 < count) __builtin_prefetch(&instance->getParticle(live[i + 8]));
		stepParticle(step, instance, (uint32_t)i, instance->getParticle(live[i]));
	}
	if(joined && camera) m_renderer->writeVertices(0, 1, instance, m_index, camera);
}

}
