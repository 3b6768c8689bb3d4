#!/usr/bin/env bash
# Generates the sample disc that `make run` plays.
set -euo pipefail
build=${1:-build/release}
disc=${2:-build/disc}
mkdir -p "$disc"
if [ -x "$build/tools/make-sample-disc" ]; then
  "$build/tools/make-sample-disc" "$disc"
fi
