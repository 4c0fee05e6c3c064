#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds over its seed files and its saved crash inputs.
# Usage: run.sh TARGET SECONDS WORK_CORPUS [CORPUS_DIR...]; missing corpus folders are skipped.
# An input that crashes is written beside the work corpus as crash-<hash>; keep it in
# tests/fuzz/crashes/<target>/ once the fault is mended, so it stays a regression case.
set -euo pipefail
target=$1 seconds=$2 work=$3
shift 3
mkdir -p "$work"
dirs=()
for d in "$@"; do
  if [ -d "$d" ]; then dirs+=("$d"); fi
done
# FUZZ_FLAGS adds a target's own libFuzzer flags
# shellcheck disable=SC2086
exec "$target" ${FUZZ_FLAGS:-} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$work-" "$work" "${dirs[@]}"
