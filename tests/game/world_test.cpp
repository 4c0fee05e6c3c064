/*
 * Checks that a World queues additions, removals and activity changes until processEvents() or the
 * end of update(), and how it answers for wind and shared effects. Probe objects write their
 * callbacks to a log owned by the fixture, so a test can compare the order of calls as well as the
 * resulting lists. The object tests queue requests, process them, then read the log, the object
 * lists and the root's children. An object removed without deletion is the test's to delete.
 */
#include "world.h"
#include "object.h"
#include <base/scenenode.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

/// Records its updates and destruction in a shared log
class Probe : public Object {
public:
	// Keeps a reference to the log, so the log must outlive the probe.
	Probe(const char* name, std::vector<std::string>& log) : Object(script::Variable::nullValue(), name), m_log(log) {}
	// The name is still readable here: the Object base is destroyed only after this body has run.
	~Probe() override { m_log.push_back(std::string("delete ") + getName()); }
	void update(float) override {
		m_log.push_back(std::string("update ") + getName());
		if(onUpdate) onUpdate(this);
	}
	void onAdded() override { m_log.push_back(std::string("added ") + getName()); }
	// Called after the update is logged. A plain function pointer takes only lambdas without
	// captures, so a hook reaches the world through the probe it is given.
	void (*onUpdate)(Probe*) = nullptr;
private:
	std::vector<std::string>& m_log;
};

class GameWorld : public testing::Test {
protected:
	std::vector<std::string> log;	// first, so the objects left under the root can still write to it
	base::SceneNode root;
	script::Variable data;
	World* world;

	void SetUp() override {
		// Made an object before the world receives it, so that keys a test sets later through data
		// show up in the world.
		data.makeObject();
		world = new World(data, &root);
	}
	void TearDown() override { delete world; }
	// The flag is set while the probe has no world, where it takes effect at once instead of being
	// queued.
	Probe* probe(const char* name, bool active = false) {
		Probe* p = new Probe(name, log);
		p->setActive(active);
		return p;
	}
	bool inWorld(Object* o) const {
		const std::vector<Object*>& all = world->getObjects();
		return std::find(all.begin(), all.end(), o) != all.end();
	}
	bool isUpdated(Object* o) const {
		const std::vector<Object*>& all = world->getActiveObjects();
		return std::find(all.begin(), all.end(), o) != all.end();
	}
};

}

TEST_F(GameWorld, AdditionsWaitForProcessing) {
	Probe* ship = probe("ship", true);
	Probe* island = probe("island");
	world->addObject(ship);
	world->addObject(island);
	EXPECT_TRUE(world->getObjects().empty());
	EXPECT_EQ(ship->getWorld(), nullptr);
	world->processEvents();
	EXPECT_EQ(log, (std::vector<std::string>{ "added ship", "added island" }));
	EXPECT_EQ(ship->getWorld(), world);
	EXPECT_EQ(ship->getParent(), &root);
	EXPECT_EQ(world->getObjects().size(), 2u);
	EXPECT_TRUE(isUpdated(ship));
	EXPECT_FALSE(isUpdated(island));
	// Adding again is skipped
	world->addObject(ship);
	world->processEvents();
	EXPECT_EQ(world->getObjects().size(), 2u);
	EXPECT_EQ(root.getChildCount(), 2u);
	// Drops the "added" lines, so the comparison below sees only what update() causes.
	log.clear();
	world->update(0.1f);
	EXPECT_EQ(log, (std::vector<std::string>{ "update ship" }));
}

TEST_F(GameWorld, RemovalsAndDeletionsInOneBatch) {
	Probe* a = probe("a", true);
	Probe* b = probe("b", true);
	Probe* c = probe("c");
	for(Object* o : { (Object*)a, (Object*)b, (Object*)c }) world->addObject(o);
	world->processEvents();
	log.clear();

	// Removed and re-added: in the world again, still active
	world->removeObject(a, false);
	world->addObject(a);
	// Deleted twice and removed: deleted once, nothing touches it afterwards
	world->removeObject(b, true);
	world->removeObject(b, true);
	world->removeObject(b, false);
	world->setActive(b, false);
	// Removed twice: once
	world->removeObject(c, false);
	world->removeObject(c, false);
	world->processEvents();

	// Adding a again runs onAdded() again, while c leaves no line because its removal does not
	// delete it. From here b is dangling and must not be used.
	EXPECT_EQ(log, (std::vector<std::string>{ "added a", "delete b" }));
	EXPECT_TRUE(inWorld(a));
	EXPECT_TRUE(isUpdated(a));
	EXPECT_EQ(a->getParent(), &root);
	EXPECT_FALSE(inWorld(c));
	EXPECT_EQ(c->getWorld(), nullptr);
	EXPECT_EQ(c->getParent(), nullptr);
	EXPECT_EQ(world->getObjects().size(), 1u);
	EXPECT_EQ(root.getChildCount(), 1u);
	// Neither the world nor the root holds c any more, so the test frees it.
	delete c;
}

TEST_F(GameWorld, ActivityChanges) {
	Probe* a = probe("a");
	a->setActive(true);
	EXPECT_TRUE(a->isActive()) << "outside a world at once";
	a->setActive(false);
	world->addObject(a);
	world->processEvents();

	a->setActive(true);
	EXPECT_FALSE(a->isActive()) << "inside a world on processing";
	a->setActive(true);
	world->processEvents();
	EXPECT_TRUE(a->isActive());
	EXPECT_EQ(world->getActiveObjects().size(), 1u) << "queued twice, listed once";

	a->setActive(false);
	world->processEvents();
	EXPECT_FALSE(a->isActive());
	EXPECT_TRUE(world->getActiveObjects().empty());

	// A removed object keeps its flag; outside the world activation requests are ignored
	a->setActive(true);
	world->processEvents();
	world->removeObject(a, false);
	world->processEvents();
	EXPECT_TRUE(a->isActive());
	EXPECT_TRUE(world->getActiveObjects().empty());
	// Asked of the world directly: a has no world now, so its own setActive() would change the
	// flag at once.
	world->setActive(a, false);
	world->processEvents();
	EXPECT_TRUE(a->isActive());
	delete a;
}

TEST_F(GameWorld, LastActivityRequestOfAStepWins) {
	Probe* a = probe("a");
	Probe* b = probe("b", true);
	world->addObject(a);
	world->addObject(b);
	world->processEvents();
	// On then off (and off then on) before processing: the later request holds
	a->setActive(true);
	a->setActive(false);
	b->setActive(false);
	b->setActive(true);
	world->processEvents();
	EXPECT_FALSE(a->isActive());
	EXPECT_TRUE(b->isActive());
	EXPECT_EQ(world->getActiveObjects(), std::vector<Object*>{ b });
	// An odd run of requests: a starts inactive, goes on, off, on, and ends active, joining b for
	// a list of two.
	a->setActive(true);
	a->setActive(false);
	a->setActive(true);
	world->processEvents();
	EXPECT_TRUE(a->isActive());
	EXPECT_EQ(world->getActiveObjects().size(), 2u);
}

TEST_F(GameWorld, RefsReadNullOnceTheObjectIsDeleted) {
	Probe* a = probe("a", true);
	ObjectRef<Probe> ref(a), copy;
	// The copy starts empty and is assigned, so assignment is covered as well as construction from
	// a pointer.
	copy = ref;
	EXPECT_EQ(ref.get(), a);
	world->addObject(a);
	world->processEvents();
	world->removeObject(a, true);
	EXPECT_EQ(copy.get(), a) << "alive until the queue is processed";
	world->processEvents();
	EXPECT_EQ(ref.get(), nullptr);
	EXPECT_EQ(copy.get(), nullptr);
	EXPECT_EQ(ObjectRef<Probe>().get(), nullptr);
}

TEST_F(GameWorld, RequestsDuringUpdateWaitForTheEndOfTheStep) {
	Probe* first = probe("first", true);
	Probe* second = probe("second", true);
	world->addObject(first);
	world->addObject(second);
	world->processEvents();
	log.clear();
	// The first deletes itself; the second is still updated in that step
	first->onUpdate = [](Probe* p) { p->getWorld()->removeObject(p, true); };
	// No processEvents() follows, so the deletion has to come from update() itself, after both
	// probes have run.
	world->update(1);
	EXPECT_EQ(log, (std::vector<std::string>{ "update first", "update second", "delete first" }));
	EXPECT_EQ(world->getObjects(), std::vector<Object*>{ second });
}

TEST_F(GameWorld, WindFromTheGameData) {
	EXPECT_EQ(world->getWind(), vec2(0, 0));
	// Set after the world was built: getWind() has to read the current data, not a value kept from
	// construction.
	data["wind"] = vec2(10, 0);
	EXPECT_EQ(world->getWind(), vec2(10, 0));
}

namespace {
std::vector<std::string> made;
// Only the addresses matter: each byte stands for one effect and is never read as a Particles.
char madeStorage[4];
// Returns a different address for each call since made was last cleared: the first gives
// madeStorage[0], the second madeStorage[1]. Four calls use up the array.
Particles* recordingEffect(const char* system, base::SceneNode*) {
	made.push_back(system);
	return reinterpret_cast<Particles*>(&madeStorage[made.size() - 1]);
}
}

TEST_F(GameWorld, SharedEffectsBySlot) {
	EXPECT_EQ(world->getParticles(3, "hit.pt"), nullptr) << "no effects until the factory is set";
	// Asking for slot 3 makes room for slots 0 to 3 even though no effect came back.
	EXPECT_EQ(world->getParticleSlots(), 4);
	EXPECT_EQ(world->getParticles(-1, "bad.pt"), nullptr);

	made.clear();
	World::setEffectFactory(recordingEffect);
	// A separate world, as the fixture's was already asked for slot 3 while there was no factory.
	World fresh(data, &root);
	Particles* hit = fresh.getParticles(3, "hit.pt");
	EXPECT_NE(hit, nullptr);
	EXPECT_EQ(fresh.getParticleSlots(), 4);
	// Slot 0 is the second effect made, hence the second byte: addresses follow the order of
	// creation, not the slot number.
	EXPECT_EQ(fresh.getParticles(0, "cannon.pt"), reinterpret_cast<Particles*>(&madeStorage[1]));
	EXPECT_EQ(fresh.getParticles(3, "other.pt"), hit) << "the name counts only at creation";
	EXPECT_EQ(made, (std::vector<std::string>{ "hit.pt", "cannon.pt" }));
	// The factory is shared by all worlds, so it is unset to keep it from reaching later tests.
	World::setEffectFactory(nullptr);
}
