#!/usr/bin/env bash
# Installs what is missing, builds an optimised game and starts it from the repository root.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target sail
exec build/release/src/sail "$@"
