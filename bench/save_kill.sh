#!/usr/bin/env bash
# Kills the player's save system with SIGKILL at random moments while it AutoSaves one file over
# and over, and reports what the kills left: save files that are not whole or mix two states
# (goal 0) and temporary files beside them (goal 0).
#   bench/save_kill.sh [build-dir]          (a build with -DZORBEL_BENCH=ON; default build-speed)
# KILLS (default 1000) runs. Before them one run makes a good save, so that every kill replaces
# an existing file. After each kill the save must open, every entry's record and data must match
# their checksums and read whole, and its values and variables must hold one state, the old or
# the new one. The work lies in a folder under TMPDIR (default /tmp), removed at the end.
# A benchmark, never a test: it only reports.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-speed}
DRIVER=$(realpath "$BUILD/bin/save_kill" 2>/dev/null || true)
KILLS=${KILLS:-1000}
MAX_MS=${MAX_MS:-400}
export QT_QPA_PLATFORM=offscreen
[ -x "$DRIVER" ] || { echo "no $BUILD/bin/save_kill: build with -DZORBEL_BENCH=ON" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/zorbel-savekill-XXXXXX")
trap 'rm -rf "$root"' EXIT
"$DRIVER" run "$root" >/dev/null 2>&1 &
pid=$!
sleep 1
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
"$DRIVER" verify "$root" >/dev/null || { echo "the first save is not whole" >&2; exit 1; }

intact=0 broken=0 left=0 most=0 saves=0 last=$("$DRIVER" verify "$root")
first=$last
for ((i = 1; i <= KILLS; i++)); do
  delay_ms=$((RANDOM % MAX_MS + 1))
  "$DRIVER" run "$root" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if n=$("$DRIVER" verify "$root"); then
    if [ "$n" -ge "$last" ]; then intact=$((intact + 1)); last=$n; else broken=$((broken + 1)); fi
  else
    broken=$((broken + 1))
    echo "kill $i after ${delay_ms} ms: the save is not whole" >&2
  fi
  debris=$(find "$root/data" -mindepth 1 ! -name slot.sav | wc -l)
  left=$((left + debris))
  [ "$debris" -gt "$most" ] && most=$debris
done
saves=$((last - first))
echo "kills: $KILLS, each within ${MAX_MS} ms of the start; $saves AutoSaves finished in all"
echo "save files whole and holding the old or the new state after a kill: $intact of $KILLS (goal $KILLS)"
echo "save files not whole or mixed: $broken (goal 0)"
echo "temporary files seen after the kills: $left in all, at most $most at once (goal 0)"
