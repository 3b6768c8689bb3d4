#!/usr/bin/env bash
# Runs every fuzz target briefly (FUZZ_SECONDS each, default 10).
set -euo pipefail
dir=${1:-build/fuzz}
secs=${FUZZ_SECONDS:-10}
shopt -s nullglob
for f in "$dir"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzzing $name for ${secs}s"
  "$f" -max_total_time="$secs" -rss_limit_mb=2048 "$corpus" >"$dir/$name.log" 2>&1 || {
    tail -n 40 "$dir/$name.log"; exit 1; }
done
