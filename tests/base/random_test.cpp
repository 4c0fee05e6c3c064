/*
 * Checks that a seed fixes the whole sequence, that draws stay in their range, and that the state
 * read part way through works as a seed.
 */
#include <base/random.h>
#include <gtest/gtest.h>

TEST(Random, ClassicSequenceFromSeed) {
	// The classic generator's first values for seed 1 and seed 42
	base::seedRandom(1);
	EXPECT_EQ(base::random(), 41);
	EXPECT_EQ(base::random(), 18467);
	EXPECT_EQ(base::random(), 6334);
	base::seedRandom(42);
	int a = base::random();
	base::seedRandom(42);
	EXPECT_EQ(base::random(), a);
}

TEST(Random, RangeAndFloat) {
	base::seedRandom(7);
	for(int i = 0; i < 100000; ++i) {
		int r = base::random();
		ASSERT_GE(r, 0);
		ASSERT_LE(r, base::RANDOM_MAX);
	}
	float f = base::randomFloat();
	EXPECT_GE(f, 0.f);
	EXPECT_LE(f, 1.f);
}

TEST(Random, StateSeedsTheSequenceOnFromWhereItWasRead) {
	base::seedRandom(1);
	EXPECT_EQ(base::randomState(), 1u);
	base::random();
	// Reading the state after one draw, then moving to another seed, means the values can match
	// only if the state alone carries the sequence on.
	const unsigned state = base::randomState();
	const int next[] = { base::random(), base::random(), base::random() };
	base::seedRandom(12345);
	base::random();
	base::seedRandom(state);
	for(int value : next) EXPECT_EQ(base::random(), value);
}
