#!/usr/bin/env bash
# Builds the tool and starts it against the software key.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
bin=${BUILD_DIR:-build}/bin
# --panel: the sensor panel opens beside the tool (in the background).
panel=0
args=()
for a in "$@"; do
  if [ "$a" = "--panel" ]; then panel=1; else args+=("$a"); fi
done
set -- "${args[@]+"${args[@]}"}"
if ((panel)) && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/vkey-panel" ]; then
  "$bin/vkey-panel" &
fi
if [ -x "$bin/MorvaneToolForWBF" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Run the tool under a virtual one:"
    echo "  xvfb-run -a -s '-screen 0 1280x800x24' $bin/MorvaneToolForWBF"
    echo "(with the sensor panel beside it: xvfb-run -a -s '-screen 0 1280x800x24' ./run.sh --panel)"
    exit 1
  fi
  exec "$bin/MorvaneToolForWBF" "$@"
fi
echo "Built into $bin:"
ls -1 "$bin"
