#include <base/particle/instance.h>
#include <base/particle/emitter.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "slotscan.h"

namespace particle {

namespace {
/// Deepest chain of triggers that set off further triggers
const int MAX_EVENT_DEPTH = 32;
/// A live-list entry whose particle died in this update
const uint32_t RETIRED = 0xffffffffu;
/// Pools below this many slots are simulated whole by one thread: sharing them costs more
/// than it saves
const size_t SHARED_POOL = 2048;
/// Shares are cut on whole blocks of 1 << SHARE_BLOCK slots: small enough for even shares, few
/// enough to count every spawn and death
const int SHARE_BLOCK = 8;

/// Visits the records of every queue in list order (emitter, then list position), as one thread
/// would have queued them; each queue is in that order already
template<class Queue, class Visit> void visitInListOrder(std::vector<Queue>& queues, Visit visit) {
	size_t n = 0;
	Queue* only = nullptr;
	for(Queue& q: queues) {
		if(!q.empty()) {
			++n;
			only = &q;
		}
	}
	if(n == 1) {
		for(size_t i = 0; i < only->size(); ++i) visit((*only)[i]);
		return;
	}
	// A heap of the filled queues' heads, keyed by emitter and position; the usual counts fit on
	// the stack
	struct Head {
		uint64_t key;
		Queue* queue;
		size_t next;
	};
	auto keyOf = [](const typename Queue::value_type& r) { return (uint64_t)(uint32_t)r.emitter->getIndex() << 32 | r.position; };
	auto later = [](const Head& a, const Head& b) { return a.key > b.key; };
	Head few[64];
	std::vector<Head> many(n > 64 ? n : 0);
	Head* heads = n > 64 ? many.data() : few;
	size_t filled = 0;
	for(Queue& q: queues) {
		if(!q.empty()) heads[filled++] = Head{keyOf(q[0]), &q, 0};
	}
	std::make_heap(heads, heads + n, later);
	while(n) {
		std::pop_heap(heads, heads + n, later);
		Head& h = heads[n - 1];
		visit((*h.queue)[h.next]);
		if(++h.next < h.queue->size()) {
			h.key = keyOf((*h.queue)[h.next]);
			std::push_heap(heads, heads + n, later);
		}
		else --n;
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
	// No more particles can live at once than the emitters' limits allow: a damaged file's pool of
	// millions would otherwise be allocated for every instance of a small effect
	long long poolSize = m_system->getPoolSize();
	long long limits = 0;
	for(const Emitter* e: m_system->getEmitters()) limits += e->limit > 0 ? e->limit : 0;
	if(poolSize > limits) poolSize = limits;
	m_particles.resize(poolSize > 0 ? (size_t)poolSize : 0);
	m_used.assign(m_particles.size(), 0);
	m_blockLive.assign((m_particles.size() >> SHARE_BLOCK) + 1, 0);
	m_chunkBounds.clear();
	m_chunkStride = 0;
	if(m_liveCount) {
		for(Particle& p: m_particles) p.birth = p.death = 0;
	}
	m_liveCount = 0;
	m_cursor = 0;

	m_states.clear();
	for(Emitter* e: m_system->getEmitters()) m_states.push_back(EmitterState{e, 0, e->start, {}, 0, 0});

	for(RenderBuffer* b: m_buffers) delete b;
	m_buffers.clear();
	for(RenderData* r: m_system->getRenderers()) {
		m_buffers.push_back(new RenderBuffer());
		m_buffers.back()->renderer = r;
	}
	// The pool may have crossed the size worth sharing
	m_eventQueues.assign(queueCount(m_threadCount), {});
	m_deathQueues.assign(queueCount(m_threadCount), {});
}

size_t Instance::queueCount(int threads) const {
	// Pieces' queues first, then each thread's own. A pool too small to share needs only the
	// threads' own: every update walks every queue, and a game keeps many small effects
	if(threads < 1) return 1;
	return isShared(threads) ? (size_t)threads * (CHUNKS + 1) : (size_t)threads;
}

void Instance::setThreadCount(int count) {
	if(count < 1) count = 1;
	if(count == m_threadCount) return;
	// What the last step queued is applied by the next update whoever simulates then: it moves
	// to the first queue, merged into list order
	std::vector<EventRecord> events;
	std::vector<DeathRecord> deaths;
	visitInListOrder(m_eventQueues, [&events](const EventRecord& r) { events.push_back(r); });
	visitInListOrder(m_deathQueues, [&deaths](const DeathRecord& r) { deaths.push_back(r); });
	size_t queues = queueCount(count);
	m_eventQueues.assign(queues, {});
	m_deathQueues.assign(queues, {});
	m_eventQueues[0].assign(events.begin(), events.end());
	m_deathQueues[0].assign(deaths.begin(), deaths.end());
	m_threadCount = count;
	m_chunkStride = 0;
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
	if(++m_cursor >= m_particles.size()) m_cursor = 0;
	// The ring's next records were last written by worker threads: fetch both lines of one far
	// enough ahead to cover the trip from another core
	size_t ahead = m_cursor + 24;
	if(ahead >= m_particles.size()) ahead -= m_particles.size();
	if(ahead < m_particles.size()) {
		__builtin_prefetch(&m_particles[ahead], 1);
		__builtin_prefetch((const char*)&m_particles[ahead] + 64, 1);
	}
	if(m_used[m_cursor]) return nullptr;
	m_used[m_cursor] = 1;
	++m_blockLive[m_cursor >> SHARE_BLOCK];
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
	--m_blockLive[slot >> SHARE_BLOCK];
	--m_liveCount;
	// Marked, not swapped with the last entry: the list stays in spawn order, so the slices that
	// worker threads take stay in neighbouring slots and never write one cache line from two threads
	state.live[position] = RETIRED;
	if(!state.removed++ || position < state.firstRemoved) state.firstRemoved = position;
}

void Instance::dropRetired(EmitterState& state) {
	if(!state.removed) return;
	// Few entries die in a step: the runs between them move down whole, and the entries before
	// the first stay where they are
	std::vector<uint32_t>& live = state.live;
	uint32_t* data = live.data();
	const size_t count = live.size();
	size_t to = state.firstRemoved, from = to;
	// Once the last mark is passed the rest moves in one piece, unscanned: the oldest particles
	// die first, so the marks mostly lie in the front of the list
	size_t marks = state.removed;
	while(from < count) {
		size_t end = from;
		while(end < count && data[end] == RETIRED) ++end;
		marks -= std::min(marks, end - from);
		size_t run = marks ? end : count;
#ifdef __SSE2__
		while(run + 4 <= count && !anyEqual(data + run, RETIRED)) run += 4;
#endif
		while(run < count && data[run] != RETIRED) ++run;
		if(run > end && to != end) memmove(data + to, data + end, (run - end) * sizeof(uint32_t));
		to += run - end;
		from = run;
	}
	live.resize(to);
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
	// Threads sharing the pool cut it afresh for every step; a new mark leaves every piece untaken
	++m_generation;
	if(!m_active || !m_system) {
		balanceShares();
		return;
	}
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
		auto die = [this](const DeathRecord& r) {
			EmitterState& state = m_states[r.emitter->getIndex()];
			// Entries keep their positions until every queue is done; a record can only meet its
			// own particle or, were it queued twice, the mark of its retirement
			if(r.position >= state.live.size() || state.live[r.position] != r.particle) return;
			for(Event* e: r.emitter->getEvents(Event::DEATH)) Event::applyEffect(this, e, m_particles[r.particle]);
			// Death events may have spawned into this list, but only at its end
			retire(state, r.position);
		};
		// Without death events the order of retirement changes nothing
		bool ordered = false;
		for(const EmitterState& state: m_states) ordered |= !state.emitter->getEvents(Event::DEATH).empty();
		if(ordered) visitInListOrder(m_deathQueues, die);
		else {
			for(auto& q: m_deathQueues) {
				for(size_t i = 0; i < q.size(); ++i) {
					// Retiring writes records the workers last held
					if(i + 16 < q.size()) __builtin_prefetch(&m_particles[q[i + 16].particle], 1);
					die(q[i]);
				}
			}
		}
		for(auto& q: m_deathQueues) q.clear();
		for(EmitterState& state: m_states) dropRetired(state);
	}
	for(EmitterState& state: m_states) {
		RenderData* r = state.emitter->getRenderer();
		// Bursts between updates append out of order too
		if(r && r->joinsParticles()) sortByBirth(state.live);
	}
	// Counted aside and stored only when changed: worker threads read the buffers every step
	for(size_t i = 0; i < m_buffers.size(); ++i) {
		uint64_t count = 0;
		for(const EmitterState& state: m_states) {
			RenderData* r = state.emitter->getRenderer();
			if(r && r->getIndex() == (int)i) count += state.live.size();
		}
		if(m_buffers[i]->count != count) m_buffers[i]->count = count;
		m_buffers[i]->renderer->prepareBuffer(this, count, m_threadCount);
	}
	balanceShares();
}

bool Instance::isShared(int stride) const { return stride > 1 && m_particles.size() >= SHARED_POOL; }

void Instance::balanceShares() {
	// Particles die and are born unevenly over the pool: equal ranges of slots once held a
	// quarter more particles in one share than in another
	if(!isShared(m_threadCount)) return;
	const int chunks = m_threadCount * CHUNKS;
	const uint32_t size = (uint32_t)m_particles.size();
	m_chunkBounds.resize(chunks + 1);
	m_chunkBounds[0] = 0;
	uint64_t total = 0, seen = 0;
	for(uint32_t n: m_blockLive) total += n;
	size_t block = 0;
	for(int c = 1; c < chunks; ++c) {
		uint64_t want = total * c / chunks;
		while(block < m_blockLive.size() && seen + m_blockLive[block] <= want) seen += m_blockLive[block++];
		uint32_t slot = (uint32_t)std::min<uint64_t>((uint64_t)block << SHARE_BLOCK, size);
		m_chunkBounds[c] = std::max(slot, m_chunkBounds[c - 1]);
	}
	m_chunkBounds[chunks] = size;
	if(m_chunkSlots < (size_t)chunks) {
		m_chunkTaken.reset(new Mark[chunks]);
		m_shareListed.reset(new Mark[chunks]);
		m_chunkSlots = chunks;
	}
	m_chunkRuns.resize((size_t)chunks * m_states.size());
	m_chunkStride = m_threadCount;
}

void Instance::getShare(int first, int stride, uint32_t& low, uint32_t& high) const {
	if(stride == m_chunkStride && first >= 0 && first < stride && m_chunkBounds.size() == (size_t)stride * CHUNKS + 1) {
		low = m_chunkBounds[first * CHUNKS];
		high = m_chunkBounds[(first + 1) * CHUNKS];
		return;
	}
	size_t begin, end;
	sliceOf(m_particles.size(), first, stride, begin, end);
	low = (uint32_t)begin;
	high = (uint32_t)end;
}

bool Instance::takeChunk(int chunk) {
	// A piece is taken once per update, by whichever thread marks it first
	unsigned now = m_generation;
	return m_chunkTaken[chunk].update.load(std::memory_order_relaxed) != now &&
	       m_chunkTaken[chunk].update.exchange(now, std::memory_order_acq_rel) != now;
}

void Instance::simulateChunk(int chunk, float dt, const float* camera) {
	const size_t emitters = m_states.size();
	for(size_t e = 0; e < emitters; ++e) {
		const std::vector<ListRun>& runs = m_chunkRuns[chunk * emitters + e];
		m_states[e].emitter->simulateRuns(runs.data(), runs.size(), chunk, this, dt, camera);
	}
}

void Instance::simulateShared(int first, int stride, float dt, const float* camera) {
	const int chunks = stride * CHUNKS;
	const size_t emitters = m_states.size();
	const unsigned now = m_generation;
	const uint32_t* bounds = m_chunkBounds.data() + first * CHUNKS;
	const uint32_t low = bounds[0], span = bounds[CHUNKS] - low;
	// Trails are their owner's whole
	for(size_t e = 0; e < emitters; ++e) {
		Emitter* emitter = m_states[e].emitter;
		RenderData* r = emitter->getRenderer();
		if(r && r->joinsParticles() && first == RenderData::ownerOf((int)e, stride))
			emitter->simulateSlots(0, (uint32_t)m_particles.size(), chunks + first, this, dt, camera);
	}
	// List where this thread's pieces lie in the list, as runs of positions in one piece: spawn
	// order follows the pool ring, so a piece's particles mostly lie in a few long runs
	for(size_t e = 0; e < emitters; ++e) {
		std::vector<ListRun>* lists[CHUNKS];
		for(int c = 0; c < CHUNKS; ++c) {
			lists[c] = &m_chunkRuns[(first * CHUNKS + c) * emitters + e];
			lists[c]->clear();
		}
		RenderData* r = m_states[e].emitter->getRenderer();
		if(r && r->joinsParticles()) continue;
		const std::vector<uint32_t>& live = m_states[e].live;
		const uint32_t* slots = live.data();
		const size_t count = live.size();
		size_t i = 0;
		while(i < count) {
#ifdef __SSE2__
			while(i + 4 <= count && !anyInShare(slots + i, low, span)) i += 4;
			if(i >= count) break;
#endif
			uint32_t slot = slots[i];
			if(slot - low >= span) {
				++i;
				continue;
			}
			int c = 0;
			while(c + 1 < CHUNKS && slot >= bounds[c + 1]) ++c;
			const uint32_t pieceLow = bounds[c], pieceSpan = bounds[c + 1] - pieceLow;
			size_t end = i + 1;
#ifdef __SSE2__
			while(end + 4 <= count && allInShare(slots + end, pieceLow, pieceSpan)) end += 4;
#endif
			while(end < count && slots[end] - pieceLow < pieceSpan) ++end;
			lists[c]->push_back(ListRun{(uint32_t)i, (uint32_t)end});
			i = end;
		}
	}
	m_shareListed[first].update.store(now, std::memory_order_release);
	for(int c = first * CHUNKS; c < (first + 1) * CHUNKS; ++c) {
		if(takeChunk(c)) simulateChunk(c, dt, camera);
	}
	// Threads run at uneven speeds: help the others with the pieces they have not reached, from
	// the far end of their shares. A thread that has not listed its pieces yet keeps them.
	for(int k = 1; k < stride; ++k) {
		int other = (first + k) % stride;
		if(m_shareListed[other].update.load(std::memory_order_acquire) != now) continue;
		for(int c = (other + 1) * CHUNKS - 1; c >= other * CHUNKS; --c) {
			if(takeChunk(c)) simulateChunk(c, dt, camera);
		}
	}
}

void Instance::simulate(int first, int stride, float dt, const float* camera, int order) {
	if(!m_system || stride < 1) return;
	static const Matrix identity;
	if(!camera) camera = identity.m;
	const std::vector<Emitter*>& emitters = m_system->getEmitters();
	if(stride > 1 && !isShared(stride)) {
		if(first != order % stride) return;
		for(Emitter* e: emitters) {
			if(dt > 0) e->simulateSlots(0, (uint32_t)m_particles.size(), first, this, dt, camera);
			else if(e->getRenderer()) e->getRenderer()->writeVertices(0, 1, this, e->getIndex(), camera);
		}
		return;
	}
	// A particle's vertices depend on nothing but the particle, so each emitter writes them as it
	// simulates; a step without time only writes them again
	if(dt > 0 && stride == m_chunkStride && m_chunkBounds.size() == (size_t)stride * CHUNKS + 1 && first >= 0 && first < stride) {
		simulateShared(first, stride, dt, camera);
		return;
	}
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
