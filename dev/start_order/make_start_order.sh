#!/usr/bin/env bash
# Lists the program's functions that run at start and while a first browser window loads a
# page, so the link can put them side by side (the start-order script made by the top-level
# CMakeLists.txt). A run then maps a few pages of the program's code in place of nearly all of it.
#
# usage: make_start_order.sh PROGRAM BENCH OUT_FILE
# PROGRAM and BENCH are the program and the memory benchmark linked without the order
# (targets tarvolini_unordered, bench_windows_memory_unordered): callgrind names only the
# functions of a .text section. Needs valgrind. Runs on loopback only: a fresh store in a
# scratch directory, a local page.
set -euo pipefail
program=$(realpath "$1")
bench=$(realpath "$2")
out=$3
for f in "$program" "$bench"; do
  [ -x "$f" ] || { echo "missing $f: build it first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
export XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=offscreen
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
grind=(valgrind --tool=callgrind --dump-instr=no --compress-strings=no --demangle=no)

# The program as a user starts it, on a fresh store, left to settle; callgrind writes its
# figures when the run is ended.
"${grind[@]}" --callgrind-out-file="$scratch/start.cg" "$program" >"$scratch/start.log" 2>&1 &
pid=$!
sleep "${START_SECONDS:-90}"
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# One browser window with a local page, through the memory benchmark's child (File New,
# then the page): it prints LOADED when the page is in and ends on a line read.
printf '<html><body>%s</body></html>\n' "$(printf '<p>A page of text.</p>%.0s' $(seq 200))" >"$scratch/page.html"
coproc CHILD { "${grind[@]}" --callgrind-out-file="$scratch/window.cg" "$bench" --child tarvolini 1 "$scratch/page.html" 2>"$scratch/window.log"; }
while IFS= read -r line <&"${CHILD[0]}"; do
  case $line in LOADED*) break ;; esac
done
sleep 5
echo q >&"${CHILD[1]}"
wait "$CHILD_PID" || true

for f in "$scratch/start.cg" "$scratch/window.cg"; do
  [ -s "$f" ] || { echo "no figures in $f" >&2; exit 1; }
done

# The functions of our binaries that a run names, sorted so that a new list differs from the
# old one only by what the runs do. A complete constructor or destructor (C1/D1) is an alias
# of the base one (C2/D2), whose section holds the code.
functions_of() {
  awk -v a="$program" -v b="$bench" '
    /^ob=/ { cur = substr($0, 4); ours = (cur == a || cur == b); next }
    /^fn=/ && ours {
      name = substr($0, 4); sub(/\047[0-9]+$/, "", name)
      if (name ~ /^0x/ || name == "(below main)") next
      base = name; gsub(/C1E/, "C2E", base); gsub(/D1E/, "D2E", base)
      print name; print base
    }' "$1" | LC_ALL=C sort -u
}
functions_of "$scratch/start.cg" >"$scratch/start.txt"
functions_of "$scratch/window.cg" >"$scratch/window.txt"

# The start's functions first, then those only a window adds: with no window open, the pages
# of the second part are not touched.
{
  echo "# Functions that run at start, then those a first browser window adds; made by"
  echo "# dev/start_order/make_start_order.sh. A stale name only costs memory."
  cat "$scratch/start.txt"
  LC_ALL=C comm -13 "$scratch/start.txt" "$scratch/window.txt"
} >"$out"
echo "$(grep -vc '^#' "$out") functions written to $out"
