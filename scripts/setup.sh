#!/usr/bin/env bash
# Installs what the build needs (Debian packages), then configures and builds into
# build/. Shared by run.sh and test.sh; safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ccache clang-format-14 lld
  libssl-dev libminizip-dev libsystemd-dev nlohmann-json3-dev libgif-dev
  dbus-daemon python3-dbusmock
  qt6-base-dev libgl-dev libegl-dev
  python3-mnemonic
  xvfb xauth fonts-noto-cjk fonts-dejavu-core fonts-liberation2
  xdotool imagemagick xclip
  sway qt6-wayland libwayland-dev libwayland-bin
  at-spi2-core gir1.2-atspi-2.0 python3-gi
  appstream desktop-file-utils dpkg-dev systemd iproute2
  help2man
  age
  libpam0g-dev pamtester libpam-wrapper
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

BUILD_DIR=${BUILD_DIR:-build}
# Paths inside the tree are hashed relative to it, so a clone in another folder (CI's)
# reuses what an earlier build compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
# Configure again whenever the arguments differ from the last configure's, so that a
# later CMAKE_ARGS is not silently ignored.
args="-G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache ${CMAKE_ARGS:-}"
stamp="$BUILD_DIR/.configure-args"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$args" ]; then
  # shellcheck disable=SC2086 # the arguments are words by design
  cmake -S . -B "$BUILD_DIR" $args
  printf '%s' "$args" >"$stamp"
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
