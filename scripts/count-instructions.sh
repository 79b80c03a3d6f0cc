#!/usr/bin/env bash
# count-instructions.sh [BUILD_DIR] [COUNT] -- instructions per call of each
# entry point and of its reference, counted by callgrind.
#
# Runs dts_call_loop under valgrind --tool=callgrind once per function,
# collecting only while that function runs (--toggle-collect), and divides
# the collected instructions by the number of calls. The count repeats
# exactly on the same binary and input, however busy the machine is.
set -euo pipefail
build=${1:-build/bench}
count=${2:-100000}
loop="$build/dts_call_loop"
[ -x "$loop" ] || { echo "no $loop: build the bench preset first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# per_call FUNCTION SYMBOL [TEXT]: instructions per call, to one decimal.
per_call() {
  local function=$1 symbol=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" --toggle-collect="$symbol" \
    "$loop" "$function" "$count" "$@" 2>"$out/log"
  local collected
  collected=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log")
  [ -n "$collected" ] || { cat "$out/log" >&2; exit 1; }
  awk -v total="$collected" -v calls="$count" 'BEGIN { printf "%.1f", total / calls }'
}

eleven="2000/01/01 12:34:56.78"
printf '%-8s %22s %22s %24s\n' entry "ours, varied texts" "reference, varied" "ours, one 11-char time"
for name in DTSToD DTSToS DTSToTS; do
  ours=$(per_call "$name" "$name")
  reference=$(per_call "reference/$name" "reference::$name*")
  single=$(per_call "$name" "$name" "$eleven")
  printf '%-8s %22s %22s %24s\n' "$name" "$ours" "$reference" "$single"
done
echo "(instructions per call, $count calls each; valgrind --tool=callgrind)"
