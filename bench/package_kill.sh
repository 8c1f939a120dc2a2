#!/usr/bin/env bash
# Kills the package utility at random moments while it packs a 256 MiB work, and reports what
# the kills left: packages that are not whole (goal 0) and temporary files (goal 0).
#   bench/package_kill.sh [build-dir]         (a build with -DZORBEL_BENCH=ON; default build-speed)
# KILLS (default 100) runs; before them one run makes a good package, so that every kill
# replaces an existing one. After each kill the package must open and every entry must read
# whole with the checksum its record holds (the old package or the new one). Then the folder
# must hold nothing but the work and the package. The work lies in a folder under TMPDIR
# (default /tmp), removed at the end. NAMED=1 makes the utility write as on a file system
# without unnamed temporary files: then a kill may leave a temporary file, which the next run
# must remove. A benchmark, never a test: it only reports.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-speed}
DRIVER=$(realpath "$BUILD/bin/package_speed")
KILLS=${KILLS:-100}
FILES=${FILES:-64}
export QT_QPA_PLATFORM=offscreen
if [ -n "${NAMED:-}" ]; then export PACKAGE_SPEED_NAMED=1; fi
[ -x "$DRIVER" ] || { echo "no $DRIVER: build with -DZORBEL_BENCH=ON" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/zorbel-kill-XXXXXX")
trap 'rm -rf "$root"' EXIT
w="$root/work"
"$DRIVER" makework "$w" "$FILES" $((256 * 1024 * 1024 / FILES))
entries=$((FILES + 1))  # the data files and the document

t0=$(date +%s%N)
"$DRIVER" pack "$w/work.zf3" >/dev/null 2>&1
span_ms=$((($(date +%s%N) - t0) / 1000000))
"$DRIVER" verify "$w/work.zp3" "$entries" || { echo "the first package is not whole" >&2; exit 1; }
echo "one pack takes ${span_ms} ms; killing $KILLS runs at random moments within $((span_ms * 12 / 10)) ms"

corrupt=0 left=0 finished=0 most=0
for ((i = 1; i <= KILLS; i++)); do
  delay_ms=$((RANDOM * RANDOM % (span_ms * 12 / 10 + 1)))
  "$DRIVER" pack "$w/work.zf3" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
  if kill -9 "$pid" 2>/dev/null; then :; fi
  if wait "$pid" 2>/dev/null; then finished=$((finished + 1)); fi
  if ! "$DRIVER" verify "$w/work.zp3" "$entries"; then
    corrupt=$((corrupt + 1))
    echo "kill $i after ${delay_ms} ms: the package is not whole" >&2
  fi
  # Anything beside the work and its package is debris of the killed run.
  debris=$(find "$w" -mindepth 1 -maxdepth 1 ! -name data ! -name work.zf3 ! -name work.zp3 | wc -l)
  left=$((left + debris))
  [ "$debris" -gt "$most" ] && most=$debris
  if [ "$debris" -gt 0 ]; then echo "kill $i after ${delay_ms} ms left: $(find "$w" -mindepth 1 -maxdepth 1 ! -name data ! -name work.zf3 ! -name work.zp3 -printf '%f ')"; fi
done

# One more whole run: it must clean what any earlier run left.
"$DRIVER" pack "$w/work.zf3" >/dev/null 2>&1
after=$(find "$w" -mindepth 1 -maxdepth 1 ! -name data ! -name work.zf3 ! -name work.zp3 | wc -l)
echo "runs: $KILLS ($((KILLS - finished)) killed while working, $finished finished before the kill)"
echo "packages not whole after a kill: $corrupt (goal 0)"
echo "temporary files seen after the kills: $left in all, at most $most at once (goal 0)"
echo "temporary files left after one more whole run: $after"
