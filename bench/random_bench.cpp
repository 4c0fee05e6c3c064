/*
 * Times one draw from the generator after a fixed seed.
 */
#include <base/random.h>
#include <benchmark/benchmark.h>

static void Random(benchmark::State& state) {
	base::seedRandom(1);
	for(auto _ : state) benchmark::DoNotOptimize(base::random());
}
BENCHMARK(Random);
