#!/usr/bin/env bash
# fuzz.sh [-p] [SECONDS] -- build the fuzz targets and run each for SECONDS
# (default 12): as many at a time as there are processors, so that each has
# one to itself for all of its SECONDS; or all at once with -p.
#
# The targets, with their seed corpora and dictionaries, are those that the
# build lists in build/fuzz/fuzz_targets.txt. Each starts from its seed
# corpus in fuzz/corpus/ and keeps what it learns in build/fuzz/corpus/,
# which later runs start from too; the seeds in the repository never change.
# A finding stops its target, leaves the input as
# build/fuzz/findings/TARGET-crash-*, and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

# A libFuzzer target runs on one thread.
at_once=$(nproc)
if [ "${1:-}" = "-p" ]; then at_once=0; shift; fi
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
count=${#targets[@]}
[ "$at_once" -gt 0 ] && [ "$at_once" -lt "$count" ] || at_once=$count
# The targets in groups of at_once, each group started together; the
# reports in the order of the list.
for ((first = 0; first < count; first += at_once)); do
  pids=()
  for ((i = first; i < first + at_once && i < count; i++)); do run "$i" & pids+=($!); done
  for ((i = first; i < first + at_once && i < count; i++)); do
    status=0; wait "${pids[$((i - first))]}" || status=$?
    report "${targets[$i]}" "$status" || failed=1
  done
done
exit "$failed"
