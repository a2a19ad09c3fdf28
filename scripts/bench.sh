#!/usr/bin/env bash
# Runs every benchmark that was built and prints its figures.
set -euo pipefail
build="$1"
source "$(dirname "$0")/env.sh"
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
