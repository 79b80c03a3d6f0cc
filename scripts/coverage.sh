#!/usr/bin/env bash
# coverage.sh [--fuzz] -- line and branch coverage of interface/ and
# conversions/ by the unit tests, as i386 Linux code with clang's
# source-based coverage. With --fuzz, each fuzz target then replays its seed
# corpus and whatever build/fuzz/corpus/ has learnt, and the figures count
# those runs too. There is no threshold: the script prints, it does not judge.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz=OFF
[ "${1:-}" = "--fuzz" ] && fuzz=ON
dir=build/coverage
cmake --preset coverage -DDTS_FUZZ=$fuzz >/dev/null
cmake --build --preset coverage

rm -rf "$dir/profiles"
mkdir -p "$dir/profiles"
export LLVM_PROFILE_FILE=$PWD/$dir/profiles/%p-%m.profraw
ctest --preset coverage >"$dir/ctest.log" 2>&1 || { tail -n 40 "$dir/ctest.log"; exit 1; }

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
