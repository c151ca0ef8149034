#!/usr/bin/env bash
# Builds the tool and starts it against the software key.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
bin=${BUILD_DIR:-build}/bin
if [ -x "$bin/MorvaneToolForWBF" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Run the tool under a virtual one:"
    echo "  xvfb-run -a -s '-screen 0 1280x800x24' $bin/MorvaneToolForWBF"
    exit 1
  fi
  exec "$bin/MorvaneToolForWBF" "$@"
fi
echo "Built into $bin:"
ls -1 "$bin"
