#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; extra arguments go to Google Benchmark. Each case
# runs five times, interleaved with the others, and its median is reported, so one noisy run on a
# shared machine does not decide; then each comparison with a peer library is printed as a ratio.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAIL_BENCH=ON >/dev/null
cmake --build build/bench --target benchmarks
results=build/bench/results.json
build/bench/bench/benchmarks --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out="$results" --benchmark_out_format=json "$@"
python3 tools/benchratios.py "$results"
