#include "particlehelpers.h"
#include <base/particle/affector.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/random.h>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>

using namespace particle;

namespace {
// A system without random values: a ring stepping round by time, with forces and sprites.
// With dying set its ring particles live a fraction of a second and each death spawns a box
// particle; the threads' death queues, merged, must list them as one thread would.
System* deterministicSystem(bool dying = false, float busy = 1) {
	System* system = new System();
	RingEmitter* ring = new RingEmitter();
	ring->rate = 200.f * busy;
	// Random lives (drawn on the main thread, from a seeded sequence) let particles born a lap
	// of the pool apart die in one step
	ring->life = dying ? Value(Value::RANDOM, 0.2f, 1.2f) : Value(Value::MAPPED, 50, 150);
	ring->sequence = Value(Value::MAPPED, 0, 20);
	ring->velocity = 2.f;
	ring->tangent = 0.5f;
	LinearForce* gravity = new LinearForce();
	gravity->forceY = -9.8f;
	Vortex* vortex = new Vortex();
	ring->addAffector(gravity);
	ring->addAffector(vortex);
	ring->setRenderer(new SpriteRenderer());
	system->addEmitter(ring);
	BoxEmitter* box = new BoxEmitter();
	box->size = vec3();
	box->rate = 50.f * busy;
	box->life = dying ? 1.f : 100.f;
	box->velocityX = Value(Value::MAPPED, 1, 3);
	DragForce* drag = new DragForce();
	box->addAffector(drag);
	box->setRenderer(ring->getRenderer());
	system->addEmitter(box);
	if(dying) {
		// Each ring death spawns a box particle: the order deaths are handled in shows in the list
		Event* death = new Event(Event::DEATH);
		death->target = box;
		ring->addEvent(death);
		// And every quarter second of its life a ring particle sheds one more: timers are queued
		// by the step that sees them and applied by the next update
		Event* timer = new Event(Event::TIMER);
		timer->target = box;
		timer->time = 0.25f;
		ring->addEvent(timer);
	}
	// A trail joins its particles, so one thread takes it whole
	PointEmitter* trail = new PointEmitter();
	trail->rate = 40.f * busy;
	trail->life = dying ? Value(Value::MAPPED, 0.3f, 1) : 100.f;
	trail->velocity = 1.5f;
	trail->addAffector(gravity);
	trail->setRenderer(new RibbonRenderer());
	system->addEmitter(trail);
	return system;
}

// A manager whose worker starts fail for the calls whose bit is set in refused
class RefusingManager : public Manager {
public:
	explicit RefusingManager(unsigned refused = 0) : refused(refused) {}
	unsigned refused;
	int calls = 0;

protected:
	bool startWorker(base::Thread* thread, int index) override {
		if(refused & 1u << calls++) return false;
		return Manager::startWorker(thread, index);
	}
};

struct Outcome {
	std::vector<Particle> particles;
	std::vector<char> vertices;
	uint64_t count;
};

// between, when given, runs before every step with the step's number
Outcome simulate(int threads, int steps, unsigned refused = 0, bool dying = false, int pool = 500,
                 const std::function<void(Manager&, int)>& between = nullptr) {
	// A large pool is kept busy, so its ring laps while particles live and the live lists wander
	SystemHolder system(deterministicSystem(dying, pool > 500 ? 4.f : 1.f));
	base::seedRandom(7);
	system->setPoolSize(pool);
	TestInstance instance(system);
	RefusingManager manager(refused);
	if(threads) manager.setThreadCount(threads);
	manager.add(&instance);
	Matrix camera;
	for(int i = 0; i < steps; ++i) {
		if(between) between(manager, i);
		manager.update(1 / 60.f, camera.m);
	}
	Outcome run;
	for(int e = 0; e < 3; ++e)
		for(uint32_t slot: instance.getEmitterState(e).live) run.particles.push_back(instance.getParticle(slot));
	for(int b = 0; b < 2; ++b) {
		RenderBuffer& buffer = instance.getBuffer(b);
		EXPECT_GT(buffer.count, 10u);
		run.vertices.insert(run.vertices.end(), buffer.data, buffer.data + buffer.count * system->getRenderers()[b]->getBlockSize());
	}
	run.count = manager.getParticleCount();
	EXPECT_EQ(instance.uploads, steps);
	return run;
}
}

// A small pool goes whole to one thread; a large one is shared out by slots, and the queues of
// the threads are merged back into list order
TEST(ParticleManager, WorkersGiveTheSameParticles) {
	struct Case {
		int pool, steps;
	};
	for(Case c: {Case{500, 90}, Case{2048, 180}}) {
		Outcome single = simulate(0, c.steps, 0, false, c.pool);
		ASSERT_GT(single.count, 100u);
		for(int threads: {1, 2, 3}) {
			Outcome split = simulate(threads, c.steps, 0, false, c.pool);
			ASSERT_EQ(split.count, single.count) << threads;
			ASSERT_EQ(split.particles.size(), single.particles.size());
			EXPECT_EQ(memcmp(split.particles.data(), single.particles.data(), single.particles.size() * sizeof(Particle)), 0)
			    << threads << " " << c.pool;
			EXPECT_EQ(split.vertices, single.vertices) << threads << " " << c.pool;
		}
		Outcome dying = simulate(0, c.steps, 0, true, c.pool);
		for(int threads: {2, 4, 20}) {	// more queues than the merge keeps on the stack too
			Outcome split = simulate(threads, c.steps, 0, true, c.pool);
			ASSERT_EQ(split.count, dying.count) << threads;
			EXPECT_EQ(memcmp(split.particles.data(), dying.particles.data(), dying.particles.size() * sizeof(Particle)), 0)
			    << threads << " " << c.pool;
			EXPECT_EQ(split.vertices, dying.vertices) << threads << " " << c.pool;
		}
	}
}

TEST(ParticleManager, WorkersThatFailToStartLeaveNoSliceBehind) {
	Outcome single = simulate(0, 60);
	// The second of three workers fails: two slices, every particle and vertex still done
	Outcome partial = simulate(3, 60, 2);
	ASSERT_EQ(partial.count, single.count);
	EXPECT_EQ(memcmp(partial.particles.data(), single.particles.data(), single.particles.size() * sizeof(Particle)), 0);
	EXPECT_EQ(partial.vertices, single.vertices);
	Outcome none = simulate(2, 60, 3);
	EXPECT_EQ(none.vertices, single.vertices);

	SystemHolder system(deterministicSystem());
	TestInstance instance(system);
	RefusingManager manager(2);
	manager.add(&instance);
	manager.setThreadCount(3);
	EXPECT_TRUE(manager.isRunning());
	EXPECT_EQ(manager.getThreadCount(), 2);
	EXPECT_EQ(instance.getThreadCount(), 2);
	manager.refused = ~0u;
	manager.setThreadCount(2);	// none starts: back to the calling thread
	EXPECT_FALSE(manager.isRunning());
	EXPECT_EQ(manager.getThreadCount(), 0);
	EXPECT_EQ(instance.getThreadCount(), 1);
	manager.update(0.1f, nullptr);
	EXPECT_GT(instance.getParticleCount(), 0u);
	EXPECT_EQ(instance.uploads, 1);
}

// What a step queues the next update applies: workers that change in between hand it on
TEST(ParticleManager, ThreadCountChangesKeepWhatTheLastStepQueued) {
	auto change = [](Manager& manager, int step) {
		switch(step) {
		case 20: manager.setThreadCount(3); break;
		case 40: manager.setThreadCount(0); break;
		case 60: manager.setThreadCount(2); break;
		case 80: manager.stop(); break;
		case 100: manager.setThreadCount(4); break;
		}
	};
	for(int pool: {500, 2048}) {
		Outcome single = simulate(0, 120, 0, true, pool);
		Outcome changing = simulate(2, 120, 0, true, pool, change);
		ASSERT_EQ(changing.count, single.count) << pool;
		EXPECT_EQ(memcmp(changing.particles.data(), single.particles.data(), single.particles.size() * sizeof(Particle)), 0) << pool;
		EXPECT_EQ(changing.vertices, single.vertices) << pool;
	}
}

TEST(ParticleManager, ThreadCountsChangeAndStop) {
	SystemHolder system(deterministicSystem());
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	manager.setThreadCount(2);
	EXPECT_TRUE(manager.isRunning());
	EXPECT_EQ(instance.getThreadCount(), 2);
	manager.update(0.1f, nullptr);
	manager.setThreadCount(3);	// the first workers stop before new ones start
	EXPECT_EQ(instance.getThreadCount(), 3);
	manager.update(0.1f, nullptr);
	manager.setThreadCount(0);	// back to the calling thread
	EXPECT_FALSE(manager.isRunning());
	EXPECT_EQ(instance.getThreadCount(), 1);
	manager.update(0.1f, nullptr);
	EXPECT_GT(manager.getParticleCount(), 0u);
	manager.setThreadCount(2);
	manager.stop();
	EXPECT_FALSE(manager.isRunning());
	EXPECT_EQ(manager.getThreadCount(), 0);
	manager.update(0.1f, nullptr);
	EXPECT_EQ(instance.uploads, 4);
}

// Parties spin at the barriers only while each has a processor of its own among those the starting
// thread may run on, which the workers inherit: sharing one, a spinning party holds back the party
// it waits for. The steps give the same particles either way.
TEST(ParticleManager, WorkersSpinOnlyWithAProcessorEach) {
	cpu_set_t allowed;
	ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
	std::vector<int> processors;
	for(int i = 0; i < CPU_SETSIZE; ++i) if(CPU_ISSET(i, &allowed)) processors.push_back(i);
	Outcome single = simulate(0, 30, 0, false, 2048);
	struct Case { int processors, workers; bool spins; } cases[] = {
		{1, 1, false}, {2, 1, true}, {2, 2, false}, {3, 2, true}, {2, 4, false}, {2, 0, false},
	};
	for(Case c: cases) {
		if((int)processors.size() < c.processors) continue;
		cpu_set_t some;
		CPU_ZERO(&some);
		for(int i = 0; i < c.processors; ++i) CPU_SET(processors[i], &some);
		ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
		bool spins = !c.spins;
		Outcome run = simulate(c.workers, 30, 0, false, 2048, [&](Manager& manager, int step) {
			if(step == 0) spins = manager.spinsAtBarriers();
		});
		ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
		EXPECT_EQ(spins, c.spins) << c.workers << " workers on " << c.processors << " processors";
		EXPECT_EQ(run.vertices, single.vertices) << c.workers << " workers on " << c.processors << " processors";
	}
}

TEST(ParticleManager, InstancesAddRemoveAndCount) {
	SystemHolder system;
	PointEmitter* e = new PointEmitter();
	e->rate = 0.f;
	e->life = 100.f;
	system->addEmitter(e);
	Manager manager;
	TestInstance a(system), b(system), c(system);
	manager.add(&a);
	manager.add(&b);
	manager.add(&c);
	manager.update(0.1f, nullptr);
	e->count = 30;
	a.burst();
	e->count = 12;
	c.burst();
	EXPECT_EQ(manager.getParticleCount(), 42u);
	manager.remove(&a);
	EXPECT_EQ(std::vector<Instance*>(manager.begin(), manager.end()), (std::vector<Instance*>{&c, &b}));
	EXPECT_EQ(a.getManager(), nullptr);
	manager.add(&a, false);	// inactive: neither updates nor bursts
	a.burst();
	EXPECT_EQ(a.getParticleCount(), 0u);
	{
		TestInstance gone(system);
		manager.add(&gone);
	}
	EXPECT_EQ(std::vector<Instance*>(manager.begin(), manager.end()), (std::vector<Instance*>{&c, &b, &a}));
	// An instance without a system does nothing in any phase
	TestInstance empty(nullptr);
	manager.add(&empty);
	manager.update(0.1f, nullptr);
	empty.burst();
	EXPECT_EQ(empty.getParticleCount(), 0u);
}

TEST(ParticleManager, InstancesMayOutliveTheirManager) {
	SystemHolder system(deterministicSystem());
	TestInstance instance(system);
	{
		Manager manager;
		manager.setThreadCount(2);
		manager.add(&instance);
		manager.update(0.1f, nullptr);
	}
	EXPECT_EQ(instance.getManager(), nullptr);
}

TEST(ParticleManager, WorkersRetireTheDeadAndFireTheirEvents) {
	SystemHolder system;
	PointEmitter* source = new PointEmitter();
	source->rate = 100.f;
	source->life = 0.2f;
	PointEmitter* sparks = new PointEmitter();
	sparks->eventOnly = true;
	sparks->life = 0.1f;
	Event* death = new Event(Event::DEATH);
	death->target = sparks;
	source->addEvent(death);
	system->addEmitter(source);
	system->addEmitter(sparks);
	TestInstance instance(system);
	Manager manager;
	manager.setThreadCount(3);
	manager.add(&instance);
	for(int i = 0; i < 120; ++i) manager.update(1 / 60.f, nullptr);
	// About 0.2 s of sources and 0.1 s of sparks alive, each seen dead a frame or two late
	EXPECT_GT(instance.getEmitterState(0).live.size(), 15u);
	EXPECT_LT(instance.getEmitterState(0).live.size(), 26u);
	EXPECT_GT(instance.getEmitterState(1).live.size(), 5u);
	EXPECT_LT(instance.getEmitterState(1).live.size(), 16u);
	EXPECT_EQ(instance.getParticleCount(), instance.getEmitterState(0).live.size() + instance.getEmitterState(1).live.size());
	for(int e = 0; e < 2; ++e)
		for(Particle* p: liveParticles(instance, e)) EXPECT_GT(p->death, instance.getTime() - 3 / 60.f);
}

namespace {
// Notes every thread that moves a particle
class ThreadRecorder : public Affector {
public:
	void affect(Particle&, float, float) override {
		std::lock_guard<std::mutex> lock(mutex);
		threads.insert(std::this_thread::get_id());
	}
	std::set<std::thread::id> take() {
		std::lock_guard<std::mutex> lock(mutex);
		return std::move(threads);
	}
	std::mutex mutex;
	std::set<std::thread::id> threads;
};
}

// Small effects are moved by the calling thread even with workers, and large ones by the
// workers; an effect whose pool grows past the size worth sharing is then shared out
TEST(ParticleManager, WorkersTakeOnlyLargeEffects) {
	SystemHolder small(deterministicSystem(true)), large(deterministicSystem(true, 4));
	small->setPoolSize(500);
	large->setPoolSize(4096);
	ThreadRecorder* smallSeen = new ThreadRecorder(), *largeSeen = new ThreadRecorder();
	small->getEmitters()[0]->addAffector(smallSeen);
	large->getEmitters()[0]->addAffector(largeSeen);
	TestInstance a(small), b(large), c(small);
	Manager manager;
	manager.setThreadCount(2);
	for(TestInstance* i: {&a, &b, &c}) manager.add(i);
	Matrix camera;
	for(int i = 0; i < 30; ++i) manager.update(1 / 60.f, camera.m);
	const std::thread::id self = std::this_thread::get_id();
	EXPECT_EQ(smallSeen->take(), std::set<std::thread::id>{self});
	std::set<std::thread::id> workers = largeSeen->take();
	EXPECT_EQ(workers.size(), 2u);
	EXPECT_EQ(workers.count(self), 0u);

	// The grown pool needs a queue for every piece: its deaths and events still come back
	small->setPoolSize(3000);
	a.rebuild();
	for(int i = 0; i < 120; ++i) manager.update(1 / 60.f, camera.m);
	EXPECT_GT(a.getParticleCount(), 100u);
	EXPECT_EQ(smallSeen->take().count(self), 1u);	// c is still small
	manager.stop();
}
