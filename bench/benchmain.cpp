// The benchmarks' entry point: Google Benchmark's own, plus --quick, which the test suite uses to
// run every case once on a small workload
#include "benchcontext.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <malloc.h>

namespace {
bool quick = false;
}

bool benchQuick() { return quick; }

int main(int argc, char** argv) {
	int kept = 0;
	for(int i = 0; i < argc; ++i) {
		if(i > 0 && strcmp(argv[i], "--quick") == 0) quick = true;
		else argv[kept++] = argv[i];
	}
	argc = kept;
	argv[argc] = nullptr;
	// The software renderer takes its per-frame binning memory from the heap and returns it at the
	// end of each frame; with the heap's top trimmed back each time, a run either pays fresh page
	// faults every frame or not, by chance of layout, for either side (up to 8x). Kept, so both sides
	// measure their own work; set before any case, so no case's figure depends on which ran first.
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
	benchmark::Initialize(&argc, argv);
	if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
