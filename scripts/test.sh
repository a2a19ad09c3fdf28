#!/usr/bin/env bash
# Runs the bounded fuzz runs, then every test headless; ctest's summary closes the output.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/env.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
status=0
if [ -f "$here/fuzz.sh" ]; then
  bash "$here/fuzz.sh" || status=$?
fi
( cd "$build" && ctest --output-on-failure -j "$jobs" ) || status=$?
exit $status
