#!/usr/bin/env bash
# Start-up of the player against a bare Qt window, side by side in one run, on a private Xvfb
# without a window manager:
#   bench/startup.sh [build-dir]        (a build with -DZORBEL_BENCH=ON; default build)
# The work holds one 640 x 480 opening picture and then waits for a click; the bare window
# (bench/bare_window.cpp) shows the same PNG in a window of the same size. Each round starts
# both, in alternating order; a time is from just before the program starts to the moment its
# window on the X server shows the picture (bench/first_frame.cpp reads the pixels back).
# Prints the median, the quartiles and the range of each, the ratio of the medians, and, from
# one longer run each, the peak resident memory and the CPU used while the player waits for
# the click. ROUNDS (default 14), SETTLE and SPAN (seconds, default 3 and 10), PLAYER (another
# zorbelplay to race, e.g. an older build; its zorbelplay.zml must lie beside it), BARE_ENV
# (settings for the bare window only, e.g. BARE_ENV=DBUS_SESSION_BUS_ADDRESS=disabled: to
# spare it the search for a session bus that the player skips where none runs).
# A benchmark, never a test: it only reports.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ROUNDS=${ROUNDS:-14}
SETTLE=${SETTLE:-3}
SPAN=${SPAN:-10}
PLAYER=$(realpath "${PLAYER:-$BUILD/bin/zorbelplay}")
FIRST=$(realpath "$BUILD/bin/first_frame")
BARE=$(realpath "$BUILD/bin/bare_window")
for tool in "$FIRST" "$BARE" "$PLAYER"; do
  [ -x "$tool" ] || { echo "no $tool: build with -DZORBEL_BENCH=ON" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/zorbel-startup-XXXXXX")
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

"$BARE" --write-png "$folder/open.png"
printf '%s\r\n' '///' '<Head="Zorbel">' 'Title=startup' 'Opening=open.png' 'FileType=QY3' 'CommandVersion=19' \
  'StartBook=b' 'StartPage=p' '<Head End>' '<Book="b">' '<Page="p">' 'Wait.InputBreak=1' '@Wait' \
  '<Page End>' '<Book End>' > "$folder/work.zf3"

# A private server; -displayfd tells which display it took.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.05; done
[ -s "$folder/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$folder/display")"
unset QT_QPA_PLATFORM SDL_AUDIODRIVER
cd "$folder"

run() { "$FIRST" "$@" 2>/dev/null || echo "frame_ms=nan"; }
# The bare window, with its own settings if any.
run_bare() { env ${BARE_ENV:-} "$FIRST" "$@" 2>/dev/null || echo "frame_ms=nan"; }
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
ours=() bare=()
# One untimed start each, so the first round does not pay for a cold page cache alone.
run -- "$PLAYER" work.zf3 >/dev/null
run_bare -- "$BARE" open.png >/dev/null
for round in $(seq "$ROUNDS"); do
  if [ $((round % 2)) = 1 ]; then
    ours+=("$(run -- "$PLAYER" work.zf3 | field frame_ms)")
    bare+=("$(run_bare -- "$BARE" open.png | field frame_ms)")
  else
    bare+=("$(run_bare -- "$BARE" open.png | field frame_ms)")
    ours+=("$(run -- "$PLAYER" work.zf3 | field frame_ms)")
  fi
done

# median q1 q3 min max of the numbers on stdin
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f %.1f %.1f\n", m, v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)], v[1], v[NR] }'
}
read -r om oq1 oq3 omin omax < <(printf '%s\n' "${ours[@]}" | stats)
read -r bm bq1 bq3 bmin bmax < <(printf '%s\n' "${bare[@]}" | stats)
echo "first frame on the X server, $ROUNDS rounds (ms): median [quartiles] (range)${BARE_ENV:+; bare window with $BARE_ENV}"
printf '  player       %7.1f  [%.1f – %.1f]  (%.1f – %.1f)\n' "$om" "$oq1" "$oq3" "$omin" "$omax"
printf '  bare Qt      %7.1f  [%.1f – %.1f]  (%.1f – %.1f)\n' "$bm" "$bq1" "$bq3" "$bmin" "$bmax"
awk -v o="$om" -v b="$bm" 'BEGIN { printf "  ratio        %7.2f x the bare window (goal 1.15)\n", o / b }'

held=$(run --hold "$SETTLE" "$SPAN" -- "$PLAYER" work.zf3)
bareheld=$(run_bare --hold "$SETTLE" 1 -- "$BARE" open.png)
awk -v o="$(field maxrss_kib <<<"$held")" -v b="$(field maxrss_kib <<<"$bareheld")" \
  'BEGIN { printf "peak resident memory: player %.1f MiB (goal 40), bare Qt %.1f MiB\n", o / 1024, b / 1024 }'
echo "player CPU at the click wait: $(field idle_cpu_pct <<<"$held")% of one core over $SPAN s (goal 0.5)"
