#!/usr/bin/env bash
# Starts the game on the sample disc with the real backend:
#   scripts/run-game.sh [BUILD] [DISC] [more brumelos options]
# The disc folder is what make-sample-disc wrote: its settings file names
# D:\ as the disc root and E:\ as the install folder, mapped here.
set -euo pipefail
build=${1:-build/release}
disc=${2:-build/disc}
shift $(( $# > 2 ? 2 : $# ))
exec "$build/brumelos" --settings "$disc/zebapps.ini" --drive "D=$disc/cd" --drive "E=$disc/install" "$@"
