#!/usr/bin/env bash
# Builds the DNS engine's fuzz targets with clang in build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, 60 by default) over a copy of its seed corpus. Any finding fails the run; the
# input that caused it is kept in build-fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"
targets=(decode query)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export CC=clang CXX=clang++
cmake -S "$root" -B "$build" -G Ninja -DTARVOLO_BUILD_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > "$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  exit 1
}
cmake --build "$build" --target "${targets[@]/#/fuzz_dns_}"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus-$target" "$build/findings/$target"
  cp -r "$root/fuzz/corpus/$target/." "$work/corpus-$target/"
  "$build/fuzz/fuzz_dns_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
    "$work/corpus-$target" > "$work/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_dns_$target: no finding in ${seconds} s (${runs:-?} runs)"
  else
    status=1
    echo "fuzz_dns_$target: FINDING (input kept in $build/findings/$target/)"
    tail -n 60 "$work/$target.log"
  fi
done
exit $status
