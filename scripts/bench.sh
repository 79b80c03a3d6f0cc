#!/usr/bin/env bash
# bench.sh [BUILD_DIR] -- ns per call and instructions per call of the three
# entry points beside their straightforward references, then the time and
# memory of dtshost on a million lines, and its instructions per line.
# Installs what is missing, builds the
# bench preset (optimised 32-bit, no sanitizers), runs the Google Benchmark
# program, counts instructions under callgrind, and times dtshost natively
# and, from the win32 preset, under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
bash scripts/install-deps.sh
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target dts_bench dts_call_loop dtshost dts_print_texts >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target dtsconv dtshost >/dev/null
echo "== ns per call (Google Benchmark, median of 5)"
"$build/dts_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo
echo "== instructions per call (callgrind)"
bash scripts/count-instructions.sh "$build"
echo
echo "== dtshost: instructions per line (callgrind)"
bash scripts/count-tool-instructions.sh "$build"

# The benchmark's texts, a million lines of them, as a column to check.
lines=$build/dtshost-lines.txt
"$build/dts_print_texts" 1000000 >"$lines"
# time_tool LABEL OUTPUT COMMAND...: of three runs writing to OUTPUT, the
# median elapsed time, the median processor time (user and system), and the
# largest resident set.
time_tool() {
  local label=$1 output=$2
  shift 2
  local elapsed=() processor=() kilobytes=0
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %U %S %M' -o "$build/dtshost-time.txt" "$@" <"$lines" >"$output"
    read -r wall user system resident <"$build/dtshost-time.txt"
    elapsed+=("$wall")
    processor+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')")
    [ "$resident" -gt "$kilobytes" ] && kilobytes=$resident
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
  printf '%-30s %6s s %6s s %8s KB\n' "$label" "$(median "${elapsed[@]}")" \
    "$(median "${processor[@]}")" "$kilobytes"
}
echo
echo "== dtshost on 1,000,000 lines (of 3 runs: median elapsed, median processor time, largest resident set)"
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
