#include <base/particle/manager.h>
#include <base/particle/instance.h>
#include <base/particle/renderdata.h>
#include <base/semaphore.h>
#include <base/thread.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sched.h>

namespace particle {

namespace {
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
/// How long a party spins at a barrier before it sleeps: about the time a sleeping thread takes
/// to be woken, far below a frame
const std::chrono::microseconds SPIN_TIME(50);
/// The longest spin of a party whose frames follow each other closely
const std::chrono::microseconds LONG_SPIN(4000);
/// How long this thread last waited at each of the two barriers
thread_local std::chrono::nanoseconds t_lastWait[2];

// The processors this thread may run on, which the workers it starts inherit; 0 when unknown
int processorsAllowed() {
	for(int n = CPU_SETSIZE; n <= 1 << 16; n *= 2) {
		cpu_set_t* set = CPU_ALLOC(n);
		if(!set) return 0;
		size_t size = CPU_ALLOC_SIZE(n);
		int result = sched_getaffinity(0, size, set);
		int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
		CPU_FREE(set);
		// Too small a set for the kernel's count fails with EINVAL
		if(result == 0 || errno != EINVAL) return count;
	}
	return 0;
}

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#endif
}
}

Manager::Manager() : m_running(false), m_phase(0), m_arrived(0) {
	std::copy(IDENTITY, IDENTITY + 16, m_camera);
}

Manager::~Manager() {
	stop();
	for(base::Thread* worker: m_workers) {
		if(worker->isRunning()) printf("Warning: Thread still running\n");
		delete worker;
	}
	delete m_semaphores[0];
	delete m_semaphores[1];
	// Instances outliving the manager must not reach back into it
	for(Instance* instance: m_instances) instance->m_manager = nullptr;
}

void Manager::add(Instance* instance, bool active) {
	if(!instance) return;
	if(instance->m_manager) instance->m_manager->remove(instance);
	instance->rebuild();
	instance->setThreadCount(m_running ? m_stride : 1);
	m_instances.push_back(instance);
	instance->m_active = active;
	instance->m_manager = this;
}

void Manager::remove(Instance* instance) {
	auto it = std::find(m_instances.begin(), m_instances.end(), instance);
	if(it == m_instances.end()) return;
	*it = m_instances.back();
	m_instances.pop_back();
	instance->m_manager = nullptr;
}

uint64_t Manager::getParticleCount() const {
	uint64_t count = 0;
	for(const Instance* instance: m_instances) count += instance->getParticleCount();
	return count;
}

void Manager::setThreadCount(int count) {
	// Workers of an earlier call stop first, so no thread ever waits on a semaphore being replaced
	stop();
	delete m_semaphores[0];
	delete m_semaphores[1];
	m_semaphores[0] = m_semaphores[1] = nullptr;
	if(count < 0) count = 0;
	for(size_t i = count; i < m_workers.size(); ++i) {
		if(m_workers[i]->isRunning()) printf("Warning: Thread still running\n");
		delete m_workers[i];
	}
	m_workers.resize(count, nullptr);
	for(base::Thread*& worker: m_workers) {
		if(!worker) worker = new base::Thread();
	}
	m_stride = 0;
	if(!count) {
		m_parties = 0;
		m_spin = false;
		for(Instance* instance: m_instances) instance->setThreadCount(1);
		return;
	}
	m_arrived = 0;
	m_phase = 0;
	m_spin = count + 1 <= processorsAllowed();
	m_semaphores[0] = new base::Semaphore(0, count + 1);
	m_semaphores[1] = new base::Semaphore(0, count + 1);
	m_running = true;
	// Workers reach the start barrier while others are still being started: parties no worker
	// count can reach keep each of them waiting until the main thread arrives
	m_parties = count + 2;
	// The started workers take consecutive slices, so a worker that failed to start leaves no
	// slice unsimulated and no vertices unwritten; the barriers wait only for threads that exist
	for(int i = 0; i < count; ++i) {
		if(!m_workers[i]->isRunning() && startWorker(m_workers[i], m_stride)) ++m_stride;
	}
	m_parties = m_stride + 1;
	m_spin = m_stride + 1 <= processorsAllowed();
	if(!m_stride) {
		m_running = false;
		m_parties = 0;
	}
	for(Instance* instance: m_instances) instance->setThreadCount(m_stride ? m_stride : 1);
}

bool Manager::startWorker(base::Thread* thread, int index) {
	return thread->start(this, &Manager::workerLoop, index);
}

void Manager::stop() {
	if(m_running) joinThreads();
}

void Manager::joinThreads() {
	m_running = false;
	// The workers wait at the start barrier between frames; one more start lets them see the flag
	if(m_parties > 1) barrier();
	for(base::Thread* worker: m_workers) worker->wait();
	m_stride = 0;
}

void Manager::barrier() {
	unsigned phase = m_phase.load();
	int previous = m_arrived.fetch_add(1);
	if((uint64_t)previous + 1 == m_parties) {
		m_arrived = 0;
		m_phase = 1 - phase;
		if(m_parties > 1) m_semaphores[phase]->release(previous);
		return;
	}
	// The parties of a frame arrive close together: a short spin mostly sees the phase turn, and
	// the wait then takes its count without sleeping and being woken. Every waiter still takes
	// one count, so the semaphores count exactly as without the spin. Frames that follow each
	// other closely (the last wait at this barrier was short) spin for about that long again, since
	// being woken costs about as much as such a wait; long waits sleep after the short spin.
	// Parties that share processors wait at once: a spinning one holds the processor another
	// needs to arrive.
	auto start = std::chrono::steady_clock::now();
	std::chrono::nanoseconds& last = t_lastWait[phase & 1];
	std::chrono::nanoseconds limit = last < LONG_SPIN ? std::min<std::chrono::nanoseconds>(std::max<std::chrono::nanoseconds>(SPIN_TIME, last * 2), LONG_SPIN) : SPIN_TIME;
	bool spins = m_spin.load(std::memory_order_relaxed);
	for(int spin = 1; spins && m_phase.load(std::memory_order_acquire) == phase; ++spin) {
		pause();
		if(spin % 64 == 0 && std::chrono::steady_clock::now() - start > limit) break;
	}
	m_semaphores[phase]->wait();
	last = std::chrono::steady_clock::now() - start;
}

void Manager::workerLoop(int index) {
	// Always back to the start barrier: stopping meets the workers there, even one that has
	// not yet seen the run flag cleared
	for(;;) {
		barrier();
		if(!m_running) break;
		// The small ones were moved by the main thread before the start
		for(Instance* instance: m_instances) {
			if(instance->isShared(m_stride)) instance->simulate(index, m_stride, m_dt, m_camera);
		}
		RenderData::finishWriting();
		barrier();
	}
}

void Manager::update(float dt, const float* camera) {
	for(Instance* instance: m_instances) instance->update(dt);
	if(!camera) camera = IDENTITY;
	if(!m_running) {
		for(Instance* instance: m_instances) instance->simulate(0, 1, dt, camera);
		RenderData::finishWriting();
	}
	else {
		// A small instance costs more to hand to another core and back than to move here, while
		// its update has just left it in this core's cache: the workers share only the large ones
		bool shared = false;
		for(Instance* instance: m_instances) {
			if(instance->isShared(m_stride)) shared = true;
			else instance->simulate(0, 1, dt, camera);
		}
		RenderData::finishWriting();
		if(shared) {
			m_dt = dt;
			std::copy(camera, camera + 16, m_camera);
			barrier();
			barrier();
		}
	}
	for(Instance* instance: m_instances) instance->upload();
}

}
