#!/usr/bin/env bash
# The program's start and first-window code is linked side by side in .text.start: code the
# start runs lies in it, code only a tool window runs lies outside, and the section holds a
# small part of the program's code.
# usage: start_order_check.sh PROGRAM
set -euo pipefail
bin=$1
# readelf -SW rows: [Nr] Name Type Address Off Size ...; the number may be padded with a space.
sections=$(readelf -SW "$bin" | sed -E 's/^ *\[ *[0-9]+\] *//')
read -r start_at start_size < <(awk '$1 == ".text.start" { print $3, $5 }' <<<"$sections") || true
read -r text_size < <(awk '$1 == ".text" { print $5 }' <<<"$sections") || true
if [ -z "${start_at:-}" ] || [ -z "${text_size:-}" ]; then
  echo "FAIL: no .text.start or .text section in $bin"
  exit 1
fi
start=$((16#$start_at)); end=$((start + 16#$start_size))
symbols=$(nm "$bin")
where() { # name: "in", "out" or "missing"
  local at
  at=$(awk -v n="$1" '$3 == n { print $1; exit }' <<<"$symbols")
  if [ -z "$at" ]; then echo missing; return; fi
  at=$((16#$at))
  if [ "$at" -ge "$start" ] && [ "$at" -lt "$end" ]; then echo in; else echo out; fi
}
failed=0
expect() { # name where why
  local got
  got=$(where "$1")
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1 ($3) is $got, expected $2"
    failed=1
  fi
}
expect _ZN7startup3RunEv in "the start"
expect _ZN9TMainFormC2Ev in "the main window, made at start"
expect _ZN9TMDIChildC2Ev in "a browser window, made by File New"
expect _ZN13TAnalyserFormC2Ev out "the analyser, made when first opened"
expect _ZN13TSettingsFormC2Ev out "the settings dialog, made when first opened"
# Far less than the whole program: the list names functions, not every section.
if [ $((16#$start_size * 2)) -ge $((16#$start_size + 16#$text_size)) ]; then
  echo "FAIL: .text.start holds $((16#$start_size)) of $((16#$start_size + 16#$text_size)) bytes of code"
  failed=1
fi
[ "$failed" = 0 ] && echo "ok: .text.start holds $((16#$start_size)) bytes"
exit "$failed"
