/*
 * Checks the tables that map type names to particle classes, and property names to setters and
 * getters working on script variables. A definition is looked up by name in one of four
 * registries, its create() builds an object, and its property list then writes and reads that
 * object. The fixture registers the types before each test, and two helpers walk a definition's
 * properties to list their names or pick one out. Objects made by create() belong to the test,
 * which deletes them.
 */
#include <base/particle/definition.h>
#include <base/particle/affector.h>
#include <base/particle/emitter.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>
#include "base/script/scripthelpers.h"
#include <gtest/gtest.h>
#include <string>

using namespace particle;

namespace {
class ParticleRegistry : public testing::Test {
protected:
	// Runs once per test, so registration is repeated within one process and the registry sizes
	// must not grow with it.
	void SetUp() override { registerTypes(); }
};

// Collects names in the order forEachProperty visits them, so comparing the result with a vector
// checks the order as well as the names.
template<class T> std::vector<std::string> propertyNames(const Definition<T>* d) {
	std::vector<std::string> names;
	d->forEachProperty([&](const typename Definition<T>::Property& p) { names.push_back(p.name.toString().str()); });
	return names;
}

// Keeps the first match, so with own properties walked before base ones a type's own property wins
// over a base property of the same name. The address is used after the walk, so it must refer to
// the definition's stored property, not a temporary. An unknown name gives null.
template<class T> const typename Definition<T>::Property* findProperty(const Definition<T>* d, const char* name) {
	const typename Definition<T>::Property* found = nullptr;
	d->forEachProperty([&](const typename Definition<T>::Property& p) {
		if(!found && p.name.toString() == name) found = &p;
	});
	return found;
}
}

TEST_F(ParticleRegistry, FamiliesAndBases) {
	EXPECT_EQ(getEventRegistry().size(), 3u);
	EXPECT_EQ(getEmitterRegistry().size(), 6u);
	EXPECT_EQ(getAffectorRegistry().size(), 10u);
	EXPECT_EQ(getRendererRegistry().size(), 6u);
	registerTypes();	// a second call changes nothing
	EXPECT_EQ(getEmitterRegistry().size(), 6u);

	// Affectors have no entry for their base: the name finds nothing, and each entry has a null
	// base and can be created. Emitters and renderers differ: their base is registered, but its
	// create() returns null.
	EXPECT_EQ(getAffectorRegistry().get("Affector"), nullptr);
	for(const auto& e: getAffectorRegistry()) {
		EXPECT_EQ(e.value->base, nullptr) << e.key;
		Affector* a = e.value->create();
		ASSERT_NE(a, nullptr) << e.key;
		delete a;
	}
	EXPECT_EQ(getEmitterRegistry().get("Emitter")->create(), nullptr);
	EXPECT_EQ(getRendererRegistry().get("RenderData")->create(), nullptr);
	EXPECT_EQ(getEmitterRegistry().get("Nothing"), nullptr);
	EXPECT_EQ(getEmitterRegistry().get(nullptr), nullptr);

	Emitter* box = getEmitterRegistry().get("BoxEmitter")->create();
	EXPECT_NE(dynamic_cast<BoxEmitter*>(box), nullptr);
	delete box;
	RenderData* instanced = getRendererRegistry().get("InstanceRenderer")->create();
	EXPECT_EQ(instanced->getPrimitive(), RenderData::INSTANCES);
	EXPECT_EQ(instanced->getBlockSize(), 44u);
	delete instanced;
	RenderData* sprites = getRendererRegistry().get("SpriteRenderer")->create();
	EXPECT_EQ(sprites->getBlockSize(), 6u * 24);
	delete sprites;
	// Parallel arrays: the definition found under names[i] must create an event whose type is
	// types[i].
	const int types[] = {Event::TIMER, Event::SPAWN, Event::DEATH};
	const char* names[] = {"Timer", "Spawn", "Death"};
	for(int i = 0; i < 3; ++i) {
		Event* e = getEventRegistry().get(names[i])->create();
		EXPECT_EQ(e->getType(), types[i]);
		delete e;
	}
}

TEST_F(ParticleRegistry, FullPropertyListsWalkOwnThenBase) {
	EXPECT_EQ(propertyNames(getEmitterRegistry().get("SphereEmitter")),
	          (std::vector<std::string>{"radius", "cone", "velocity", "start", "limit", "count", "inheritVelocity", "rate",
	                                    "scale", "life", "mass", "colour"}));
	EXPECT_EQ(propertyNames(getEmitterRegistry().get("BoxEmitter"))[1], "velocity.x");
	EXPECT_EQ(propertyNames(getAffectorRegistry().get("Vortex")), (std::vector<std::string>{"rotation", "centre", "axis"}));
	// An empty list is valid: Spawn exposes no properties, while Timer has at least the effect
	// used in the next test.
	EXPECT_TRUE(propertyNames(getEventRegistry().get("Spawn")).empty());
	EXPECT_EQ(propertyNames(getRendererRegistry().get("InstanceRenderer")), (std::vector<std::string>{"mesh", "material"}));
	EXPECT_EQ(propertyNames(getRendererRegistry().get("QuadRenderer")), (std::vector<std::string>{"material"}));
}

TEST_F(ParticleRegistry, SettersConvertAndGettersReadBack) {
	const Definition<Event>* timer = getEventRegistry().get("Timer");
	const auto* effect = findProperty(timer, "effect");
	ASSERT_NE(effect, nullptr);
	EXPECT_EQ(effect->kind, PROPERTY_ENUM);
	EXPECT_EQ(effect->enumNames.size(), 4u);
	Event event(Event::TIMER);
	struct Case {
		script::Variable in;
		int stored;
	} cases[] = {{"Disable", 2}, {"disable", 0}, {"Sideways", 0}, {3, 3}, {2.9f, 2}, {script::Variable(vec2(1, 1)), 0}};
	for(const Case& c: cases) {
		// Starts from 1, a value no case expects, so a stored 0 proves that the setter wrote it.
		// Names must match in case: "Disable" gives 2, while "disable" falls to 0 like an unknown
		// name. 2.9 is cut to 2, and a vector gives 0.
		event.effect = 1;
		effect->setter(&event, c.in);
		EXPECT_EQ(event.effect, c.stored) << c.in.toString().str();
	}
	// 7 lies outside the four names, so the getter hands back the number; 1 has a name and reads
	// back as text.
	event.effect = 7;
	EXPECT_EQ(effect->getter(&event).toInt(), 7);
	event.effect = 1;
	EXPECT_TRUE(effect->getter(&event) == "Enable");

	Emitter* emitter = getEmitterRegistry().get("PointEmitter")->create();
	const Definition<Emitter>* point = getEmitterRegistry().get("PointEmitter");
	findProperty(point, "limit")->setter(emitter, 2.7f);
	EXPECT_EQ(emitter->limit, 2);
	// An empty object counts as true, so the setter must flip the false stored just before.
	script::Variable empty;
	empty.makeObject();
	emitter->start = false;
	findProperty(point, "start")->setter(emitter, empty);
	EXPECT_TRUE(emitter->start);
	// A vector of two becomes a random range, and reads back as a vector instead of a single
	// number.
	findProperty(point, "rate")->setter(emitter, script::Variable(vec2(2, 4)));
	EXPECT_EQ(emitter->rate.getMode(), Value::RANDOM);
	EXPECT_TRUE(findProperty(point, "rate")->getter(emitter).isVector());
	findProperty(point, "colour")->setter(emitter, 0xff00ff00u);
	EXPECT_EQ(emitter->colour.getColour(0), 0xff00ff00u);
	EXPECT_EQ(findProperty(point, "inheritVelocity")->getter(emitter).toFloat(), 1);
	delete emitter;

	Emitter* box = getEmitterRegistry().get("BoxEmitter")->create();
	const Definition<Emitter>* boxDef = getEmitterRegistry().get("BoxEmitter");
	// A single number fills all three components.
	findProperty(boxDef, "size")->setter(box, 2);
	EXPECT_EQ(static_cast<BoxEmitter*>(box)->size, vec3(2, 2, 2));
	findProperty(boxDef, "velocity.y")->setter(box, 5);
	EXPECT_EQ(static_cast<BoxEmitter*>(box)->velocityY.evaluate(0), 5);
	EXPECT_EQ(findProperty(boxDef, "size")->getter(box).toVec3(), vec3(2, 2, 2));
	delete box;

	RenderData* mesh = getRendererRegistry().get("InstanceRenderer")->create();
	const Definition<RenderData>* meshDef = getRendererRegistry().get("InstanceRenderer");
	// An unset mesh reads as null; once set, the name reads back as the same text.
	EXPECT_TRUE(findProperty(meshDef, "mesh")->getter(mesh).isNull());
	findProperty(meshDef, "mesh")->setter(mesh, "crate");
	findProperty(meshDef, "material")->setter(mesh, "smoke.mat");
	EXPECT_TRUE(findProperty(meshDef, "mesh")->getter(mesh) == "crate");
	EXPECT_TRUE(findProperty(meshDef, "material")->getter(mesh) == "smoke.mat");
	findProperty(meshDef, "material")->setter(mesh, 5);	// not text: no material
	EXPECT_TRUE(findProperty(meshDef, "material")->getter(mesh).isNull());
	delete mesh;
}
