/*
 * Builds particle systems from short script texts and checks the resulting objects and the
 * messages printed on the way. Each text goes through Read, which runs the script, hands its
 * "system" variable to createSystem and keeps the system, the output and the script variables for
 * the test to look at. The system lives as long as its Read, so pointers taken from it must not
 * outlast that object. Messages are compared as whole strings, so their order and number count as
 * much as their wording.
 */
#include "printed.h"
#include "particlehelpers.h"
#include <base/particle/affector.h>
#include <base/particle/event.h>
#include <base/particle/renderdata.h>
#include "base/script/scripthelpers.h"
#include <gtest/gtest.h>
#include <string>

using namespace particle;

namespace {
// Reads script text and builds its "system", with what was printed
struct Read {
	// Stays null where createSystem refuses the text; the destructor passes it to destroySystem
	// either way.
	System* system = nullptr;
	std::string printed;
	// Kept beyond the constructor because the destructor needs it to break reference cycles.
	script::Variable root;

	explicit Read(const char* text) {
		registerTypes();
		root = runScript(text);
		// Capturing starts after the script has run, so printed holds what createSystem says and
		// nothing from running the text.
		captureOutput();
		system = createSystem(root["system"]);
		printed = capturedOutput();
	}
	~Read() {
		destroySystem(system);
		// Texts whose emitter "e" refers to itself hold script containers in a cycle
		script::Variable& e = root.get("system").get("e");
		// Texts without an "e" skip this. Where there is one, its way back to itself runs through
		// events or affectors, so erasing these two keys opens the cycle and lets the containers
		// be freed.
		if(e.isObject()) {
			e.erase("events");
			e.erase("affectors");
		}
	}
	// The index is not checked, so a test asserts the number of emitters before calling this.
	Emitter* emitter(int i) const { return system->getEmitters()[i]; }
};
}

// An empty list is a valid system, while a missing list or the number 0 gives no system at all.
// Another number, such as the 3 in the table of bad types below, does give a system, together with
// a message.
TEST(ParticleReader, SmallestFilesAndMissingEmitters) {
	Read empty("system = { emitters = [] }");
	ASSERT_NE(empty.system, nullptr);
	EXPECT_TRUE(empty.system->getEmitters().empty());
	// The pool size a text gets when it names none.
	EXPECT_EQ(empty.system->getPoolSize(), 500);
	EXPECT_EQ(empty.printed, "");
	// The temporary Read lasts to the end of this statement, which is long enough to compare its
	// pointer and then clean up.
	EXPECT_EQ(Read("system = { pool = 50 }").system, nullptr);
	EXPECT_EQ(Read("system = { emitters = 0 }").system, nullptr);
	EXPECT_EQ(Read("other = 1").system, nullptr);
	EXPECT_EQ(Read("system = 5").system, nullptr);
	Read pool("system = { pool = 50 emitters = [] }");
	EXPECT_EQ(pool.system->getPoolSize(), 50);
	// Pools a file cannot sensibly ask for are brought into range
	Read negative("system = { pool = -3 emitters = [] }");
	EXPECT_EQ(negative.system->getPoolSize(), 0);
	EXPECT_EQ(negative.printed, "Particle error: Pool size -3 out of range\n");
	Read huge("system = { pool = 2000000000 emitters = [] }");
	// Two billion still fits a 32-bit int, so this is the upper bound of 1048576 at work and not a
	// number that wrapped around.
	EXPECT_EQ(huge.system->getPoolSize(), 1 << 20);
}

TEST(ParticleReader, PropertiesFromTheTypeAndItsBases) {
	Read r("system = { emitters = [ { type = \"SphereEmitter\" radius = 2 cone = 15 limit = 7 rate = (1, 3) "
	       "colour = [0xFF000000, 0x00FFFFFF] start = false mass = null } ] "
	       "emitters[] = { type = \"PointEmitter\" radius = 9 velocity = [0, 4] } }");
	// The first assignment lists one emitter and "emitters[] =" appends the second.
	ASSERT_EQ(r.system->getEmitters().size(), 2u);
	SphereEmitter* sphere = dynamic_cast<SphereEmitter*>(r.emitter(0));
	ASSERT_NE(sphere, nullptr);
	EXPECT_EQ(sphere->radius.evaluate(0), 2);
	EXPECT_EQ(sphere->cone.evaluate(0), 15);
	EXPECT_EQ(sphere->limit, 7);
	// The script form picks the mode: the vector (1, 3) is a random range, while the array [0, 4]
	// given as velocity below is mapped.
	EXPECT_EQ(sphere->rate.getMode(), Value::RANDOM);
	EXPECT_EQ(sphere->colour.size(), 2);
	EXPECT_FALSE(sphere->start);
	EXPECT_EQ(sphere->mass.evaluate(0), 1);	// null leaves the default
	PointEmitter* point = dynamic_cast<PointEmitter*>(r.emitter(1));
	ASSERT_NE(point, nullptr);
	EXPECT_EQ(point->velocity.getMode(), Value::MAPPED);
	EXPECT_EQ(r.printed, "");
}

// Sharing goes by script object: objects[0] named in two places is one renderer. The third object
// is the hard case, since it is met first as an event's target and only later as a listed emitter.
TEST(ParticleReader, SharedObjectsAreBuiltOnce) {
	Read r("system = {\n"
	       " objects = [ { type = \"SpriteRenderer\" material = \"smoke.mat\" }, { type = \"DragForce\" amount = 0.5 },\n"
	       "  { type = \"PointEmitter\" rate = 0 count = 2 } ]\n"
	       " emitters = [\n"
	       "  { particle = objects[0] affectors = [objects[1]]\n"
	       "    events = [ { type = \"Timer\" time = 0.5 target = objects[2] } ] type = \"PointEmitter\" } ]\n"
	       " emitters[] = { particle = objects[0] affectors = [objects[1]] type = \"SphereEmitter\" }\n"
	       " emitters[] = objects[2]\n emitters[] = objects[2] }\n");
	EXPECT_EQ(r.printed, "");
	// Four entries make three emitters, because objects[2] is listed twice and counts once.
	ASSERT_EQ(r.system->getEmitters().size(), 3u);
	EXPECT_EQ(r.system->getRenderers().size(), 1u);
	EXPECT_EQ(r.emitter(0)->getRenderer(), r.emitter(1)->getRenderer());
	EXPECT_STREQ(r.emitter(0)->getRenderer()->getMaterial(), "smoke.mat");
	EXPECT_EQ(r.emitter(0)->getAffectors()[0], r.emitter(1)->getAffectors()[0]);
	ASSERT_EQ(r.emitter(0)->getEvents().size(), 1u);
	EXPECT_EQ(r.emitter(0)->getEvents()[0]->target, r.emitter(2));	// the listed emitter, built once
	// Being listed wins over having been reached through an event first.
	EXPECT_FALSE(r.emitter(2)->eventOnly);
	EXPECT_EQ(r.emitter(2)->count, 2);
	// Equal contents in separate objects are separate objects
	Read twins("system = { emitters[] = { particle = { type = \"QuadRenderer\" } type = \"PointEmitter\" }"
	           " emitters[] = { particle = { type = \"QuadRenderer\" } type = \"PointEmitter\" } }");
	EXPECT_EQ(twins.system->getRenderers().size(), 2u);
}

// Listed emitters keep the first places, and those found through events follow in the order they
// are met: PointEmitter 0, BoxEmitter 1, RingEmitter 2. The ring is two steps away, behind an
// event whose target is another event.
TEST(ParticleReader, TargetsOnlyReachedByEventsJoinLast) {
	Read r("system = { emitters[] = { events[] = { target = { particle = { type = \"QuadRenderer\" } type = \"BoxEmitter\" } type = \"Death\" }\n"
	       " events[] = { target = { target = { type = \"RingEmitter\" } type = \"Timer\" effect = 3 } type = \"Timer\" }\n"
	       " events[] = { target = { type = \"DragForce\" } type = \"Spawn\" effect = \"Disable\" } type = \"PointEmitter\" } }");
	EXPECT_EQ(r.printed, "");
	ASSERT_EQ(r.system->getEmitters().size(), 3u);
	Emitter* first = r.emitter(0);
	ASSERT_EQ(first->getEvents().size(), 3u);
	EXPECT_EQ(first->getEvents()[0]->target, r.emitter(1));
	EXPECT_TRUE(r.emitter(1)->eventOnly);
	EXPECT_NE(dynamic_cast<BoxEmitter*>(r.emitter(1)), nullptr);
	EXPECT_EQ(r.system->getRenderers().size(), 1u);	// the target's renderer came with it
	// A target may be an emitter, an affector or another event, so the cast tells which one was
	// built.
	Event* inner = dynamic_cast<Event*>(first->getEvents()[1]->target);
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->effect, 3);
	EXPECT_EQ(inner->target, r.emitter(2));
	// An affector as target adds nothing to the emitter list, which is why the count above is
	// three.
	EXPECT_NE(dynamic_cast<DragForce*>(first->getEvents()[2]->target), nullptr);
	EXPECT_EQ(first->getEvents(Event::SPAWN)[0]->effect, Event::TRIGGER);	// Spawn has no effect property
}

TEST(ParticleReader, BadTypesAndTargetsAreReportedAndSkipped) {
	// A bad emitter is left out itself, while a bad renderer, affector or event leaves its emitter
	// in place. Messages differ by target: type "Ghost" prints only that the event has no target,
	// whereas "Emitter" prints the undefined type first.
	struct Case {
		const char* text;
		const char* printed;
		size_t emitters;
	} cases[] = {
		{"system = { emitters = [ { type = \"Fountain\" }, { type = \"PointEmitter\" } ] }",
		 "Particle error: Undefined emitter type 'Fountain'\n", 1},
		{"system = { emitters = [ { type = \"Emitter\" } ] }", "Particle error: Undefined emitter type 'Emitter'\n", 0},
		{"system = { emitters = [ { rate = 4 }, 7, \"PointEmitter\", null ] }",
		 "Particle error: Undefined emitter type ''\nParticle error: Undefined emitter type ''\nParticle error: Undefined emitter type ''\n", 0},
		{"system = { emitters[] = { particle = { type = \"RenderData\" } affectors[] = { type = \"Gravity\" } type = \"PointEmitter\" } }",
		 "Particle error: Undefined renderer type 'RenderData'\nParticle error: Undefined affector type 'Gravity'\n", 1},
		{"system = { emitters[] = { events[] = { target = { type = \"PointEmitter\" } type = \"Birthday\" } type = \"PointEmitter\" } }",
		 "Particle error: Undefined event type 'Birthday'\n", 1},
		{"system = { emitters[] = { events[] = { target = { type = \"Ghost\" } type = \"Death\" } type = \"PointEmitter\" } }",
		 "Particle Error: Event has no target\n", 1},
		{"system = { emitters[] = { events[] = { type = \"Death\" } type = \"PointEmitter\" } }",
		 "Particle Error: Event has no target\n", 1},
		{"system = { emitters[] = { events[] = { target = { type = \"Emitter\" } type = \"Death\" } type = \"PointEmitter\" } }",
		 "Particle error: Undefined emitter type 'Emitter'\nParticle Error: Event has no target\n", 1},
		// Each targetless event is dropped on its own
		{"system = { emitters[] = { events = [ { type = \"Death\" }, { type = \"Spawn\" }, { type = \"Death\" } ] type = \"PointEmitter\" } }",
		 "Particle Error: Event has no target\nParticle Error: Event has no target\nParticle Error: Event has no target\n", 1},
		{"system = { emitters = 3 }", "Particle error: emitters must be an array or an object\n", 0},
		// An emitter object used again as an affector is not taken for one
		{"system = { e = { type = \"PointEmitter\" } e.affectors = [ e ] emitters = [ e ] }",
		 "Particle error: Undefined affector type 'PointEmitter'\n", 1},
	};
	for(const Case& c: cases) {
		Read r(c.text);
		// Stops here on null, since the lines below go through the pointer; the text is added to
		// name the failing row.
		ASSERT_NE(r.system, nullptr) << c.text;
		EXPECT_EQ(r.printed, c.printed) << c.text;
		EXPECT_EQ(r.system->getEmitters().size(), c.emitters) << c.text;
		for(Emitter* e: r.system->getEmitters()) {
			// Holds for each row, as no text in the table contains a usable event or affector.
			EXPECT_TRUE(e->getEvents().empty()) << c.text;
			EXPECT_TRUE(e->getAffectors().empty()) << c.text;
		}
	}
}

// While e is being built its own event asks for e again. That request has to yield the emitter
// already begun, as starting a new one would never end.
TEST(ParticleReader, EventsThatReachBackTerminate) {
	// An event aimed at its own emitter, and an event aimed at an event without a target
	Read r("system = { e = { type = \"PointEmitter\" } e.events = [ { target = e type = \"Spawn\" } ]\n"
	       " e.events[] = { target = { type = \"Timer\" } type = \"Timer\" } emitters = [ e ] }");
	ASSERT_EQ(r.system->getEmitters().size(), 1u);
	EXPECT_EQ(r.printed, "Particle Error: Event has no target\n");
	// Only the inner timer is dropped for lacking a target. The outer one stays with a null
	// target, so code that follows targets has to allow for null.
	ASSERT_EQ(r.emitter(0)->getEvents().size(), 2u);
	EXPECT_EQ(r.emitter(0)->getEvents()[0]->target, r.emitter(0));
	EXPECT_EQ(r.emitter(0)->getEvents()[1]->target, nullptr);	// its target was dropped
}

TEST(ParticleReader, EmittersGivenAsAnObjectKeepTheirOrder) {
	Read r("system = { emitters = { smoke = { type = \"PointEmitter\" count = 1 } sparks = { type = \"RingEmitter\" count = 2 }"
	       " fog = { type = \"BoxEmitter\" count = 3 } } }");
	EXPECT_EQ(r.printed, "");
	ASSERT_EQ(r.system->getEmitters().size(), 3u);
	// The counts follow the written order. Sorting by name would put fog, with count 3, first.
	for(int i = 0; i < 3; ++i) EXPECT_EQ(r.emitter(i)->count, i + 1);
	EXPECT_NE(dynamic_cast<RingEmitter*>(r.emitter(1)), nullptr);
}

TEST(ParticleReader, BurstsStopAtAFullPool) {
	// The count is the file's; the burst ends where the pool does instead of trying two billion times
	std::string text = "system = { pool = 10 emitters = [";
	// Rate 0 leaves the burst as the source of particles. The eight counts add up to 16 billion,
	// more than a 32-bit int holds.
	for(int i = 0; i < 8; ++i) text += std::string(i ? "," : "") + " { type = \"PointEmitter\" count = 2000000000 rate = 0 }";
	Read r((text + " ] }").c_str());
	ASSERT_EQ(r.system->getEmitters().size(), 8u);
	// Declared after r, so it is destroyed before the system it runs.
	TestInstance instance(r.system);
	instance.start();
	instance.burst();
	// The first emitter takes all 10 places, which leaves none for the last.
	EXPECT_EQ(instance.getEmitterState(0).live.size(), 10u);
	EXPECT_EQ(instance.getEmitterState(7).live.size(), 0u);
}
