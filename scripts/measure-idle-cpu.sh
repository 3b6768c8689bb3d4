#!/usr/bin/env bash
# Measures the CPU time an idle game takes.
#
# Writes the sample disc (with a first script that shows the title and
# waits) to a temporary folder, starts brumelos on it with
# the real (SDL) backend under a private Xvfb display, lets it sit idle on
# its title scene for a while, and reads the CPU time of the process's
# threads from /proc before and after. Prints the share of one core used over
# the interval and fails when it is not below the limit.
#
#   scripts/measure-idle-cpu.sh [BINARY] [SECONDS] [LIMIT_PERCENT] [-- GAME ARGS...]
#
# Defaults: build/release/brumelos, 10 seconds, 5 percent. The disc
# generator is the one of the same build (tools/make-sample-disc beside the
# binary). Arguments after "--" go to the game after the disc's own.
# Needs Xvfb unless DISPLAY is already set (then that display is used).
set -euo pipefail
pos=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do pos+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
game_args=("$@")
bin=${pos[0]:-build/release/brumelos}
secs=${pos[1]:-10}
limit=${pos[2]:-0.5}

[ -x "$bin" ] || { echo "no executable: $bin" >&2; exit 2; }
gen="$(dirname "$bin")/tools/make-sample-disc"
[ -x "$gen" ] || { echo "no disc generator: $gen" >&2; exit 2; }
ref="$(dirname "$bin")/tools/idle-wait"

xvfb_pid=""
game_pid=""
ref_pid=""
disc=""
cleanup() {
  [ -n "$ref_pid" ] && kill "$ref_pid" 2>/dev/null || true
  # The game first (a terminate signal is a close request), its display last.
  if [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$game_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$disc" ] && rm -rf "$disc"
}
trap cleanup EXIT

disc=$(mktemp -d /tmp/brumelos-idle-XXXXXX)
# The sample disc with a first script that shows the title scene and then
# only waits: nothing moves, nothing sounds.
mkdir -p "$disc/scripts"
printf 'UseResourceGroupFile wscommon.grp\r\nLoadResourceGroup 401\r\nScene 401\r\nwait\r\n' >"$disc/scripts/WS401.mps"
"$gen" "$disc" --scripts "$disc/scripts" >/dev/null
disc_args=(--settings "$disc/zebapps.ini" --drive "D=$disc/cd" --drive "E=$disc/install")

# Idle means the title scene stands and nothing asks: a headless run of the
# same disc and options must show no dialog and no script error.
"$bin" --headless "${disc_args[@]}" "${game_args[@]}" --log "$disc/check.log" --until 2000 >/dev/null 2>&1 || true
if [ "$(cat "$disc/check.log" 2>/dev/null)" != "until 2000 reached" ]; then
  echo "the game does not idle on the sample disc's title scene; its run log:" >&2
  cat "$disc/check.log" >&2 2>/dev/null || true
  exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb not installed" >&2; exit 2; }
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }
  done
  Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${disp#:}" ] && break; sleep 0.1; done
  export DISPLAY=$disp
fi

# A game already running for this user would make this start a second
# instance, which ends at once and is reported below.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"$bin" --backend sdl "${disc_args[@]}" "${game_args[@]}" >"$disc/game.out" 2>&1 &
game_pid=$!

# CPU time in microseconds a running process (all its threads) takes in
# $secs seconds after a second of start-up: from the scheduler's nanosecond
# counts where the kernel keeps them, else from utime+stime ticks.
cpu_us() {
  local pid=$1 sum=0 t v
  if [ -r "/proc/$pid/schedstat" ]; then
    for t in /proc/"$pid"/task/*/schedstat; do
      v=$(awk '{print $1}' "$t" 2>/dev/null) || continue
      sum=$((sum + v / 1000))
    done
    echo "$sum"
  else
    awk -v hz="$(getconf CLK_TCK)" '{printf "%d", ($14 + $15) * 1000000 / hz}' "/proc/$pid/stat"
  fi
}
measure() {
  local pid=$1 t0 t1
  sleep 1   # start-up is not idle time
  kill -0 "$pid" 2>/dev/null || return 1
  t0=$(cpu_us "$pid")
  sleep "$secs"
  kill -0 "$pid" 2>/dev/null || return 1
  t1=$(cpu_us "$pid")
  echo $((t1 - t0))
}
share() { awk -v u="$1" -v s="$secs" 'BEGIN { printf "%.3f", 100 * u / 1000000 / s }'; }

if ! used=$(measure "$game_pid"); then
  echo "the game ended during the measurement:" >&2
  cat "$disc/game.out" >&2
  exit 1
fi
pct=$(share "$used")
echo "idle CPU: $(awk -v u="$used" 'BEGIN { printf "%.1f", u / 1000 }') ms in $secs s = $pct% of one core (limit $limit%)"

if [ -x "$ref" ]; then
  "$ref" >"$disc/ref.out" 2>&1 &
  ref_pid=$!
  if ref_used=$(measure "$ref_pid"); then
    ref_pct=$(share "$ref_used")
    echo "reference (a window that only waits for input): $(awk -v u="$ref_used" 'BEGIN { printf "%.1f", u / 1000 }') ms = $ref_pct% of one core"
    awk -v u="$used" -v r="$ref_used" 'BEGIN { if (r > 0) printf "ratio game / reference: %.1f\n", u / r;
                                               else printf "ratio game / reference: the reference used no CPU\n" }'
  else
    echo "the reference ended during the measurement:" >&2
    cat "$disc/ref.out" >&2
  fi
fi
awk -v p="$pct" -v l="$limit" 'BEGIN { exit !(p < l) }'
