#!/usr/bin/env bash
# Runs a test program on a virtual X display with a window manager that frames its windows,
# so that frame and content corners differ. Skipped (77) where either is missing.
set -u
command -v xvfb-run >/dev/null && command -v openbox >/dev/null || exit 77
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 & wm=$!
  sleep 1
  "$@"; status=$?
  kill $wm
  exit $status' under-wm "$@"
