#!/usr/bin/env bash
# Runs every benchmark that was built and prints its figures; one that fails to run does not
# stop the others, and makes the exit status.
set -euo pipefail
build="$1"
source "$(dirname "$0")/env.sh"
export QT_QPA_PLATFORM=offscreen
status=0
for b in "$build"/bench/*/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue # not the build's *_autogen folders
  case "$b" in *_unordered) continue ;; esac # dev builds for valgrind, not what ships
  echo "== $(basename "$b")"
  "$b" || { status=$?; echo "== $(basename "$b") failed (exit status $status)"; }
done
exit "$status"
