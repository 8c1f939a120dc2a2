#!/usr/bin/env bash
# ./run.sh test   install what is missing, build, run every test
# ./run.sh play   install what is missing, build, play the bundled sample work
# Extra: BUILD_DIR (default build), CMAKE_ARGS (passed to the configure step).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev zlib1g-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev libsdl2-mixer-dev timgm6mb-soundfont
          fonts-ipafont-gothic fonts-ipafont-mincho qt6-translations-l10n xvfb xauth xdotool openbox xdg-utils)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

BUILD_DIR=${BUILD_DIR:-build}
JOBS=$(nproc 2>/dev/null || echo 2)

build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-}
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

case "${1:-}" in
  test)
    install_packages
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
    ;;
  play)
    install_packages
    build
    player="$BUILD_DIR/bin/zorbelplay"
    if [ ! -x "$player" ]; then
      echo "The player is not built yet: nothing to play." >&2
      exit 1
    fi
    work="samples/sample/sample.zf3"
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
      exec "$player" "$work"
    else
      exec xvfb-run -a "$player" "$work"
    fi
    ;;
  *)
    echo "usage: $0 test|play" >&2
    exit 2
    ;;
esac
