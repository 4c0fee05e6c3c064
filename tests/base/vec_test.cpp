/*
 * Pins down the memory layout, arithmetic and edge cases of the vector types and their scalar
 * helpers. Results that floats hold exactly are mostly compared with EXPECT_EQ, while those that
 * may carry rounding use EXPECT_FLOAT_EQ.
 */
#include <base/math.h>
#include <base/vec.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

TEST(Vec, PackedLayoutForUploads) {
	static_assert(sizeof(vec2) == 2 * sizeof(float), "vec2 packed");
	static_assert(sizeof(vec3) == 3 * sizeof(float), "vec3 packed");
	static_assert(sizeof(vec4) == 4 * sizeof(float), "vec4 packed");
	vec3 v(1, 2, 3);
	// The vector converts to a pointer to its first component, so index 2 is z; the packed sizes
	// above rule out padding between components.
	const float* p = v;
	EXPECT_EQ(p[2], 3.f);
	vec4 w(v, 4);
	float* q = w;
	EXPECT_EQ(q[3], 4.f);
	EXPECT_EQ(vec2(5), vec2(5, 5));
}

TEST(Vec, ArithmeticAndProducts) {
	EXPECT_EQ(vec3(1, 0, 0).cross(vec3(0, 1, 0)), vec3(0, 0, 1));
	EXPECT_EQ(vec3(0, 1, 0).cross(vec3(1, 0, 0)), vec3(0, 0, -1));
	EXPECT_EQ(vec2(1, 2).toXZ(5), vec3(1, 5, 2));
	EXPECT_EQ(vec3(1, 2, 3).xz(), vec2(1, 3));
	EXPECT_EQ(vec2(3, 4) - vec2(1, 1), vec2(2, 3));
	EXPECT_EQ(vec3(1, 2, 3) * vec3(2, 3, 4), vec3(2, 6, 12));
	EXPECT_EQ(vec2(8, 6) / vec2(2, 3), vec2(4, 2));
	EXPECT_EQ(-vec3(1, -2, 0), vec3(-1, 2, -0.f));
	EXPECT_FLOAT_EQ(vec3(2, 3, 6).length(), 7);
	EXPECT_FLOAT_EQ(vec2(1, 1).distanceSquared(vec2(4, 5)), 25);
	EXPECT_FLOAT_EQ(vec3(1, 2, 3).dot(vec3(4, 5, 6)), 32);
	vec3 a(1, 2, 3);
	a += vec3(1, 1, 1);
	a *= 2;
	a /= 4;
	// Per component: (1 + 1) * 2 / 4 = 1, (2 + 1) * 2 / 4 = 1.5 and (3 + 1) * 2 / 4 = 2.
	EXPECT_EQ(a, vec3(1, 1.5f, 2));
}

TEST(Vec, NormaliseKeepsDegenerateVectorsFinite) {
	vec2 z2;
	z2.normalise();
	EXPECT_EQ(z2, vec2(0, 0));
	vec3 z3;
	EXPECT_EQ(z3.normaliseLength(), 0.f);
	EXPECT_EQ(z3, vec3(0, 0, 0));
	EXPECT_EQ(z3.normalised(), vec3(0, 0, 0));
	// Squared length underflows to 0: the vector stays as it is rather than becoming infinite
	vec3 tiny(1e-30f, 0, 0);
	tiny.normalise();
	EXPECT_EQ(tiny, vec3(1e-30f, 0, 0));
	vec3 v(0, 3, 4);
	// normaliseLength returns the length from before scaling, 5, and leaves y at 3 / 5 = 0.6.
	EXPECT_FLOAT_EQ(v.normaliseLength(), 5);
	EXPECT_FLOAT_EQ(v.y, 0.6f);
	EXPECT_FLOAT_EQ(vec2(0, -2).normalised().y, -1);
}

TEST(Vec, ScalarHelpers) {
	EXPECT_EQ(clamp(5, 0, 1), 1.f);
	EXPECT_EQ(clamp(0.5f, 2, 1), 1.f); // lo > hi gives hi
	EXPECT_EQ(clamp(-3, -1, 1), -1.f);
	EXPECT_EQ(lerp(2.f, 4.f, 0.25f), 2.5f);
	EXPECT_EQ(lerp(vec3(0, 0, 0), vec3(4, 8, 12), 0.5f), vec3(2, 4, 6));
	// The step is a positive distance whichever way the target lies, and never overshoots: from 0
	// towards 2 with step 3 gives 2.
	struct { float current, target, step, result; } approaches[] = {
		{0, 10, 3, 3}, {0, 2, 3, 2}, {0, -10, 3, -3}, {5, 5, 1, 5},
	};
	for(auto& c : approaches) EXPECT_EQ(approach(c.current, c.target, c.step), c.result) << c.target;
	EXPECT_EQ(sign(-0.0f), 0.f);
	// NaN is neither above nor below zero, so it counts as having no sign.
	EXPECT_EQ(sign(NAN), 0.f);
	EXPECT_EQ(sign(-2), -1.f);
	EXPECT_EQ(sign(0.1f), 1.f);
	// Rounding goes downwards, not towards zero: -0.5 becomes -1.
	EXPECT_EQ(floorComponents(vec3(1.5f, -0.5f, 2)), vec3(1, -1, 2));
}

TEST(Vec, MoveTowards) {
	vec3 target(0.1f, 0.2f, 0.3f);
	// The distance is about 0.37, well within the step of 10, so the result must equal the target
	// exactly, without rounding error.
	EXPECT_EQ(moveTowards(vec3(), target, 10), target);
	EXPECT_EQ(moveTowards(target, target, 0), target); // 0 / 0 distance still gives the target
	vec3 m = moveTowards(vec3(0, 0, 0), vec3(10, 0, 0), 4);
	EXPECT_FLOAT_EQ(m.x, 4);
	EXPECT_EQ(m.y, 0);
}

TEST(Vec, RandomFloatUsesTheEngineGenerator) {
	base::seedRandom(3);
	float a = randomFloat();
	// Seeding again with the same value makes random() repeat the draw that randomFloat()
	// consumed.
	base::seedRandom(3);
	EXPECT_EQ(a, base::random() / 32767.0f);
}
