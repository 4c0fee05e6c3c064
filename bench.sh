#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them; extra arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAIL_BENCH=ON >/dev/null
cmake --build build/bench --target benchmarks
exec build/bench/bench/benchmarks "$@"
