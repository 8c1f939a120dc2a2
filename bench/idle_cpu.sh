#!/usr/bin/env bash
# Plays a work until it waits, then reads the player's CPU time over 10 seconds and prints it
# as a share of one core. The goal is under 1%.
#   bench/idle_cpu.sh [build-dir] [work]
#   bench/idle_cpu.sh [build-dir] message   (a message waiting for a click at its key wait,
#                                            its mark blinking)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
WORK=${2:-samples/sample/sample.zf3}
SETTLE=${SETTLE:-3}
SPAN=${SPAN:-10}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ "$WORK" = message ]; then
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  WORK="$folder/message.zf3"
  printf '%s\r\n' '///' '<Head="Zorbel">' 'Title=idle' 'FileType=QY3' 'CommandVersion=19' \
    'StartBook=b' 'StartPage=p' '<Head End>' '<Book="b">' '<Page="p">' \
    'MessageDraw.Text=The text stops here and waits for a click.<KEY>After the click.' \
    '@MessageDraw' '<Page End>' '<Book End>' > "$WORK"
fi
"$BUILD/bin/zorbelplay" "$WORK" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; [ -n "${folder:-}" ] && rm -rf "$folder"' EXIT
sleep "$SETTLE"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$SPAN"
after=$(ticks)
awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$SPAN" \
  'BEGIN { printf "player CPU while waiting: %.2f%% of one core over %d s\n", (b - a) / hz / s * 100, s }'
