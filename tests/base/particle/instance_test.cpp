/*
 * Drives whole particle systems through time and checks the bookkeeping: affector and event bits,
 * renderer positions, pool slots, triggered bursts and vertex output. A system holds the shared
 * description of emitters and renderers, while an instance holds the pool, the live lists and the
 * emitter switches for one running copy. Most tests build the system first, add an instance to a
 * manager, and then alternate steps with burst(). A particle found dead in one step is removed,
 * and its death events fired, in the next, so several tests step twice before they look. Tests
 * detach emitters, affectors, events and renderers before deleting them.
 */
#include "particlehelpers.h"
#include <base/particle/affector.h>
#include <base/particle/event.h>
#include <base/particle/manager.h>
#include <base/particle/renderdata.h>
#include <base/random.h>
#include "base/maths_expect.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace particle;

namespace {
// A point emitter with no rate of its own unless given one
PointEmitter* addEmitter(System* system, float rate = 0, int count = 1) {
	// With the default rate of 0 nothing is born by itself, so particles come only from burst() or
	// a trigger and the tests can count them exactly. Here count is the number of particles per
	// burst or emission.
	PointEmitter* e = new PointEmitter();
	e->rate = rate;
	e->count = count;
	system->addEmitter(e);
	return e;
}

// The default effect makes the target emitter burst when the event fires, which is how the tests
// below count firings.
Event* makeEvent(int type, Object* target, int effect = Event::TRIGGER) {
	Event* e = new Event(type);
	e->target = target;
	e->effect = effect;
	return e;
}

// One step of the manager without workers
void step(Manager& manager, float dt) {
	manager.update(dt, nullptr);
}
}

TEST(ParticleEmitter, BitsGoToAffectorsThenEventsAndStayWithSharedObjects) {
	SystemHolder system;
	PointEmitter* a = addEmitter(system);
	PointEmitter* b = addEmitter(system);
	DragForce* shared = new DragForce();
	DragForce* off = new DragForce();
	off->enabled = false;
	Event* event = makeEvent(Event::DEATH, b);
	a->addEvent(event);
	a->addAffector(shared);
	a->addAffector(off);
	// The event came first, but affectors are numbered first only among those still without a bit
	EXPECT_EQ(event->getBit(), 1u);
	EXPECT_EQ(shared->getBit(), 2u);
	EXPECT_EQ(off->getBit(), 4u);
	// The index of an affector or event with a bit is the bit itself marked with BIT_TAG, not a
	// position in a list.
	EXPECT_EQ((unsigned)shared->getIndex(), 2u | Object::BIT_TAG);
	// 3 is the event's bit 1 plus shared's 2; the bit 4 of the disabled affector is left out,
	// though it stays reserved.
	EXPECT_EQ(a->getEnabledBits(), 3u);
	// Attached in the opposite order, both keep the bits they got from the first emitter, because
	// an object has one bit for all the emitters that share it.
	b->addAffector(off);
	b->addAffector(shared);
	EXPECT_EQ(shared->getBit(), 2u);	// kept from the first emitter
	EXPECT_EQ(b->getEnabledBits(), 2u);

	std::vector<Affector*> many;
	// An emitter has 31 bits to give. Two are taken here by off and shared, so 29 of these 32
	// affectors get one and the last three stay without. Bit 1 is free for use in b, since the
	// event holding it belongs to a.
	for(int i = 0; i < 32; ++i) {
		many.push_back(new DragForce());
		b->addAffector(many.back());
	}
	unsigned all = 0;
	for(int i = 0; i < 29; ++i) all |= many[i]->getBit();
	EXPECT_EQ(all | 4u | 2u, 0x7fffffffu);
	EXPECT_EQ(many[29]->getIndex(), -1);	// no bit left
	EXPECT_EQ(b->getEnabledBits(), 0x7fffffffu & ~4u);
	// These three were attached although they got no bit, so they must be taken out before they
	// are deleted.
	for(int i = 29; i < 32; ++i) b->removeAffector(many[i]), delete many[i];
	b->removeAffector(shared);
	// 2 + 32 affectors, less the three without a bit and shared, leaves 30. The disabled one still
	// counts.
	EXPECT_EQ(b->getAffectors().size(), 30u);
	a->removeEvent(event);
	// The event must leave both the full list and the list kept for its type.
	EXPECT_TRUE(a->getEvents().empty());
	EXPECT_TRUE(a->getEvents(Event::DEATH).empty());
	delete event;
}

TEST(ParticleSystem, EmittersAndRenderersKeepTheirPositions) {
	SystemHolder system;
	PointEmitter* a = addEmitter(system);
	PointEmitter* b = new PointEmitter();
	PointEmitter* c = new PointEmitter();
	SpriteRenderer* sprites = new SpriteRenderer();
	QuadRenderer* quads = new QuadRenderer();
	// The renderers are set before the emitters join, so the system has to pick them up in
	// addEmitter(). Both emitters share one renderer, which is listed once.
	b->setRenderer(sprites);
	c->setRenderer(sprites);
	system->addEmitter(b);
	system->addEmitter(c);
	system->addEmitter(c);	// refused: already in a system
	EXPECT_EQ(system->getEmitters().size(), 3u);
	EXPECT_EQ(system->getRenderers().size(), 1u);
	EXPECT_EQ(sprites->getIndex(), 0);
	a->setRenderer(quads);
	EXPECT_EQ(quads->getIndex(), 1);
	b->setRenderer(quads);
	EXPECT_EQ(system->getRenderers().size(), 2u);	// c still uses the sprites
	// The last user of the sprites leaves, so the system drops them and the quads move down from
	// position 1 to 0. The sprites no longer have a system, and the test deletes them.
	c->setRenderer(quads);
	ASSERT_EQ(system->getRenderers().size(), 1u);
	EXPECT_EQ(quads->getIndex(), 0);
	EXPECT_EQ(sprites->getSystem(), nullptr);
	delete sprites;
	// The later emitters move down by one, while the renderer stays because b and c still use it.
	system->removeEmitter(a);
	EXPECT_EQ(b->getIndex(), 0);
	EXPECT_EQ(c->getIndex(), 1);
	EXPECT_EQ(a->getIndex(), -1);
	EXPECT_EQ(a->getSystem(), nullptr);
	EXPECT_EQ(system->getRenderers().size(), 1u);
	// The quads stay with the system for b and c, so a gives up its reference before it is
	// deleted.
	a->setRenderer(nullptr);
	delete a;
}

TEST(ParticleEmitter, BurstFromADyingParticle) {
	SystemHolder system;
	PointEmitter* source = addEmitter(system);
	source->life = 0.05f;
	PointEmitter* burst = addEmitter(system, 0, 3);
	burst->eventOnly = true;
	burst->inheritVelocity = 0.5f;
	// The two ends differ so that the scale shows which t a burst uses: 2 means t = 0.
	burst->scale = Value(Value::MAPPED, 2, 9);
	burst->life = 5.f;
	source->addEvent(makeEvent(Event::DEATH, burst));
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	instance.transform.setTranslation(vec3(4, 5, 6));
	instance.velocity = vec3(2, 0, 0);
	// Moves the clock to 0.1 first, so the source particle dies at 0.15, between this step's end
	// and the next one's.
	step(manager, 0.1f);
	instance.burst();	// at running time 0.1
	ASSERT_EQ(instance.getEmitterState(0).live.size(), 1u);
	EXPECT_EQ(instance.getEmitterState(1).live.size(), 3u);	// event-only emitters burst as well
	step(manager, 0.1f);	// moves it, finds it dead
	// The place is noted after the step that finds the particle dead but before the one that
	// removes it, so the burst should start from here.
	vec3 at = liveParticles(instance, 0)[0]->position;
	step(manager, 0.1f);	// removes it, bursting three
	EXPECT_EQ(instance.getEmitterState(0).live.size(), 0u);
	std::vector<Particle*> burstParticles = liveParticles(instance, 1);
	ASSERT_EQ(burstParticles.size(), 6u);
	// New particles go to the end of the live list: entries 0 to 2 come from burst(), 3 to 5 from
	// the death. The source inherited the instance's speed of 2, of which half, 1, is passed on;
	// one step of 0.1 then moves the new ones by 0.1.
	for(int i = 3; i < 6; ++i) {
		Particle* p = burstParticles[i];
		EXPECT_TRUE(nearVec(p->position, at + vec3(0.1f, 0, 0))) << i;	// moved once since
		EXPECT_EQ(p->scale, vec3(2, 2, 2));	// mapped at t = 0
		EXPECT_TRUE(nearVec(p->velocity, vec3(1, 0, 0)));	// half the source's
	}
}

TEST(ParticleEmitter, RateEmissionSpacesBirthsAndKeepsTheRest) {
	SystemHolder system;
	PointEmitter* e = addEmitter(system, 0, 2);
	e->rate = Value(Value::MAPPED, 0, 10);
	TestInstance instance(system);
	instance.start();
	EmitterState& state = instance.getEmitterState(0);
	// Switched off so that the clock reaches 0.45 without births; the accumulator is then set by
	// hand to a known value.
	state.enabled = false;
	instance.update(0.45f);
	state.enabled = true;
	state.accumulator = 0.4f;
	// The clock reaches 0.5, where the rate is 5, or one emission every 0.2. The accumulator holds
	// 0.4 + 0.05 = 0.45, which pays for two emissions and leaves 0.05. Each emission makes two
	// particles, the first pair born at 0.5 and the second at 0.3.
	instance.update(0.05f);
	EXPECT_NEAR(state.accumulator, 0.05f, 1e-5f);
	std::vector<Particle*> live = liveParticles(instance, 0);
	ASSERT_EQ(live.size(), 4u);
	const float births[] = {0.5f, 0.5f, 0.3f, 0.3f};
	for(int i = 0; i < 4; ++i) EXPECT_NEAR(live[i]->birth, births[i], 1e-5f);

	// A rate of 0 lets time pile up; the first positive rate spends it at once
	SystemHolder later;
	PointEmitter* waiting = addEmitter(later);
	Graph g;
	g.add(0.99f, 0);
	g.add(1, 4);
	waiting->rate = Value(g);
	TestInstance held(later);
	held.start();
	// The rate is 0 until the clock reaches 1. By then a full second is saved up, and a rate of 4
	// turns it into four births spaced 0.25 apart, the last one dated 0.25.
	for(int i = 0; i < 4; ++i) held.update(0.25f);
	EXPECT_EQ(held.getEmitterState(0).live.size(), 4u);
	EXPECT_NEAR(liveParticles(held, 0)[3]->birth, 0.25f, 1e-5f);
}

TEST(ParticleEvent, TimersFireOnEachPeriodOrOnce) {
	for(bool once: {false, true}) {
		SystemHolder system;
		PointEmitter* source = addEmitter(system);
		source->life = 100.f;
		PointEmitter* counter = addEmitter(system);
		counter->eventOnly = true;
		counter->life = 100.f;
		Event* timer = makeEvent(Event::TIMER, counter);
		// Steps of 0.125 and a period of 0.5 are exact in binary, so the particle's age meets each
		// period without rounding and the counts are certain.
		timer->time = 0.5f;
		timer->once = once;
		source->addEvent(timer);
		TestInstance instance(system);
		Manager manager;
		manager.add(&instance);
		step(manager, 0.125f);
		// Being disabled does not stop an emitter from answering triggers: the counter still gains
		// one particle each time the timer fires.
		instance.getEmitterState(1).enabled = false;
		instance.burst();	// one source particle born at 0.125; the counter's own burst is cleared below
		// Empties only the list of live particles, so from here its size is the number of firings.
		instance.getEmitterState(1).live.clear();
		for(int i = 0; i < 15; ++i) step(manager, 0.125f);
		// Ages 0.5, 1.0, 1.5 crossed; the fire of the last step waits for the next update
		EXPECT_EQ(instance.getEmitterState(1).live.size(), once ? 1u : 3u) << once;
		step(manager, 0.125f);
		EXPECT_EQ(instance.getEmitterState(1).live.size(), once ? 1u : 4u) << once;
	}
}

TEST(ParticleEvent, SwitchesActOnOneParticleOrOnTheEmitter) {
	SystemHolder system;
	PointEmitter* e = addEmitter(system);
	e->life = 10.f;
	e->count = 2;
	SetVelocity* push = new SetVelocity();
	push->velocityX = 1.f;
	e->addAffector(push);
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	step(manager, 0.1f);
	instance.burst();
	std::vector<Particle*> live = liveParticles(instance, 0);
	ASSERT_EQ(live.size(), 2u);
	// This event is attached to no emitter; it is handed to applyEffect() directly, so it works at
	// once and without a timer.
	Event disable(Event::TIMER);
	disable.target = push;
	disable.effect = Event::DISABLE;
	// With an affector as target the switch is kept in the bits of the one particle passed in, so
	// the next step pushes live[1] but not live[0].
	Event::applyEffect(&instance, &disable, *live[0]);
	step(manager, 0.1f);
	EXPECT_EQ(live[0]->velocity.x, 0);
	EXPECT_EQ(live[1]->velocity.x, 1);
	disable.effect = Event::TOGGLE;
	Event::applyEffect(&instance, &disable, *live[0]);
	// The push affector is the only one, so its bit is all that the toggle has to bring back.
	EXPECT_EQ(live[0]->bits, push->getBit());

	Event stop(Event::TIMER);
	stop.target = e;
	stop.effect = Event::TOGGLE;
	// With an emitter as target the particle does not matter: the switch is the emitter's state in
	// this instance.
	Event::applyEffect(&instance, &stop, *live[0]);
	EXPECT_FALSE(instance.getEmitterState(0).enabled);
	stop.effect = Event::ENABLE;
	Event::applyEffect(&instance, &stop, *live[0]);
	EXPECT_TRUE(instance.getEmitterState(0).enabled);

	// An affector attached nowhere has no bit: the particle's bits stay as they are
	SetVelocity loose;
	Event toggleLoose(Event::TIMER);
	toggleLoose.target = &loose;
	toggleLoose.effect = Event::TOGGLE;
	unsigned before = live[1]->bits;
	Event::applyEffect(&instance, &toggleLoose, *live[1]);
	EXPECT_EQ(live[1]->bits, before);
}

TEST(ParticleEvent, TriggerLoopsStopAtAFixedDepth) {
	SystemHolder system;
	// Pool and limit are both far above 100, so a count below that can only come from the depth
	// limit and not from a full pool.
	system->setPoolSize(100000);
	PointEmitter* e = addEmitter(system);
	e->limit = 100000;
	e->life = 10.f;
	e->addEvent(makeEvent(Event::SPAWN, e));	// each spawn bursts the emitter again
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	step(manager, 0.1f);
	// The spawn events run inside this call, so the chain has already ended when the particles are
	// counted.
	instance.burst();
	EXPECT_GT(instance.getParticleCount(), 1u);
	EXPECT_LT(instance.getParticleCount(), 100u);
}

TEST(ParticlePool, FullPoolsLimitsAndTheRingCursor) {
	{
		SystemHolder system;
		PointEmitter* e = addEmitter(system, 1000);
		e->life = 100.f;
		TestInstance instance(system);
		Manager manager;
		manager.add(&instance);
		// One second at 1000 a second asks for about 1000 particles; with pool and limit left at
		// their defaults, 500 are kept.
		for(int i = 0; i < 60; ++i) step(manager, 1 / 60.f);
		EXPECT_EQ(instance.getParticleCount(), 500u);
		EXPECT_EQ(manager.getParticleCount(), 500u);
	}
	// A negative pool size counts as 0, and both emission by rate and a burst must then do
	// nothing.
	for(int pool: {0, -5}) {
		SystemHolder system;
		system->setPoolSize(pool);
		addEmitter(system, 1000);
		TestInstance instance(system);
		Manager manager;
		manager.add(&instance);
		step(manager, 0.1f);
		instance.burst();
		EXPECT_EQ(instance.getParticleCount(), 0u);
		EXPECT_EQ(instance.getPoolSize(), 0u);
	}
	{
		SystemHolder system;
		system->setPoolSize(4);
		PointEmitter* e = addEmitter(system, 0, 3);
		e->life = 100.f;
		TestInstance instance(system);
		Manager manager;
		manager.add(&instance);
		step(manager, 0.1f);
		instance.burst();	// slots 1, 2, 3
		EXPECT_EQ(instance.getEmitterState(0).live, (std::vector<uint32_t>{1, 2, 3}));
		// Set to die at 0.15, the particle is found dead by the step to 0.2 and removed by the one
		// after, leaving slots 1 and 3 in use.
		instance.getParticle(2).death = 0.15f;
		step(manager, 0.1f);
		step(manager, 0.1f);
		EXPECT_EQ(instance.getParticleCount(), 2u);
		e->count = 1;
		instance.burst();	// slot 0
		instance.burst();	// slot 1 is busy: nothing, though slot 2 is free
		EXPECT_EQ(instance.getEmitterState(0).live, (std::vector<uint32_t>{1, 3, 0}));
		e->limit = 3;
		// A busy slot moves the cursor on, from 1 to 2, but a burst refused by the limit does not.
		// The last burst therefore gets slot 2; had the cursor moved here as well, it would have
		// met slot 3, which is busy.
		instance.burst();	// at the limit: the cursor stays
		instance.getParticle(0).death = 0;
		e->limit = 10;
		instance.burst();	// slot 2
		EXPECT_EQ(instance.getEmitterState(0).live.back(), 2u);
	}
}

TEST(ParticlePool, NoLargerThanTheEmittersCanFill) {
	// A pool of a million for a trail of 64 cost every cannon ball tens of megabytes
	struct Case { int pool; std::vector<int> limits; size_t size; };
	// The expected size is the smaller of the system's pool and the sum of the emitters' limits,
	// where limits of 0 or below add nothing: 64 + 100 = 164 in the second case. Without emitters
	// the pool is empty.
	const Case cases[] = {
		{ 1048576, {64}, 64 },
		{ 1048576, {64, 100, 0, -5}, 164 },
		{ 50, {64, 100}, 50 },	// the file's own pool is smaller: kept
		{ 1000, {}, 0 },
	};
	for(const Case& c : cases) {
		SystemHolder system;
		system->setPoolSize(c.pool);
		for(int limit : c.limits) addEmitter(system, 1000)->limit = limit;
		TestInstance instance(system);
		Manager manager;
		manager.add(&instance);
		EXPECT_EQ(instance.getPoolSize(), c.size) << c.pool;
		EXPECT_EQ(system->getPoolSize(), c.pool) << "the system keeps what its file says";
		// The emitters still fill to their limits
		for(int i = 0; i < 30; ++i) step(manager, 1 / 60.f);
		EXPECT_EQ(instance.getParticleCount(), c.size) << c.pool;
	}
}

TEST(ParticlePool, BirthsAtTimeZeroKeepTheirSlots) {
	SystemHolder system;
	system->setPoolSize(4);
	addEmitter(system);
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	// No step comes first, so these particles are born at time 0, and their slots must still count
	// as taken. The cursor starts at slot 1 and wraps to 0 for the fourth.
	instance.burst();
	instance.burst();
	instance.burst();
	instance.burst();
	instance.burst();	// the pool is full
	EXPECT_EQ(instance.getParticleCount(), 4u);
	EXPECT_EQ(instance.getEmitterState(0).live, (std::vector<uint32_t>{1, 2, 3, 0}));
}

TEST(ParticlePool, NeighbouringDeathsRetireInTheSameUpdate) {
	SystemHolder system;
	PointEmitter* e = addEmitter(system, 0, 3);
	e->life = 100.f;
	PointEmitter* counter = addEmitter(system);
	counter->eventOnly = true;
	counter->life = 100.f;
	e->addEvent(makeEvent(Event::DEATH, counter));
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	step(manager, 0.1f);
	// As in the timer test, the counter is switched off and its own burst cleared, so its live
	// list counts deaths.
	instance.getEmitterState(1).enabled = false;
	instance.burst();
	instance.getEmitterState(1).live.clear();
	std::vector<Particle*> live = liveParticles(instance, 0);
	live[1]->death = live[2]->death = 0.15f;
	step(manager, 0.1f);	// both found dead
	step(manager, 0.1f);	// removing the first moves nothing onto the second's recorded place
	EXPECT_EQ(instance.getEmitterState(0).live.size(), 1u);
	EXPECT_EQ(instance.getEmitterState(1).live.size(), 2u);
	// One more step shows that no death record is left over to be handled a second time.
	step(manager, 0.1f);
	EXPECT_EQ(instance.getEmitterState(0).live.size(), 1u);
	EXPECT_EQ(instance.getEmitterState(1).live.size(), 2u);	// each death fired once
}

TEST(ParticlePool, DeathsFromEveryThreadRetireInOneUpdateAndKeepSpawnOrder) {
	SystemHolder system;
	PointEmitter* e = addEmitter(system, 0, 4);
	e->life = 100.f;
	TestInstance instance(system);
	instance.start();
	// The instance is driven without a manager so that the test can queue records itself, as if
	// two threads had found them.
	instance.setThreadCount(2);
	instance.update(0.1f);
	instance.burst();	// A B C D
	std::vector<uint32_t> before = instance.getEmitterState(0).live;
	Event again(Event::TIMER);
	again.target = e;
	e->count = 1;
	// The second argument is a place in the live list, not a slot. The records arrive out of order
	// and from both threads, yet each must still refer to the place it was made for.
	instance.queueDeath(e, 3, 0);	// D, seen first, by thread 0
	instance.queueDeath(e, 1, 1);	// B, seen by thread 1
	instance.queueDeath(e, 1, 1);	// B again: a second record meets its retirement, not D
	instance.queueEvent(e, &again, instance.getParticle(before[0]), 1);	// thread 1 spawns E first
	instance.update(0.1f);
	// B and D are gone in this update; the rest stay in the order they were born, E last
	std::vector<uint32_t> after = instance.getEmitterState(0).live;
	// Four particles, less B and D, plus E makes three; the repeated record for B must not cost
	// another particle.
	ASSERT_EQ(after.size(), 3u);
	EXPECT_EQ(after[0], before[0]);
	EXPECT_EQ(after[1], before[2]);
	EXPECT_EQ(instance.getParticleCount(), 3u);
	EXPECT_NE(after[2], before[0]);
	EXPECT_NE(after[2], before[2]);
	EXPECT_GT(instance.getParticle(after[2]).death, 0.f);
	// The emitter's removal count must be back at 0, ready for the next update.
	EXPECT_EQ(instance.getEmitterState(0).removed, 0u);
}

// Threads share the pool by slots: the cuts follow the live particles, not the slot count
TEST(ParticlePool, SharesHoldAboutAsManyParticlesEach) {
	SystemHolder system;
	PointEmitter* e = addEmitter(system, 0, 3000);
	e->life = 100.f;
	// The limit has to be raised along with the pool, because the pool is cut down to what the
	// emitters can fill.
	e->limit = 8192;
	system->setPoolSize(8192);
	TestInstance instance(system);
	instance.start();
	instance.setThreadCount(3);
	instance.update(0.1f);
	instance.burst();	// slots 1 to 3000 of 8192
	instance.update(0.1f);
	const std::vector<uint32_t>& live = instance.getEmitterState(0).live;
	ASSERT_EQ(live.size(), 3000u);
	uint32_t end = 0;
	// Equal cuts of about 2730 slots would give the threads roughly 2730, 270 and 0 particles.
	// Cuts that follow the live ones must come within 256 of 1000 each.
	for(int t = 0; t < 3; ++t) {
		uint32_t low, high;
		instance.getShare(t, 3, low, high);
		// Each share must start where the last one ended. Together with the final check against
		// 8192, this puts every slot in exactly one share, so no particle is skipped or handled
		// twice.
		EXPECT_EQ(low, end) << "shares follow each other";
		end = high;
		size_t inside = 0;
		for(uint32_t slot: live) inside += slot >= low && slot < high;
		EXPECT_NEAR((double)inside, 1000, 256) << t;
	}
	EXPECT_EQ(end, 8192u) << "and cover the whole pool";
}

TEST(ParticleInstance, ZeroStepWritesTheSameVerticesAgain) {
	SystemHolder system;
	// 20 a second over two steps of 0.25 gives the 10 particles expected below.
	PointEmitter* e = addEmitter(system, 20);
	e->life = 100.f;
	e->velocity = 1.f;
	QuadRenderer* quads = new QuadRenderer();
	e->setRenderer(quads);
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	step(manager, 0.25f);
	step(manager, 0.25f);
	RenderBuffer& buffer = instance.getBuffer(0);
	ASSERT_EQ(buffer.count, 10u);
	// The bytes are copied because the next step writes into the same buffer.
	std::vector<char> first(buffer.data, buffer.data + buffer.count * quads->getBlockSize());
	float time = instance.getTime();
	step(manager, 0);
	EXPECT_EQ(instance.getTime(), time);
	EXPECT_EQ(buffer.count, 10u);
	EXPECT_EQ(std::vector<char>(buffer.data, buffer.data + buffer.count * quads->getBlockSize()), first);
	// One upload per step: the zero step writes and uploads again even though no time has passed.
	EXPECT_EQ(instance.uploads, 3);

	// A burst between steps is counted before the zero step writes
	instance.burst();
	step(manager, 0);
	EXPECT_EQ(buffer.count, 11u);
}

TEST(ParticleInstance, EmittersSharingARendererFillItInOrder) {
	SystemHolder system;
	QuadRenderer* quads = new QuadRenderer();
	PointEmitter* a = addEmitter(system);
	PointEmitter* b = addEmitter(system);
	// The emitters differ in count and scale, so each block in the shared buffer shows which one
	// wrote it: two from a, then one from b.
	a->count = 2;
	a->life = b->life = 100.f;
	a->setRenderer(quads);
	b->setRenderer(quads);
	a->scale = 1.f;
	b->scale = 3.f;
	TestInstance instance(system);
	Manager manager;
	manager.add(&instance);
	step(manager, 0.1f);
	instance.burst();
	// The burst only fills the pool; this step writes the vertices.
	step(manager, 0.1f);
	RenderBuffer& buffer = instance.getBuffer(0);
	ASSERT_EQ(buffer.count, 3u);
	// Corner 0 of each particle: (-scale, -scale, 0) at the origin
	const float* v = (const float*)buffer.data;
	// The block size is in bytes and a float takes 4, so this is the distance from one particle's
	// first value to the next one's.
	const size_t floatsPerBlock = quads->getBlockSize() / 4;
	EXPECT_FLOAT_EQ(v[0], -1);
	EXPECT_FLOAT_EQ(v[floatsPerBlock], -1);
	EXPECT_FLOAT_EQ(v[2 * floatsPerBlock], -3);
	EXPECT_FLOAT_EQ(v[2 * floatsPerBlock + 1], -3);
}
