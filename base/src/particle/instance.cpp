#include <base/particle/instance.h>
#include <base/particle/emitter.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <algorithm>
#include <cmath>

namespace particle {

namespace {
/// Deepest chain of triggers that set off further triggers
const int MAX_EVENT_DEPTH = 32;
}

Instance::Instance(System* system) : m_system(system) {
	m_eventQueues.resize(1);
	m_deathQueues.resize(1);
}

Instance::~Instance() {
	if(m_manager) m_manager->remove(this);
	for(RenderBuffer* b: m_buffers) delete b;
}

void Instance::rebuild() {
	if(!m_system) return;
	int poolSize = m_system->getPoolSize();
	m_particles.resize(poolSize > 0 ? poolSize : 0);
	m_used.assign(m_particles.size(), 0);
	if(m_liveCount) {
		for(Particle& p: m_particles) p.birth = p.death = 0;
	}
	m_liveCount = 0;
	m_cursor = 0;

	m_states.clear();
	for(Emitter* e: m_system->getEmitters()) m_states.push_back(EmitterState{e, 0, e->start, {}});

	for(RenderBuffer* b: m_buffers) delete b;
	m_buffers.clear();
	for(RenderData* r: m_system->getRenderers()) {
		m_buffers.push_back(new RenderBuffer());
		m_buffers.back()->renderer = r;
	}
	for(auto& q: m_eventQueues) q.clear();
	for(auto& q: m_deathQueues) q.clear();
}

void Instance::setThreadCount(int count) {
	if(count < 1) count = 1;
	if(count == m_threadCount) return;
	m_eventQueues.assign(count, {});
	m_deathQueues.assign(count, {});
	m_threadCount = count;
}

bool Instance::hasRoom(const Emitter* emitter) const {
	if(m_liveCount >= m_particles.size()) return false;
	int index = emitter->getIndex();
	if(index < 0 || index >= (int)m_states.size()) return false;
	return m_states[index].live.size() < (size_t)(emitter->limit > 0 ? emitter->limit : 0);
}

Particle* Instance::allocateParticle(Emitter* emitter) {
	if(!hasRoom(emitter)) return nullptr;
	m_cursor = (m_cursor + 1) % m_particles.size();
	if(m_used[m_cursor]) return nullptr;
	m_used[m_cursor] = 1;
	m_states[emitter->getIndex()].live.push_back((uint32_t)m_cursor);
	++m_liveCount;
	Particle& p = m_particles[m_cursor];
	p = Particle();
	return &p;
}

void Instance::queueEvent(Emitter* emitter, Event* event, const Particle& particle, int thread) {
	m_eventQueues[thread].push_back(EventRecord{event, emitter, indexOf(particle)});
}

void Instance::queueDeath(Emitter* emitter, uint32_t position, int thread) {
	uint32_t particle = m_states[emitter->getIndex()].live[position];
	m_deathQueues[thread].push_back(DeathRecord{emitter, particle, position});
}

bool Instance::enterEvent() {
	if(m_eventDepth >= MAX_EVENT_DEPTH) return false;
	++m_eventDepth;
	return true;
}

void Instance::retire(EmitterState& state, uint32_t position) {
	uint32_t slot = state.live[position];
	m_particles[slot].birth = m_particles[slot].death = 0;
	m_used[slot] = 0;
	--m_liveCount;
	state.live[position] = state.live.back();
	state.live.pop_back();
}

void Instance::sortByBirth(std::vector<uint32_t>& live) const {
	// Oldest first; particles born together (a burst) keep their slots' order
	auto older = [this](uint32_t a, uint32_t b) {
		float x = m_particles[a].birth, y = m_particles[b].birth;
		return x < y || (x == y && a < b);
	};
	if(!std::is_sorted(live.begin(), live.end(), older)) std::sort(live.begin(), live.end(), older);
}

void Instance::update(float dt) {
	if(!m_active || !m_system) return;
	if(dt != 0) {
		m_time += dt;
		for(EmitterState& state: m_states) {
			if(state.enabled && !state.emitter->eventOnly) state.emitter->emitContinuous(this, dt);
		}
		for(int t = 0; t < m_threadCount; ++t) {
			std::vector<EventRecord>& events = m_eventQueues[t];
			for(size_t i = 0; i < events.size(); ++i) {
				EventRecord r = events[i];	// a copy: effects may queue nothing, but stay safe
				Event::applyEffect(this, r.event, m_particles[r.particle]);
			}
			events.clear();
			for(const DeathRecord& r: m_deathQueues[t]) {
				int index = r.emitter->getIndex();
				EmitterState& state = m_states[index];
				// An earlier removal moved this entry, or a spawn took its place: found again next time
				if(r.position >= state.live.size() || state.live[r.position] != r.particle) continue;
				for(Event* e: r.emitter->getEvents(Event::DEATH)) Event::applyEffect(this, e, m_particles[r.particle]);
				// Death events may have spawned into this list, but only at its end
				retire(state, r.position);
			}
			m_deathQueues[t].clear();
		}
	}
	for(RenderBuffer* b: m_buffers) b->count = 0;
	for(EmitterState& state: m_states) {
		RenderData* r = state.emitter->getRenderer();
		// Bursts between updates append out of order too
		if(r && r->joinsParticles()) sortByBirth(state.live);
		if(r && r->getIndex() >= 0 && r->getIndex() < (int)m_buffers.size()) m_buffers[r->getIndex()]->count += state.live.size();
	}
	for(RenderBuffer* b: m_buffers) b->renderer->prepareBuffer(this, b->count, m_threadCount);
}

void Instance::simulate(int first, int stride, float dt, const float* camera) {
	if(!m_system) return;
	static const Matrix identity;
	if(!camera) camera = identity.m;
	const std::vector<Emitter*>& emitters = m_system->getEmitters();
	// A particle's vertices depend on nothing but the particle, so each emitter writes them as it
	// simulates; a step without time only writes them again
	if(dt > 0) {
		for(Emitter* e: emitters) e->simulate(first, stride, this, dt, camera);
		return;
	}
	for(Emitter* e: emitters) {
		if(e->getRenderer()) e->getRenderer()->writeVertices(first, stride, this, e->getIndex(), camera);
	}
}

void Instance::burst() {
	if(!m_active || !m_system) return;
	Matrix transform = getTransform();
	Particle source;
	source.position = transform.getTranslation();
	Quaternion q(transform);
	float lengthSq = q.lengthSquared();
	if(lengthSq > 0) {
		float l = sqrtf(lengthSq);
		q.set(q.w / l, q.x / l, q.y / l, q.z / l);
	}
	source.orientation = q;
	source.velocity = getVelocity();
	for(EmitterState& state: m_states) state.emitter->trigger(this, source);
}

}
