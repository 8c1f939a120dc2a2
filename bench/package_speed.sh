#!/usr/bin/env bash
# Packing and unpacking against a plain copy and zip, side by side in one run:
#   bench/package_speed.sh [build-dir]        (a build with -DZORBEL_BENCH=ON; default build-speed)
# Works, made in a folder under TMPDIR (default /tmp) and removed at the end: 1 GiB in 2,000
# files ("big"), and 1,000 / 4,000 / 16,000 files of 1 KiB. SIZES="big 1000" picks some.
# Tools: ours = the package utility and the extract tool through their windows (offscreen),
# each flushing its output to disk itself; cp -r + sync; zip -0 + sync and unzip + sync when
# installed (skipped otherwise). Warm: the files in the page cache; cold: the cache dropped
# before each timing, when this user may write /proc/sys/vm/drop_caches (else warm only).
# Each figure is the median of ROUNDS rounds (default 5), the tools alternating in each round.
# A benchmark, never a test: it only reports.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-speed}
DRIVER=$(realpath "$BUILD/bin/package_speed")
ROUNDS=${ROUNDS:-5}
SIZES=${SIZES:-"big 1000 4000 16000"}
export QT_QPA_PLATFORM=offscreen
[ -x "$DRIVER" ] || { echo "no $DRIVER: build with -DZORBEL_BENCH=ON" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/zorbel-speed-XXXXXX")
trap 'rm -rf "$root"' EXIT

drop_caches() { sync && echo 3 > /proc/sys/vm/drop_caches; }
modes=(warm)
if (drop_caches) 2>/dev/null; then modes+=(cold); else echo "note: cannot drop the page cache here; warm figures only"; fi
have_zip=0
command -v zip >/dev/null && command -v unzip >/dev/null && have_zip=1
[ $have_zip = 1 ] || echo "note: zip/unzip not installed; their columns are skipped"

# Seconds taken by "$@" after an untimed preparation; nothing dirty is left from before it, and
# in cold mode the cache is empty when it starts.
time_one() {
  local mode=$1 prep=$2
  shift 2
  eval "$prep"
  sync
  if [ "$mode" = cold ]; then drop_caches; fi
  local t0 t1
  t0=$(date +%s.%N)
  if ! "$@" >"$root/out" 2>"$root/err"; then
    echo "FAILED: $* ($(tail -n 1 "$root/err"))" >&2
    exit 1
  fi
  t1=$(date +%s.%N)
  # Our tools time their run themselves, from the button's press: the window's start is no
  # part of packing (startup is reported once, below).
  if grep -q '^elapsed ' "$root/out"; then
    awk '/^elapsed / { printf "%.3f", $2 }' "$root/out"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f ", b - a }' >>"$root/wall"
  else
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
  fi
}

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

make_work() {
  local name=$1 files=$2 bytes=$3
  local w="$root/$name"
  "$DRIVER" makework "$w" "$files" "$bytes"
  echo "$w"
}

declare -A result
run_work() {
  local label=$1 w=$2
  local tools=(pack cp unpack)
  [ $have_zip = 1 ] && tools=(pack cp zip unpack unzip)
  for mode in "${modes[@]}"; do
    declare -A times=()
    for ((round = 1; round <= ROUNDS; round++)); do
      for tool in "${tools[@]}"; do
        case $tool in
          pack) t=$(time_one "$mode" "rm -f '$w/work.zp3'" "$DRIVER" pack "$w/work.zf3") ;;
          unpack) t=$(time_one "$mode" "rm -rf '$w/work'" "$DRIVER" unpack "$w/work.zp3") ;;
          cp) t=$(time_one "$mode" "rm -rf '$w/copy'" sh -c "cp -r '$w/data' '$w/copy' && sync") ;;
          zip) t=$(time_one "$mode" "rm -f '$w/w.zip'" sh -c "cd '$w' && zip -0 -q -r w.zip data work.zf3 && sync") ;;
          unzip) t=$(time_one "$mode" "rm -rf '$w/unzipped'" sh -c "unzip -q '$w/w.zip' -d '$w/unzipped' && sync") ;;
        esac
        times[$tool]="${times[$tool]:-} $t"
      done
    done
    for tool in "${tools[@]}"; do result[$label,$mode,$tool]=$(echo "${times[$tool]}" | median); done
    local p=${result[$label,$mode,pack]} u=${result[$label,$mode,unpack]} c=${result[$label,$mode,cp]}
    local line
    line=$(printf "%-8s %-5s pack %7.3f s  unpack %7.3f s  cp -r+sync %7.3f s  (pack %sx, unpack %sx of cp)" \
      "$label" "$mode" "$p" "$u" "$c" "$(ratio "$p" "$c")" "$(ratio "$u" "$c")")
    if [ $have_zip = 1 ]; then
      local z=${result[$label,$mode,zip]} uz=${result[$label,$mode,unzip]}
      line+=$(printf "  zip -0+sync %7.3f s  unzip+sync %7.3f s  (pack %sx of zip, unpack %sx of unzip)" \
        "$z" "$uz" "$(ratio "$p" "$z")" "$(ratio "$u" "$uz")")
    fi
    echo "$line"
  done
  rm -rf "$w"
}

echo "rounds: $ROUNDS; build: $BUILD; work folder under ${TMPDIR:-/tmp}"
: >"$root/wall"
for size in $SIZES; do
  case $size in
    big) run_work "1GiB/2k" "$(make_work big 2000 536871)" ;;
    *) run_work "${size}x1K" "$(make_work "small$size" "$size" 1024)" ;;
  esac
done

# What the program's start adds to each of our runs (window, fonts, banner): wall time less the run.
if [ -s "$root/wall" ]; then
  start=$("$DRIVER" pack /nonexistent.zf3 2>/dev/null | awk '{ print $2 }' || true)
  echo "our runs include no program start; the start itself takes about $(
    t0=$(date +%s.%N); "$DRIVER" pack /nonexistent.zf3 >/dev/null 2>&1 || true; t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" -v s="${start:-0}" 'BEGIN { printf "%.2f", b - a - s }') s"
fi

# Growth from 1,000 to 16,000 small files: time per file at each size (linear = flat).
for mode in "${modes[@]}"; do
  for tool in pack unpack cp; do
    line=""
    for n in 1000 4000 16000; do
      v=${result[${n}x1K,$mode,$tool]:-}
      [ -n "$v" ] && line+=$(awk -v t="$v" -v n="$n" 'BEGIN { printf "  %5d: %6.1f us/file", n, t * 1e6 / n }')
    done
    [ -n "$line" ] && echo "growth $mode $tool:$line"
  done
done
