#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace base {
class Thread;
class Semaphore;
}

namespace particle {

class Instance;

/// Steps every running instance: the main-thread update, then the simulation on the calling
/// thread or split over worker threads, then the upload.
class Manager {
public:
	Manager();
	virtual ~Manager();
	Manager(const Manager&) = delete;
	Manager& operator=(const Manager&) = delete;

	/// Rebuilds and starts the instance
	void add(Instance* instance, bool active = true);
	/// The last instance takes its place
	void remove(Instance* instance);
	uint64_t getParticleCount() const;
	std::vector<Instance*>::const_iterator begin() const { return m_instances.begin(); }
	std::vector<Instance*>::const_iterator end() const { return m_instances.end(); }

	/// Starts n worker threads (after stopping any); 0 returns to the calling thread alone. Workers
	/// that fail to start are left out: the others split every instance between them.
	void setThreadCount(int count);
	/// Workers that run; 0 without workers
	int getThreadCount() const { return m_stride; }
	/// Whether a party waiting at a barrier spins before it sleeps: only while each party (the
	/// workers and the caller) has a processor of its own among those the calling thread may run on
	/// when the workers were started, which they inherit. Otherwise each waits at once.
	bool spinsAtBarriers() const { return m_spin.load(); }
	bool isRunning() const { return m_running.load(); }
	void stop();
	/// The frame step; camera is the 16-float camera matrix the renderers face
	void update(float dt, const float* camera);

protected:
	/// Starts the worker that simulates slice index; false when no thread could be made
	virtual bool startWorker(base::Thread* thread, int index);

private:
	void workerLoop(int index);
	void barrier();
	void joinThreads();

	std::vector<base::Thread*> m_workers;
	std::atomic<uint64_t> m_parties{0};
	base::Semaphore* m_semaphores[2] = {nullptr, nullptr};
	std::atomic<bool> m_running;
	std::atomic<bool> m_spin{false};
	// Apart from each other and from the rest: every arrival writes the counter while the
	// waiting parties keep reading the phase
	alignas(64) std::atomic<unsigned> m_phase;
	alignas(64) std::atomic<int> m_arrived;
	int m_stride = 0;	// workers that started: the slices every instance is cut into
	float m_dt = 0;
	alignas(64) float m_camera[16];
	std::vector<Instance*> m_instances;
};

}
