#pragma once

#include <base/particle/object.h>
#include <base/quaternion.h>
#include <base/vec.h>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace particle {

class Emitter;
class Event;
class RenderData;
class Manager;

/// The contiguous share [begin, end) of count list positions that thread first of stride takes;
/// the shares of threads 0, 1, ... follow each other in list order
inline void sliceOf(size_t count, int first, int stride, size_t& begin, size_t& end) {
	begin = count * first / stride;
	end = count * (first + 1) / stride;
}

/// The live-list positions [begin, end), all of one piece of the pool
struct ListRun {
	uint32_t begin, end;
};

/// One particle: 72 bytes of floats and bit fields.
struct Particle {
	vec3 position;
	vec3 velocity;
	vec3 scale = vec3(1, 1, 1);
	Quaternion orientation;	// x doubles as the sprite angle
	float birth = 0;
	float death = 0;
	float mass = 1;
	unsigned colour = 0xffffffff;
	unsigned bits = 0;
};

/// An emitter's running state in one instance.
struct EmitterState {
	Emitter* emitter;
	float accumulator;	// emission time not yet spent
	bool enabled;
	std::vector<uint32_t> live;	// pool indices of the live particles; oldest first for joined renderers
	uint32_t removed = 0;	// entries of live retired in this update and not yet dropped
	uint32_t firstRemoved = 0;	// the lowest position among them
};

/// Vertex memory of one renderer in one instance.
struct RenderBuffer {
	RenderData* renderer = nullptr;
	char* data = nullptr;
	uint64_t count = 0;	// particles to draw this frame
	size_t capacity = 0;	// bytes
	void* drawable = nullptr;	// the concrete instance's drawing record

	RenderBuffer() {}
	RenderBuffer(const RenderBuffer&) = delete;
	RenderBuffer& operator=(const RenderBuffer&) = delete;
	~RenderBuffer() { delete[] data; }
};

/// A running copy of a system: a fixed pool of particles, one state per emitter and one
/// vertex buffer per renderer. Stepped by its manager in two phases: update on the main
/// thread, then simulate per thread.
class Instance {
public:
	struct EventRecord {
		Event* event;
		Emitter* emitter;
		uint32_t particle;
		uint32_t position;	// in the emitter's live list: queues are merged in list order
	};
	struct DeathRecord {
		Emitter* emitter;
		uint32_t particle;
		uint32_t position;	// in the emitter's live list
	};

	explicit Instance(System* system);
	virtual ~Instance();
	Instance(const Instance&) = delete;
	Instance& operator=(const Instance&) = delete;

	/// Rebuilds the pool, the emitter states and the buffers from the system; particles vanish
	virtual void rebuild();
	virtual void updateRenderer(RenderData*) {}
	virtual void upload() = 0;
	virtual Matrix getTransform() const = 0;
	virtual vec3 getVelocity() const { return vec3(); }

	void setThreadCount(int count);
	int getThreadCount() const { return m_threadCount; }
	/// Main-thread phase: time, emission, queued events and deaths, buffer sizes
	void update(float dt);
	/// Thread first of stride: its share of every emitter's particles and vertices. A small pool is
	/// not worth sharing: the thread order picks alone takes it whole.
	void simulate(int first, int stride, float dt, const float* camera, int order = 0);
	/// The pool slots [low, high) whose particles thread first of stride moves when it takes its own
	/// share alone: shares hold about as many live particles each
	void getShare(int first, int stride, uint32_t& low, uint32_t& high) const;
	/// Pieces each thread's share is cut into: a thread done with its own takes pieces of others.
	/// Sixteen: the last piece a thread takes is small, so threads end a step close together
	static constexpr int CHUNKS = 16;
	/// Every emitter bursts once at the instance's transform
	void burst();

	/// A free pool slot for the emitter, or null
	Particle* allocateParticle(Emitter* emitter);
	/// False when the pool is full or the emitter at its limit
	bool hasRoom(const Emitter* emitter) const;
	void queueEvent(Emitter* emitter, Event* event, const Particle& particle, int thread, uint32_t position = 0);
	void queueDeath(Emitter* emitter, uint32_t position, int thread);

	System* getSystem() const { return m_system; }
	Manager* getManager() const { return m_manager; }
	uint64_t getParticleCount() const { return m_liveCount; }
	float getTime() const { return m_time; }
	bool isActive() const { return m_active; }
	size_t getEmitterCount() const { return m_states.size(); }
	EmitterState& getEmitterState(int index) { return m_states[index]; }
	const EmitterState& getEmitterState(int index) const { return m_states[index]; }
	size_t getBufferCount() const { return m_buffers.size(); }
	RenderBuffer& getBuffer(int index) { return *m_buffers[index]; }
	Particle& getParticle(uint32_t index) { return m_particles[index]; }
	const Particle& getParticle(uint32_t index) const { return m_particles[index]; }
	uint32_t indexOf(const Particle& p) const { return (uint32_t)(&p - m_particles.data()); }
	size_t getPoolSize() const { return m_particles.size(); }

	/// Guards chains of events that trigger each other; true while the chain may go deeper
	bool enterEvent();
	void leaveEvent() { --m_eventDepth; }

protected:
	friend class Manager;
	Manager* m_manager = nullptr;
	System* m_system;
	bool m_active = false;

private:
	void retire(EmitterState& state, uint32_t position);
	/// Drops the entries retired in this update, keeping the order of the rest
	void dropRetired(EmitterState& state);
	/// Orders a live list from the oldest particle to the newest
	void sortByBirth(std::vector<uint32_t>& live) const;
	/// Cuts the pool into CHUNKS pieces per thread, each with about as many live particles
	void balanceShares();
	/// Whether threads share this pool rather than one of them taking it whole
	bool isShared(int stride) const;
	/// Event and death queues for so many threads
	size_t queueCount(int threads) const;
	/// A step of threads sharing the pool: each lists the particles of its own pieces, moves them,
	/// then moves the pieces other threads have not reached
	void simulateShared(int first, int stride, float dt, const float* camera);
	bool takeChunk(int chunk);
	void simulateChunk(int chunk, float dt, const float* camera);

	uint64_t m_liveCount = 0;
	uint64_t m_cursor = 0;
	float m_time = 0;
	std::vector<RenderBuffer*> m_buffers;
	std::vector<EmitterState> m_states;
	std::vector<Particle> m_particles;
	std::vector<unsigned char> m_used;	// per slot; birth time 0 is a valid birth at the start
	std::vector<uint32_t> m_blockLive;	// live particles in each block of slots
	std::vector<uint32_t> m_chunkBounds;	// first slot of each piece, then the pool size
	int m_chunkStride = 0;	// the thread count the pieces were cut for
	unsigned m_generation = 0;	// counts updates: marks which update took a piece
	/// Per piece and emitter, the runs of list positions holding its particles; written by one
	/// thread a step
	template<class T> struct alignas(64) Padded : T {};
	std::vector<Padded<std::vector<ListRun>>> m_chunkRuns;
	struct alignas(64) Mark {
		std::atomic<unsigned> update{0};
	};
	std::unique_ptr<Mark[]> m_chunkTaken;	// the update that took each piece
	std::unique_ptr<Mark[]> m_shareListed;	// the update whose pieces each thread has listed
	size_t m_chunkSlots = 0;	// pieces the two arrays above hold
	/// One queue per piece and then one per thread, on cache lines of their own: every push
	/// writes the vector's end
	std::vector<Padded<std::vector<EventRecord>>> m_eventQueues;
	std::vector<Padded<std::vector<DeathRecord>>> m_deathQueues;
	int m_threadCount = 1;
	int m_eventDepth = 0;
};

}
