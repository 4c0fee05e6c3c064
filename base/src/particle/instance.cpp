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
/// A live-list entry whose particle died in this update
const uint32_t RETIRED = 0xffffffffu;
/// Pools below this many slots are simulated whole by one thread: sharing them costs more
/// than it saves
const size_t SHARED_POOL = 2048;

/// Visits the records of every thread's queue in list order (emitter, then list position), as
/// one thread would have queued them; each queue is in that order already
template<class Record, class Visit> void visitInListOrder(std::vector<Record>& queues, Visit visit) {
	if(queues.size() == 1) {
		for(size_t i = 0; i < queues[0].size(); ++i) visit(queues[0][i]);
		return;
	}
	// Any thread count: the usual few need no allocation
	size_t few[16] = {};
	std::vector<size_t> many;
	const size_t n = queues.size();
	if(n > 16) many.assign(n, 0);
	size_t* heads = n > 16 ? many.data() : few;
	for(;;) {
		int best = -1;
		int bestEmitter = 0;
		uint32_t bestPosition = 0;
		for(size_t q = 0; q < n; ++q) {
			if(heads[q] >= queues[q].size()) continue;
			const auto& r = queues[q][heads[q]];
			int e = r.emitter->getIndex();
			if(best < 0 || e < bestEmitter || (e == bestEmitter && r.position < bestPosition)) {
				best = (int)q;
				bestEmitter = e;
				bestPosition = r.position;
			}
		}
		if(best < 0) break;
		visit(queues[best][heads[best]++]);
	}
}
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
	for(Emitter* e: m_system->getEmitters()) m_states.push_back(EmitterState{e, 0, e->start, {}, 0});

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
	const EmitterState& state = m_states[index];
	return state.live.size() - state.removed < (size_t)(emitter->limit > 0 ? emitter->limit : 0);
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

void Instance::queueEvent(Emitter* emitter, Event* event, const Particle& particle, int thread, uint32_t position) {
	m_eventQueues[thread].push_back(EventRecord{event, emitter, indexOf(particle), position});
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
	// Marked, not swapped with the last entry: the list stays in spawn order, so the slices that
	// worker threads take stay in neighbouring slots and never write one cache line from two threads
	state.live[position] = RETIRED;
	++state.removed;
}

void Instance::dropRetired(EmitterState& state) {
	if(!state.removed) return;
	state.live.erase(std::remove(state.live.begin(), state.live.end(), RETIRED), state.live.end());
	state.removed = 0;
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
		// All events before all deaths, each in list order: what one thread would have queued
		visitInListOrder(m_eventQueues, [this](EventRecord r) {	// a copy: effects may queue nothing, but stay safe
			Event::applyEffect(this, r.event, m_particles[r.particle]);
		});
		for(auto& q: m_eventQueues) q.clear();
		visitInListOrder(m_deathQueues, [this](const DeathRecord& r) {
			EmitterState& state = m_states[r.emitter->getIndex()];
			// Entries keep their positions until every queue is done; a record can only meet its
			// own particle or, were it queued twice, the mark of its retirement
			if(r.position >= state.live.size() || state.live[r.position] != r.particle) return;
			for(Event* e: r.emitter->getEvents(Event::DEATH)) Event::applyEffect(this, e, m_particles[r.particle]);
			// Death events may have spawned into this list, but only at its end
			retire(state, r.position);
		});
		for(auto& q: m_deathQueues) q.clear();
		for(EmitterState& state: m_states) dropRetired(state);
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

void Instance::simulate(int first, int stride, float dt, const float* camera, int order) {
	if(!m_system || stride < 1) return;
	static const Matrix identity;
	if(!camera) camera = identity.m;
	const std::vector<Emitter*>& emitters = m_system->getEmitters();
	if(stride > 1 && m_particles.size() < SHARED_POOL) {
		if(first != order % stride) return;
		for(Emitter* e: emitters) {
			if(dt > 0) e->simulateSlots(0, (uint32_t)m_particles.size(), first, this, dt, camera);
			else if(e->getRenderer()) e->getRenderer()->writeVertices(0, 1, this, e->getIndex(), camera);
		}
		return;
	}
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
