#!/usr/bin/env bash
# Installs what is missing, builds the tests (sanitised) and the benchmarks, and runs the tests with ctest.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAIL_TESTS=ON -DSAIL_BENCH=ON -DSAIL_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
cd build/test
ctest --output-on-failure -j "$jobs" "$@"
