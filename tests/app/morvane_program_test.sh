#!/usr/bin/env bash
# The real program under a virtual display: its window title follows the language
# setting, and Escape with no focused control closes it with exit code 0.
# Usage: morvane_program_test.sh BIN_DIR (zh|en)
set -euo pipefail
bin=$1
language=$2

if [ "${3:-}" = --inner ]; then
  "$bin/MorvaneToolForWBF" >"$MORVANE_CONFIG_DIR/tool.log" 2>&1 &
  tool=$!
  timeout 20 xdotool search --sync --name "^${TITLE}\$" >/dev/null || {
    echo "no window titled '$TITLE'"
    kill "$tool"
    exit 1
  }
  sleep 1
  # The window takes the keyboard when it is shown; there is no window manager.
  xdotool key Escape
  if ! timeout 20 tail --pid="$tool" -f /dev/null; then
    echo "still running after Escape"
    kill "$tool"
    exit 1
  fi
  code=0
  wait "$tool" || code=$?
  echo "exit code $code"
  exit "$code"
fi

root=$(mktemp -d /tmp/morvane-e2e-XXXXXX)
daemon=""
cleanup() {
  [ -n "$daemon" ] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
export VKEY_SOCKET=$root/run/vkeyd.sock VKEY_STATE_DIR=$root/state MORVANE_CONFIG_DIR=$root/cfg
mkdir -p "$root/cfg"
mkdir -m 700 "$root/run" "$root/state" # vkeyd uses only private folders it did not make
export TITLE="管理工具 - Tarnic"
if [ "$language" = en ]; then
  printf '[HKEY_CLASSES_ROOT\\vorthen\\Language]\nLanguage=en\n' >"$root/cfg/registry.ini"
  TITLE="Management tool - Tarnic"
fi
# Our own daemon, so that it ends with the test.
"$bin/vkeyd" --socket "$VKEY_SOCKET" --state-dir "$VKEY_STATE_DIR" &
daemon=$!
for _ in $(seq 100); do [ -S "$VKEY_SOCKET" ] && break; sleep 0.05; done
xvfb-run -a -s '-screen 0 1280x800x24' "$0" "$bin" "$language" --inner
