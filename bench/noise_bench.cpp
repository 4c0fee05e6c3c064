#include <base/noise.h>
#include <base/random.h>
#include <benchmark/benchmark.h>
#include <libnoise/noise.h>
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

// Five-octave fBm (lacunarity 2, each octave half the weight of the last) over a 1024 x 1024
// grid; the counter is time per sample. Ours is two-dimensional; the peers offer three
// dimensions only and are sampled at z = 0.

namespace {
const int SIZE = 1024;
const float STEP = 1 / 64.f;

void perSample(benchmark::State& state, float sum) {
	benchmark::DoNotOptimize(sum);
	state.counters["per_sample"] = benchmark::Counter(SIZE * SIZE, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}

static void FBMGrid_base(benchmark::State& state) {
	base::seedRandom(1);
	FBM<float> fbm(1, 2, 5);
	float sum = 0;
	for(auto _ : state)
		for(int j = 0; j < SIZE; ++j)
			for(int i = 0; i < SIZE; ++i) sum += fbm.evaluate(i * STEP, j * STEP);
	perSample(state, sum);
}
BENCHMARK(FBMGrid_base)->Name("FBMGrid/base")->Unit(benchmark::kMillisecond);

static void FBMGrid_libnoise(benchmark::State& state) {
	noise::module::Perlin perlin;
	perlin.SetOctaveCount(5);
	perlin.SetLacunarity(2);
	perlin.SetPersistence(0.5);
	perlin.SetFrequency(1);
	float sum = 0;
	for(auto _ : state)
		for(int j = 0; j < SIZE; ++j)
			for(int i = 0; i < SIZE; ++i) sum += (float)perlin.GetValue(i * STEP, j * STEP, 0);
	perSample(state, sum);
}
BENCHMARK(FBMGrid_libnoise)->Name("FBMGrid/libnoise")->Unit(benchmark::kMillisecond);

static void FBMGrid_stb_perlin(benchmark::State& state) {
	float sum = 0;
	for(auto _ : state)
		for(int j = 0; j < SIZE; ++j)
			for(int i = 0; i < SIZE; ++i) sum += stb_perlin_fbm_noise3(i * STEP, j * STEP, 0, 2, 0.5f, 5);
	perSample(state, sum);
}
BENCHMARK(FBMGrid_stb_perlin)->Name("FBMGrid/stb_perlin")->Unit(benchmark::kMillisecond);
