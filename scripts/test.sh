#!/usr/bin/env bash
# Runs every test headless, then the bounded fuzz runs.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/env.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
status=0
( cd "$build" && ctest --output-on-failure -j "$jobs" ) || status=$?
if [ -x "$here/fuzz.sh" ] || [ -f "$here/fuzz.sh" ]; then
  bash "$here/fuzz.sh" || status=$?
fi
exit $status
