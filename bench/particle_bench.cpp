#include <base/particle/affector.h>
#include <base/particle/emitter.h>
#include <base/particle/instance.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <base/random.h>
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <sched.h>
#include <vector>

namespace {
class BenchInstance : public particle::Instance {
public:
	explicit BenchInstance(particle::System* system) : Instance(system) {}
	void upload() override {}
	Matrix getTransform() const override { return Matrix(); }
};

// A fountain that keeps about its whole pool alive: sprites under gravity and drag, fading
particle::System* fountain(int pool, bool sprites) {
	particle::System* system = new particle::System();
	system->setPoolSize(pool);
	particle::SphereEmitter* e = new particle::SphereEmitter();
	e->limit = pool;
	e->rate = (float)pool;
	e->life = particle::Value(particle::Value::RANDOM, 2, 3);
	e->velocity = 4.f;
	e->cone = 20.f;
	e->colour.add(0, 0xffffffff);
	e->colour.add(1, 0x00ff8000);
	particle::LinearForce* gravity = new particle::LinearForce();
	gravity->forceY = -9.8f;
	particle::DragForce* drag = new particle::DragForce();
	particle::Colourise* fade = new particle::Colourise();
	fade->colour = e->colour;
	e->addAffector(gravity);
	e->addAffector(drag);
	e->addAffector(fade);
	if(sprites) e->setRenderer(new particle::SpriteRenderer());
	system->addEmitter(e);
	return system;
}

// A small burst effect that keeps its particles: the fixed costs of many instances
particle::System* puff(int particles) {
	particle::System* system = new particle::System();
	system->setPoolSize(particles);
	particle::PointEmitter* e = new particle::PointEmitter();
	e->rate = 0.f;
	e->count = particles;
	e->life = 1e6f;
	e->velocity = particle::Value(particle::Value::RANDOM, 0.5f, 2);
	e->cone = 40.f;
	particle::DragForce* drag = new particle::DragForce();
	e->addAffector(drag);
	e->setRenderer(new particle::SpriteRenderer());
	system->addEmitter(e);
	return system;
}

const int POOL = 100000;

// Runs the manager over a full fountain with the benchmark's worker count; dt 0 only writes vertices
void runFountain(benchmark::State& state, bool sprites, float dt) {
	base::seedRandom(1);
	particle::System* system = fountain((int)benchSize(POOL, 2000), sprites);
	BenchInstance instance(system);
	particle::Manager manager;
	if(state.range(0)) manager.setThreadCount((int)state.range(0));
	manager.add(&instance);
	Matrix camera;
	for(int i = 0; i < 240; ++i) manager.update(1 / 60.f, camera.m);
	// The pool swings between about 70% and full as waves of particles die; count every step
	int64_t steps = 0;
	for(auto _ : state) {
		manager.update(dt, camera.m);
		steps += (int64_t)manager.getParticleCount();
	}
	state.SetItemsProcessed(steps);
	state.counters["threads"] = (double)manager.getThreadCount();
	manager.stop();
	manager.remove(&instance);
	particle::destroySystem(system);
}
}

// Every figure counts particles per second over a full pool of 100,000; the argument is the worker
// count (0: the calling thread alone)

// The whole step: emission, affectors, motion, deaths and the sprite vertices
static void ParticleStep(benchmark::State& state) { runFountain(state, true, 1 / 60.f); }
BENCHMARK(ParticleStep)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// The whole step with the process held to two processors, as on a small machine or under taskset:
// two workers and the calling thread share them, and must step at least as fast as the calling
// thread alone (argument 0)
static void ParticleStepOnTwoProcessors(benchmark::State& state) {
	cpu_set_t allowed, two;
	CPU_ZERO(&two);
	int taken = 0;
	if(sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
		for(int i = 0; i < CPU_SETSIZE && taken < 2; ++i) {
			if(CPU_ISSET(i, &allowed)) CPU_SET(i, &two), ++taken;
		}
	}
	// The workers inherit the calling thread's processors as they start
	if(taken < 2 || sched_setaffinity(0, sizeof(two), &two) != 0) {
		state.SkipWithError("cannot hold the process to two processors");
		return;
	}
	runFountain(state, true, 1 / 60.f);
	sched_setaffinity(0, sizeof(allowed), &allowed);
}
BENCHMARK(ParticleStepOnTwoProcessors)->Arg(0)->Arg(2)->UseRealTime();

// The simulation alone: no renderer
static void ParticleSimulate(benchmark::State& state) { runFountain(state, false, 1 / 60.f); }
BENCHMARK(ParticleSimulate)->Arg(0)->Arg(2)->Arg(4)->UseRealTime();

// The sprite vertices alone: a step of no time writes them again
static void ParticleVertices(benchmark::State& state) { runFountain(state, true, 0); }
BENCHMARK(ParticleVertices)->Arg(0)->Arg(2)->Arg(4)->UseRealTime();

// 500 instances of 20 particles: the costs every instance pays whatever its size
static void ParticleInstances(benchmark::State& state) {
	base::seedRandom(1);
	particle::System* system = puff(20);
	std::vector<std::unique_ptr<BenchInstance>> instances;
	particle::Manager manager;
	if(state.range(0)) manager.setThreadCount((int)state.range(0));
	for(int i = 0; i < 500; ++i) {
		instances.emplace_back(new BenchInstance(system));
		manager.add(instances.back().get());
		instances.back()->burst();
	}
	Matrix camera;
	for(auto _ : state) manager.update(1 / 60.f, camera.m);
	state.SetItemsProcessed(state.iterations() * (int64_t)manager.getParticleCount());
	manager.stop();
	instances.clear();
	particle::destroySystem(system);
}
BENCHMARK(ParticleInstances)->Arg(0)->Arg(2)->Arg(4)->UseRealTime();
