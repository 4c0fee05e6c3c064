#!/usr/bin/env bash
# Installs what is missing, builds the tests (sanitised) and the benchmarks, and runs the tests with ctest;
# with clang, also builds the fuzz targets and runs each for a short while (FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSAIL_TESTS=ON -DSAIL_BENCH=ON -DSAIL_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
fuzz=0
if command -v clang++ >/dev/null; then
  fuzz=1
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAIL_FUZZ=ON \
    -DFUZZ_SECONDS="${FUZZ_SECONDS:-20}" >/dev/null
  cmake --build build/fuzz -j "$jobs"
fi
status=0
(cd build/test && ctest --output-on-failure -j "$jobs" "$@") || status=$?
if [ "$fuzz" = 1 ]; then
  (cd build/fuzz && ctest --output-on-failure -j "$jobs" "$@") || status=$?
fi
exit "$status"
