#!/usr/bin/env bash
# bench.sh [BUILD_DIR] -- ns per call and instructions per call of the three
# entry points beside their straightforward references. Installs what is
# missing, builds the bench preset (optimised 32-bit, no sanitizers), runs
# the Google Benchmark program, then counts instructions under callgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
bash scripts/install-deps.sh
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target dts_bench dts_call_loop >/dev/null
echo "== ns per call (Google Benchmark, median of 5)"
"$build/dts_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo
echo "== instructions per call (callgrind)"
bash scripts/count-instructions.sh "$build"
