#!/usr/bin/env bash
# fuzz.sh [-p] [SECONDS] -- build the fuzz targets and run each for SECONDS
# (default 12), one after another, or all at once with -p.
#
# The targets, with their seed corpora and dictionaries, are those that the
# build lists in build/fuzz/fuzz_targets.txt. Each starts from its seed
# corpus in fuzz/corpus/ and keeps what it learns in build/fuzz/corpus/,
# which later runs start from too; the seeds in the repository never change.
# A finding stops its target, leaves the input as
# build/fuzz/findings/TARGET-crash-*, and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

parallel=0
if [ "${1:-}" = "-p" ]; then parallel=1; shift; fi
seconds=${1:-12}
build=build/fuzz

cmake --preset fuzz >/dev/null
targets=() seeds=() dictionaries=()
while read -r target seed dictionary; do
  targets+=("$target") seeds+=("$seed") dictionaries+=("$dictionary")
done <"$build/fuzz_targets.txt"
cmake --build --preset fuzz --target "${targets[@]}"
mkdir -p "$build/logs" "$build/findings"

run() {
  local i=$1 target=${targets[$1]}
  local options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/findings/$target-")
  [ "${dictionaries[$i]}" = - ] || options+=(-dict="${dictionaries[$i]}")
  mkdir -p "$build/corpus/$target"
  "$build/$target" "${options[@]}" "$build/corpus/$target" "${seeds[$i]}" >"$build/logs/$target.log" 2>&1
}

report() {
  local target=$1 status=$2 log=$build/logs/$1.log
  if [ "$status" -ne 0 ]; then
    echo "$target: FAILED (exit $status), log $log"
    tail -n 40 "$log"
    return 1
  fi
  # The last status line carries the coverage (cov: edges, ft: features).
  echo "$target: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  echo "  $(grep -E '^stat::number_of_executed_units' "$log")"
}

failed=0
if [ "$parallel" -eq 1 ]; then
  pids=()
  for i in "${!targets[@]}"; do run "$i" & pids+=($!); done
  for i in "${!targets[@]}"; do
    status=0; wait "${pids[$i]}" || status=$?
    report "${targets[$i]}" "$status" || failed=1
  done
else
  for i in "${!targets[@]}"; do
    status=0; run "$i" || status=$?
    report "${targets[$i]}" "$status" || failed=1
  done
fi
exit "$failed"
