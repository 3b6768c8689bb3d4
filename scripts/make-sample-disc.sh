#!/usr/bin/env bash
# Generates the sample disc that `make run` plays:
#   scripts/make-sample-disc.sh [BUILD] [DISC]
set -euo pipefail
build=${1:-build/release}
disc=${2:-build/disc}
if [ ! -x "$build/tools/make-sample-disc" ]; then
  echo "no generator: $build/tools/make-sample-disc (build the project first)" >&2
  exit 1
fi
mkdir -p "$disc"
"$build/tools/make-sample-disc" "$disc"
