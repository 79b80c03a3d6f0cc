#!/usr/bin/env bash
# bench.sh [--quick] [BUILD_DIR] -- ns per call and instructions per call of
# the three entry points beside their straightforward references, then the
# time and memory of dtshost on a million lines, and its instructions per
# line. Installs what is missing, builds the bench preset (optimised 32-bit,
# no sanitizers, the shipped DLL's compiler and flags), runs the Google
# Benchmark program, counts instructions under callgrind, and times dtshost
# natively and, from the win32 preset, under wine. --quick runs every step
# on few calls and lines, once: the test command's check that each works.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
if [ "${1:-}" = --quick ]; then quick=1; shift; fi
build=${1:-build/bench}
bash scripts/install-deps.sh
# configured TREE PRESET: TREE configured from PRESET, unless it is already.
configured() {
  [ -f "$1/build.ninja" ] || cmake --preset "$2" -B "$1" >/dev/null
}
configured "$build" bench
cmake --build "$build" --target dts_bench dts_call_loop dtshost dts_print_texts >/dev/null
configured build/win32 win32
cmake --build --preset win32 --target dtsconv dtshost >/dev/null
repetitions=5 calls=100000 tool_lines=200000 column=1000000 runs=3 bench_time=()
if [ "$quick" -eq 1 ]; then
  repetitions=1 calls=1000 tool_lines=1000 column=10000 runs=1 bench_time=(--benchmark_min_time=0.001)
fi
echo "== ns per call (Google Benchmark, median of $repetitions)"
"$build/dts_bench" --benchmark_repetitions=$repetitions --benchmark_report_aggregates_only=true \
  "${bench_time[@]}"
echo
echo "== instructions per call (callgrind)"
bash scripts/count-instructions.sh "$build" "$calls"
echo
echo "== dtshost: instructions per line (callgrind)"
bash scripts/count-tool-instructions.sh "$build" "$tool_lines"

# The benchmark's texts, a million lines of them, as a column to check.
lines=$build/dtshost-lines.txt
"$build/dts_print_texts" "$column" >"$lines"
# time_tool LABEL OUTPUT COMMAND...: of the runs writing to OUTPUT, the
# median elapsed time, the median processor time (user and system), and the
# largest resident set.
time_tool() {
  local label=$1 output=$2
  shift 2
  local elapsed=() processor=() kilobytes=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %U %S %M' -o "$build/dtshost-time.txt" "$@" <"$lines" >"$output"
    read -r wall user system resident <"$build/dtshost-time.txt"
    elapsed+=("$wall")
    processor+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')")
    [ "$resident" -gt "$kilobytes" ] && kilobytes=$resident
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
  printf '%-30s %6s s %6s s %8s KB\n' "$label" "$(median "${elapsed[@]}")" \
    "$(median "${processor[@]}")" "$kilobytes"
}
echo
echo "== dtshost on $column lines (of $runs runs: median elapsed, median processor time, largest resident set)"
wine_run=(cmake/wine-run.sh "$PWD/build/win32/wineprefix" build/win32/dtshost.exe)
"${wine_run[@]}" --version >/dev/null  # the prefix made and wine started before timing
for mode in table csv; do
  flag=()
  [ "$mode" = csv ] && flag=(--csv)
  time_tool "native i386, $mode, to a file" "$build/dtshost-out.txt" "$build/dtshost" "${flag[@]}"
  time_tool "wine, $mode, to a file" "$build/dtshost-out.txt" "${wine_run[@]}" "${flag[@]}"
  time_tool "wine, $mode, to /dev/null" /dev/null "${wine_run[@]}" "${flag[@]}"
done
rm -f "$build/dtshost-out.txt" "$build/dtshost-time.txt"
