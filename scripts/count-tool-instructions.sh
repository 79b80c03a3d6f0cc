#!/usr/bin/env bash
# count-tool-instructions.sh [BUILD_DIR] [LINES] -- instructions per line of
# dtshost evaluating a column of DateTimeStrings, as a table and as CSV,
# counted by callgrind.
#
# Builds dtshost and the line generator in the bench preset (optimised
# 32-bit, no sanitizers), writes LINES lines (200000 unless given) of the
# benchmark's texts, once all well-formed and once mixed with invalid ones
# (bench/print_texts.cpp says how), and runs the whole tool on each under
# valgrind --tool=callgrind, its output to a file. The figure is every
# instruction of the run, in every process of it (the tool and the worker
# that loads the library: --trace-children=yes), start-up and the three
# calls of each line included, divided by the lines. The count repeats exactly on the same
# binary and input, however busy the machine is.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
lines=${2:-200000}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target dtshost dts_print_texts dtsconv >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# per_line INPUT [OPTION]: dtshost's instructions per line of INPUT.
per_line() {
  local input=$1
  shift
  rm -f "$out"/cg.* "$out"/log.*
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$out/cg.%p" \
    --log-file="$out/log.%p" "$build/dtshost" "$@" <"$input" >"$out/rows"
  local collected
  collected=$(cat "$out"/log.* | sed -n 's/.*Collected : \([0-9]*\).*/\1/p' |
    awk '{ total += $1 } END { if (NR > 0) print total }')
  [ -n "$collected" ] || { cat "$out"/log.* >&2; exit 1; }
  awk -v total="$collected" -v lines="$lines" 'BEGIN { printf "%.0f", total / lines }'
}

"$build/dts_print_texts" "$lines" >"$out/well-formed"
"$build/dts_print_texts" "$lines" mixed >"$out/mixed"
printf '%-12s %8s %8s\n' lines table CSV
for kind in well-formed mixed; do
  printf '%-12s %8s %8s\n' "$kind" "$(per_line "$out/$kind")" "$(per_line "$out/$kind" --csv)"
done
echo "(instructions per line of dtshost, $lines lines, the whole run; valgrind --tool=callgrind)"
