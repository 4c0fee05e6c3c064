#include <base/particle/affector.h>
#include <base/particle/emitter.h>
#include <base/particle/instance.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/particle/system.h>
#include <base/random.h>
#include <benchmark/benchmark.h>

namespace {
class BenchInstance : public particle::Instance {
public:
	explicit BenchInstance(particle::System* system) : Instance(system) {}
	void upload() override {}
	Matrix getTransform() const override { return Matrix(); }
};

// A fountain that keeps about its whole pool alive: sprites under gravity and drag
particle::System* fountain(int pool) {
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
	e->setRenderer(new particle::SpriteRenderer());
	system->addEmitter(e);
	return system;
}
}

// Steps of one instance with a full pool; the argument is the worker count (0: the calling thread)
static void ParticleStep(benchmark::State& state) {
	base::seedRandom(1);
	const int pool = 20000;
	particle::System* system = fountain(pool);
	BenchInstance instance(system);
	particle::Manager manager;
	if(state.range(0)) manager.setThreadCount((int)state.range(0));
	manager.add(&instance);
	Matrix camera;
	for(int i = 0; i < 240; ++i) manager.update(1 / 60.f, camera.m);
	for(auto _ : state) manager.update(1 / 60.f, camera.m);
	state.SetItemsProcessed(state.iterations() * (int64_t)manager.getParticleCount());
	manager.stop();
	manager.remove(&instance);
	particle::destroySystem(system);
}
BENCHMARK(ParticleStep)->Arg(0)->Arg(2)->Arg(4)->UseRealTime();
