#!/usr/bin/env bash
# bench-tool-time.sh [BUILD_DIR] [LINES] [ROUNDS] -- the wall time of dtshost
# writing CSV to a file, beside a minimal host writing the same bytes.
#
# Builds dtshost, bench/minimal_host.cpp and the line generator in the
# bench preset, writes LINES mixed lines (1000000 unless given), checks
# that both write the same bytes, then runs each ROUNDS times (5 unless
# given), one after the other in each round, so that both meet the same
# load. The figure of each is its fastest round: the load of a shared
# machine only ever adds time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
lines=${2:-1000000}
rounds=${3:-5}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target dtshost dts_minimal_host dts_print_texts dtsconv >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/dts_print_texts" "$lines" mixed >"$out/lines"
"$build/dtshost" --csv <"$out/lines" >"$out/tool.csv"
"$build/dts_minimal_host" <"$out/lines" >"$out/minimal.csv"
cmp -s "$out/tool.csv" "$out/minimal.csv" || { echo "the two write different bytes" >&2; exit 1; }

# seconds COMMAND...: the wall time of one run, its output to a file.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" <"$out/lines" >"$out/run.csv"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

tool=()
minimal=()
for _ in $(seq "$rounds"); do
  tool+=("$(seconds "$build/dtshost" --csv)")
  minimal+=("$(seconds "$build/dts_minimal_host")")
done
best() { printf '%s\n' "$@" | sort -n | head -n 1; }
tool_ms=$(best "${tool[@]}")
minimal_ms=$(best "${minimal[@]}")
printf 'dtshost --csv  %6d ms\nminimal host   %6d ms\nratio          %6s\n' "$tool_ms" "$minimal_ms" \
  "$(awk -v t="$tool_ms" -v m="$minimal_ms" 'BEGIN { printf "%.2f", t / m }')"
echo "($lines mixed lines to a file, the fastest of $rounds rounds of each, side by side)"
