/*
 * Checks the number and colour types behind particle properties, and their conversion to and from
 * script variables. Graph and Gradient blend between keys sorted by time, and Value gives a number
 * from a constant, a random range, a mapped range or a graph. The script tests read each written
 * form, then write values out and read them back. Random values come from a generator shared
 * through base, so the test that draws them seeds it first.
 */
#include <base/particle/value.h>
#include <base/random.h>
#include <base/script/variable.h>
#include "base/script/scripthelpers.h"
#include <gtest/gtest.h>

using particle::Gradient;
using particle::Graph;
using particle::Value;

// Between two keys the result is linear: ramp at 0.25 gives 1 + 0.25 * (3 - 1) = 1.5. Outside the
// keys the nearest end value holds, so a single key answers the same everywhere.
TEST(ParticleGraph, LookupTable) {
	Graph ramp;
	ramp.add(0, 1);
	ramp.add(1, 3);
	Graph single;
	single.add(2, 7);
	Graph steps;	// several segments, so the bisection has work to do
	// Squares make each segment's slope different, so picking a wrong segment shows: 2.5 lies
	// between 4 and 9 and gives 6.5.
	for(int i = 0; i <= 8; ++i) steps.add((float)i, (float)(i * i));
	struct Case {
		const Graph* graph;
		float x, expected;
	} cases[] = {
		{&ramp, 0.25f, 1.5f}, {&ramp, -1, 1}, {&ramp, 5, 3}, {&ramp, 0, 1}, {&ramp, 1, 3},
		{&single, -10, 7}, {&single, 2, 7}, {&single, 100, 7},
		{&steps, 2.5f, 6.5f}, {&steps, 7.5f, 56.5f}, {&steps, 4, 16}, {&steps, 0.5f, 0.5f},
	};
	for(const Case& c: cases) EXPECT_FLOAT_EQ(c.graph->getValue(c.x), c.expected) << "at " << c.x;
	EXPECT_EQ(Graph().getValue(3), 0);
}

// add returns the index where the key ended up, so adding 1 after 3 returns 0 and moves the 3 to
// index 1.
TEST(ParticleGraph, InsertKeepsTimesSortedAndUnique) {
	Graph g;
	EXPECT_EQ(g.add(3, 30), 0);
	EXPECT_EQ(g.add(1, 10), 0);
	EXPECT_EQ(g.add(2, 20), 1);
	ASSERT_EQ(g.size(), 3);
	EXPECT_EQ(g[0].time, 1);
	EXPECT_EQ(g[1].time, 2);
	EXPECT_EQ(g[2].time, 3);
	// A time already present has its value replaced, and the size stays the same.
	EXPECT_EQ(g.add(2, 25), 1);
	EXPECT_EQ(g.size(), 3);
	EXPECT_EQ(g[1].value, 25);
	EXPECT_EQ(g.add(4, 40), 3);
}

TEST(ParticleGradient, ChannelsBlendSeparatelyAndTruncate) {
	Gradient g;
	g.add(0, 0xff000000);
	g.add(1, 0xffffffff);
	// Half of 255 is 127.5, cut to 127 or 0x7f. The top byte is 0xff in both keys and stays so.
	EXPECT_EQ(g.getColour(0.5f), 0xff7f7f7fu);
	EXPECT_EQ(g.getColour(-1), 0xff000000u);
	EXPECT_EQ(g.getColour(2), 0xffffffffu);
	Gradient fade;
	fade.add(0, 0xff000000);
	fade.add(1, 0x00ffffff);
	// Here the top byte falls while the others rise, and all four meet at 0x7f. Blending the
	// colour as one number would carry between bytes.
	EXPECT_EQ(fade.getColour(0.5f), 0x7f7f7f7fu);
	EXPECT_EQ(Gradient().getColour(0.3f), 0xffffffffu);
	EXPECT_EQ(g.settings[0], 0);
	EXPECT_EQ(g.settings[1], 1);
	EXPECT_EQ(g.settings[2], 0);
}

TEST(ParticleValue, EvaluatesEachMode) {
	EXPECT_EQ(Value().evaluate(5), 0);
	EXPECT_EQ(Value(4.f).evaluate(9), 4);
	// Mapped is a + x * (b - a), here 1 + 0.5 * 2 = 2; the next line's x of 2 gives 5, beyond b.
	EXPECT_FLOAT_EQ(Value(Value::MAPPED, 1, 3).evaluate(0.5f), 2);
	EXPECT_FLOAT_EQ(Value(Value::MAPPED, 1, 3).evaluate(2), 5);	// not clamped
	Graph g;
	g.add(0, 2);
	g.add(1, 4);
	EXPECT_FLOAT_EQ(Value(g).evaluate(0.5f), 3);

	base::seedRandom(7);
	Value random(Value::RANDOM, 1, 3);
	float first = random.evaluate(0);
	// The range checks alone would pass for a value that never changes.
	bool differs = false;
	for(int i = 0; i < 50; ++i) {
		float v = random.evaluate(0);
		EXPECT_GE(v, 1);
		EXPECT_LE(v, 3);
		differs |= v != first;
	}
	EXPECT_TRUE(differs);
	base::seedRandom(7);
	EXPECT_EQ(random.evaluate(0), first);
	base::seedRandom(7);
	int r = base::random();
	base::seedRandom(7);
	// Each evaluation takes one number from the generator, scaled by 32767: 0 gives 1 and 32767
	// gives 3, so both ends of the range can occur.
	EXPECT_FLOAT_EQ(random.evaluate(0), 1 + r / 32767.f * 2);
}

TEST(ParticleValue, GraphCopiesAreOwned) {
	Graph g;
	g.add(0, 1);
	Value a(g);
	Value b = a;
	// a took a copy of the graph, so this second key must not show up in it.
	g.add(1, 5);
	EXPECT_EQ(a.getGraph().size(), 1);
	b.setConstant(2);
	EXPECT_EQ(a.getGraph().size(), 1);
	EXPECT_EQ(b.getGraph().size(), 0);	// the shared empty graph
	const particle::Value& itself = a;
	// Self-assignment: freeing the old graph before copying would leave nothing to copy. The
	// setGraph call below has the same trap, as its argument is the graph being replaced.
	a = itself;
	EXPECT_EQ(a.getGraph().size(), 1);
	a.setGraph(a.getGraph());
	EXPECT_EQ(a.getGraph().size(), 1);
	a = Value(3.f);
	EXPECT_EQ(a.getMode(), Value::CONSTANT);
	EXPECT_EQ(a.evaluate(0), 3);
}

// The form decides the mode: a number is constant, a vector random, an array of two numbers
// mapped, and other arrays become graphs.
TEST(ParticleValue, FromScript) {
	script::Variable root = runScript(
		"n = 4\nrange = (1, 3)\nmapped = [1, 3]\ngraph = [1, 2, 3]\ntext = \"x\"\n"
		"pairs = [[0, 1], [1, 0]]\nkeys = [(0, 1), (1, 3)]\nobjs = [{x = 2; y = 5}]\n");
	Value n = particle::toValue(root["n"]);
	EXPECT_EQ(n.getMode(), Value::CONSTANT);
	EXPECT_EQ(n.evaluate(0), 4);
	Value range = particle::toValue(root["range"]);
	EXPECT_EQ(range.getMode(), Value::RANDOM);
	EXPECT_EQ(range.getA(), 1);
	EXPECT_EQ(range.getB(), 3);
	Value mapped = particle::toValue(root["mapped"]);
	EXPECT_EQ(mapped.getMode(), Value::MAPPED);
	EXPECT_FLOAT_EQ(mapped.evaluate(0.25f), 1.5f);
	Value graph = particle::toValue(root["graph"]);
	ASSERT_EQ(graph.getMode(), Value::GRAPH);
	ASSERT_EQ(graph.getGraph().size(), 3);
	// A bare number in a graph serves as both time and value, so the third entry is (3, 3); its
	// position in the array plays no part.
	EXPECT_EQ(graph.getGraph()[2].time, 3);
	EXPECT_EQ(graph.getGraph()[2].value, 3);
	EXPECT_EQ(particle::toValue(root["text"]).evaluate(1), 0);
	EXPECT_EQ(particle::toValue(script::Variable()).evaluate(1), 0);
	// Nested arrays are no vec2 keys: each reads as (0, 0)
	Value pairs = particle::toValue(root["pairs"]);
	// Both entries land on time 0, and times are unique, so one key remains.
	ASSERT_EQ(pairs.getGraph().size(), 1);
	EXPECT_EQ(pairs.getGraph()[0].time, 0);
	EXPECT_EQ(pairs.getGraph()[0].value, 0);
	Value keys = particle::toValue(root["keys"]);
	EXPECT_FLOAT_EQ(keys.evaluate(0.5f), 2);
	Value objs = particle::toValue(root["objs"]);
	ASSERT_EQ(objs.getGraph().size(), 1);
	EXPECT_EQ(objs.getGraph()[0].value, 5);
}

TEST(ParticleValue, ScriptRoundTrip) {
	Graph g;
	g.add(0, 1);
	g.add(0.5f, 4);
	// The empty graph is included because its mode has to survive although it has no keys to show
	// for it.
	const Value values[] = {Value(2.5f), Value(Value::RANDOM, -1, 2), Value(Value::MAPPED, 3, 7), Value(g), Value(Graph())};
	for(const Value& v: values) {
		script::Variable s = particle::toVariable(v);
		Value back = particle::toValue(s);
		EXPECT_EQ(back.getMode(), v.getMode()) << s.toString().str();
		EXPECT_EQ(back.getA(), v.getA());
		EXPECT_EQ(back.getB(), v.getB());
		// The loop below indexes both graphs, so a difference in size must end the test first.
		ASSERT_EQ(back.getGraph().size(), v.getGraph().size());
		for(int i = 0; i < v.getGraph().size(); ++i) {
			EXPECT_EQ(back.getGraph()[i].time, v.getGraph()[i].time);
			EXPECT_EQ(back.getGraph()[i].value, v.getGraph()[i].value);
		}
	}
	EXPECT_TRUE(particle::toVariable(Value(2.5f)).isNumber());
	EXPECT_TRUE(particle::toVariable(Value(Value::RANDOM, 0, 1)).isVector());
	EXPECT_TRUE(particle::toVariable(Value(Graph())).isArray());
}

TEST(ParticleGradient, FromAndToScript) {
	script::Variable root = runScript(
		"fade = [0xFF000000, 0x00FFFFFF]\none = 0xFF00FF00\nkeys = [(0.25, 0xFF0000FF), [0.75, 0xFFFF0000], \"skip\"]\n"
		"three = [0xFF000000, 0xFF808080, 0xFFFFFFFF]\nlone = [0xFF123456]\n");
	Gradient fade = particle::toGradient(root["fade"]);
	ASSERT_EQ(fade.size(), 2);
	// Bare colours are spread evenly from 0 to 1: two sit at 0 and 1, and the middle one of three
	// at 0.5.
	EXPECT_EQ(fade[1].time, 1);
	EXPECT_EQ(fade[1].value, 0x00ffffffu);
	Gradient one = particle::toGradient(root["one"]);
	ASSERT_EQ(one.size(), 1);
	EXPECT_EQ(one[0].time, 0);
	EXPECT_EQ(one[0].value, 0xff00ff00u);
	Gradient keys = particle::toGradient(root["keys"]);
	// A key may be a vector or a two-element array; the string entry is passed over.
	ASSERT_EQ(keys.size(), 2);
	EXPECT_EQ(keys[0].time, 0.25f);
	EXPECT_EQ(keys[1].value, 0xffff0000u);
	Gradient three = particle::toGradient(root["three"]);
	ASSERT_EQ(three.size(), 3);
	EXPECT_EQ(three[1].time, 0.5f);
	// A lone number has no spread: it sits at 0 rather than at 0 / 0
	Gradient lone = particle::toGradient(root["lone"]);
	ASSERT_EQ(lone.size(), 1);
	EXPECT_EQ(lone[0].time, 0);
	EXPECT_EQ(particle::toGradient(root["missing"]).size(), 0);

	script::Variable s = particle::toVariable(fade);
	ASSERT_TRUE(s.isArray());
	EXPECT_EQ(s.size(), 2u);
	EXPECT_EQ(s.get(1u).toUnsigned(), 0x00ffffffu);
	EXPECT_EQ(particle::toVariable(one).toUnsigned(), 0xff00ff00u);
	// An empty gradient is written as opaque white, the colour it evaluates to.
	EXPECT_EQ(particle::toVariable(Gradient()).toUnsigned(), 0xffffffffu);
	Gradient back = particle::toGradient(particle::toVariable(keys));
	// Times 0.25 and 0.75 are not the even spread, so they have to be written along with the
	// colours.
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(back[0].time, 0.25f);
	EXPECT_EQ(back[0].value, keys[0].value);
	Gradient backOne = particle::toGradient(particle::toVariable(one));
	ASSERT_EQ(backOne.size(), 1);
	EXPECT_EQ(backOne[0].value, 0xff00ff00u);
	// A lone key away from 0 keeps its time
	Gradient late;
	late.add(0.75f, 0xff0000ffu);
	Gradient backLate = particle::toGradient(particle::toVariable(late));
	ASSERT_EQ(backLate.size(), 1);
	EXPECT_EQ(backLate[0].time, 0.75f);
	EXPECT_EQ(backLate[0].value, 0xff0000ffu);
}
