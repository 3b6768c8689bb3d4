#!/usr/bin/env bash
# Starts the game on the sample disc with the real backend.
set -euo pipefail
build=${1:-build/release}
disc=${2:-build/disc}
exec "$build/brumelos" --disc "$disc"
