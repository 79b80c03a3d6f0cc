#!/usr/bin/env bash
# coverage.sh [--fuzz | --quick] -- line and branch coverage of interface/
# and conversions/ by the unit tests, as i386 Linux code with clang's
# source-based coverage. With --fuzz, each fuzz target then replays its seed
# corpus and whatever build/fuzz/corpus/ has learnt, and the figures count
# those runs too. With --quick, only the tests of the entry points run (the
# test command's check that the steps work). There is no threshold: the
# script prints, it does not judge.
#
# The tests of dtshost's --check on faulty libraries do not run: each holds
# the files that the tool writes to 128 KiB (ulimit -f), and so would cut
# the tool's profile, which is larger; they cover dtshost, not the library.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz=OFF quick=0
[ "${1:-}" = "--fuzz" ] && fuzz=ON
[ "${1:-}" = "--quick" ] && quick=1
dir=build/coverage
cmake --preset coverage -DDTS_FUZZ=$fuzz >/dev/null
tests=(-E '^check_faults\.')
if [ "$quick" -eq 1 ]; then
  cmake --build --preset coverage --target dtsconv time_functions_test date_function_test
  tests=(-R '^(DTSToD|DTSToS|DTSToTS|ShortText)\.')
else
  cmake --build --preset coverage
fi

rm -rf "$dir/profiles"
mkdir -p "$dir/profiles"
export LLVM_PROFILE_FILE=$PWD/$dir/profiles/%p-%m.profraw
ctest --preset coverage "${tests[@]}" >"$dir/ctest.log" 2>&1 || { tail -n 40 "$dir/ctest.log"; exit 1; }

objects=("$dir/libdtsconv.so")
for test in "$dir"/*_test; do [ -x "$test" ] && objects+=(-object "$test"); done
if [ "$fuzz" = ON ]; then
  mkdir -p "$dir/fuzz-logs"
  # The targets and their seed corpora, as the build lists them.
  while read -r name seed _; do
    corpora=("$seed")
    [ -d "build/fuzz/corpus/$name" ] && corpora+=("build/fuzz/corpus/$name")
    "$dir/$name" -runs=0 "${corpora[@]}" >"$dir/fuzz-logs/$name.log" 2>&1
    objects+=(-object "$dir/$name")
  done <"$dir/fuzz_targets.txt"
fi
unset LLVM_PROFILE_FILE

llvm-profdata merge -sparse "$dir"/profiles/*.profraw -o "$dir/coverage.profdata"
llvm-cov report "${objects[@]}" -instr-profile="$dir/coverage.profdata" \
  -show-region-summary=false -show-instantiation-summary=false \
  "$PWD/interface" "$PWD/conversions"
