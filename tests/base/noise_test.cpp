/*
 * Checks gradient noise and the octave sums built on it, mostly by rebuilding the expected value
 * from the tables or from a second generator with the same seed. Construction draws from the
 * shared base::random sequence, so the seed must be set just before it and a stray draw in between
 * would change the field. The 2D gradients are there from construction, while the 1D and 3D ones
 * appear once that dimension is first evaluated.
 */
#include <base/noise.h>
#include <base/random.h>
#include <gtest/gtest.h>
#include <cmath>

TEST(Noise, PermutationHoldsEveryValueOnce) {
	base::seedRandom(11);
	int values[256];
	Fractal<float>::shufflePermutation(values, 256);
	Perlin<float> perlin;
	for(const int* table : {(const int*)values, perlin.getPermutation()}) {
		// The range checks come first because each entry is used as an index into seen. With 256
		// entries, a count of one for each value proves a permutation.
		int seen[256] = {};
		for(int i = 0; i < 256; ++i) {
			ASSERT_GE(table[i], 0);
			ASSERT_LT(table[i], 256);
			++seen[table[i]];
		}
		for(int count : seen) EXPECT_EQ(count, 1);
	}
}

TEST(Noise, GradientTablesAndRandomDraws) {
	base::seedRandom(5);
	Perlin<float> perlin;
	// The next draw marks how far construction moved the sequence; replaying 768 draws from the
	// same seed must arrive at the same number.
	int afterConstruction = base::random();
	// Construction draws 256 values for the permutation and 512 for the 2D gradients
	base::seedRandom(5);
	for(int i = 0; i < 256 + 512; ++i) base::random();
	EXPECT_EQ(base::random(), afterConstruction);

	EXPECT_EQ(perlin.getGradients(1), nullptr);
	EXPECT_EQ(perlin.getGradients(3), nullptr);
	// Other dimension counts give 0 and build nothing
	float point[4] = {0.3f, 0.4f, 0.5f, 0.6f};
	EXPECT_EQ(perlin.evaluate(point, 4), 0.f);
	EXPECT_EQ(perlin.evaluate(point, 0), 0.f);
	EXPECT_EQ(perlin.getGradients(1), nullptr);
	EXPECT_EQ(perlin.getGradients(3), nullptr);

	perlin.evaluate(point, 1);
	perlin.evaluate(point, 3);
	for(int dims = 2; dims <= 3; ++dims) {
		const float* g = perlin.getGradients(dims);
		ASSERT_NE(g, nullptr);
		for(int v = 0; v < 256; ++v) {
			float lengthSq = 0;
			// Gradients are packed with dims floats per entry, so entry v starts at v * dims.
			for(int i = 0; i < dims; ++i) lengthSq += g[v * dims + i] * g[v * dims + i];
			EXPECT_NEAR(lengthSq, 1, 1e-5f) << dims << " " << v;
		}
	}
	const float* g1 = perlin.getGradients(1);
	for(int v = 0; v < 256; ++v) {
		EXPECT_GE(g1[v], -1.f);
		EXPECT_LE(g1[v], 1.f);
	}
	// All-zero draws stay zero rather than dividing by a zero length
	float zero[4];
	Fractal<float>::randomUnitVectors(zero, 2, 2, 0, 0);
	for(float f : zero) EXPECT_EQ(f, 0.f);
}

TEST(Noise, ZeroAtLatticePointsAndPeriodic) {
	base::seedRandom(9);
	Perlin<float> perlin;
	for(int x = -3; x <= 3; ++x) {
		// At a whole number the offset to the point's own corner is 0 and the other corners have
		// no weight, so the result is exactly 0.
		EXPECT_EQ(perlin.noise1((float)x), 0.f);
		for(int y = -3; y <= 3; ++y) {
			EXPECT_EQ(perlin.noise2((float)x, (float)y), 0.f);
			EXPECT_EQ(perlin.noise3((float)x, (float)y, 7.f), 0.f);
		}
	}
	// The lattice repeats every 256 cells. These fractions stay exact in a float after the shift,
	// so plain equality holds.
	EXPECT_EQ(perlin.noise2(0.25f, 0.5f), perlin.noise2(0.25f - 256, 0.5f + 256));
	EXPECT_EQ(perlin.noise3(0.25f, 0.5f, 0.75f), perlin.noise3(0.25f, 0.5f - 512, 0.75f));
	EXPECT_NE(perlin.noise2(0.25f, 0.5f), 0.f);
	FBM<float> fbm(0.76f, 0.6f, 5);
	EXPECT_EQ(fbm.evaluate(0.f, 0.f), 0.f);
}

TEST(Noise, NegativeCoordinatesWrapThroughTheMask) {
	base::seedRandom(3);
	Perlin<float> perlin;
	// This first call builds the 1D gradients; without it getGradients(1) would return null below.
	perlin.noise1(0.5f);
	const int* p = perlin.getPermutation();
	const float* g = perlin.getGradients(1);
	// x = -0.5: cells 255 and 0 with offsets 0.5 and -0.5, blend weight sCurve(0.5) = 0.5
	float expected = Perlin<float>::lerp(g[p[255]] * 0.5f, g[p[0]] * -0.5f, 0.5f);
	EXPECT_FLOAT_EQ(perlin.noise1(-0.5f), expected);
	const float* g2 = perlin.getGradients(2);
	// y = 0 makes only the two y0 corners count: cells (255, 0) and (0, 0)
	int b00 = p[(p[255] + 0) & 255], b10 = p[(p[0] + 0) & 255];
	float expected2 = Perlin<float>::lerp(0.5f * g2[b00 * 2], -0.5f * g2[b10 * 2], 0.5f);
	EXPECT_FLOAT_EQ(perlin.noise2(-0.5f, 0), expected2);
}

TEST(Noise, SameSeedSameField) {
	float first[64], again[64], other[64];
	for(auto run : {first, again, other}) {
		// The comparison is of array addresses: first and again both use seed 42, and other uses
		// 43.
		base::seedRandom(run == other ? 43 : 42);
		FBM<float> fbm(0.76f, 0.6f, 5);
		for(int i = 0; i < 64; ++i) run[i] = fbm.evaluate(i * 0.08f, (i % 8) * 0.2f - 3);
	}
	int differing = 0;
	for(int i = 0; i < 64; ++i) {
		EXPECT_EQ(first[i], again[i]);
		differing += first[i] != other[i];
	}
	// Different seeds may still agree at some points, so it is enough that more than half differ.
	EXPECT_GT(differing, 32);
}

TEST(Noise, FBMSumsWeightedOctaves) {
	// The same seed rebuilds the basis the FBM owns (its Perlin is the first thing drawn)
	base::seedRandom(21);
	FBM<float> whole(1, 2, 2);
	base::seedRandom(21);
	FBM<float> fractional(1, 2, 2.5f);
	base::seedRandom(21);
	Perlin<float> basis;
	float x = 0.3f, y = 1.7f;
	float n1 = basis.noise2(x, y), n2 = basis.noise2(2 * x, 2 * y), n4 = basis.noise2(4 * x, 4 * y);
	// With exponent 1 and lacunarity 2 the octave weights are 1, 0.5 and 0.25. The sum is divided
	// by the octave count, and for 2.5 octaves the third is also scaled by the leftover 0.5.
	EXPECT_FLOAT_EQ(whole.evaluate(x, y), (n1 + 0.5f * n2) / 2);
	EXPECT_FLOAT_EQ(fractional.evaluate(x, y), (n1 + 0.5f * n2 + 0.25f * (n4 * 0.5f)) / 2.5f);
	// Octave counts with nothing to sum give 0, not not-a-number or a read outside the weights
	for(float octaves : {0.f, -2.5f}) {
		FBM<float> none(1, 2, octaves);
		EXPECT_EQ(none.evaluate(x, y), 0.f) << octaves;
	}
	float point[4] = {x, y, 0.5f, 0.5f};
	EXPECT_EQ(whole.evaluate(point, 4), 0.f);

	float* table = nullptr;
	// The table is allocated by the call and released here with delete[]. A lacunarity below 1
	// makes the weights grow: entry 1 is about 1.47.
	Fractal<float>::buildExponents(table, 6, 0.76f, 0.6f);
	for(int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(table[i], powf(0.6f, -0.76f * i));
	delete[] table;
}

TEST(Noise, RangeWidens) {
	// Starting with min above max stands for an empty range, so the first value included becomes
	// both ends.
	Range range(1, -1);
	range.include(0.25f);
	EXPECT_EQ(range.min, 0.25f);
	EXPECT_EQ(range.max, 0.25f);
	EXPECT_EQ(range.size(), 0.f);
	range.include(-2);
	range.include(3);
	EXPECT_EQ(range.size(), 5.f);
}
