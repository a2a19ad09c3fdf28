#!/usr/bin/env bash
# Starts Tarvolini; without a display it runs on a virtual one.
set -euo pipefail
exe="$1"
source "$(dirname "$0")/env.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Tarvolini on a virtual X display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe"
fi
exec "$exe"
