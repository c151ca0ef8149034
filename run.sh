#!/usr/bin/env bash
# Builds the tool and starts it against the software key.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
if [ -x build/bin/MorvaneToolForWBF ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Run the tool under a virtual one:"
    echo "  xvfb-run -a -s '-screen 0 1280x800x24' build/bin/MorvaneToolForWBF"
    exit 1
  fi
  exec build/bin/MorvaneToolForWBF "$@"
fi
echo "Built into build/bin:"
ls -1 build/bin
