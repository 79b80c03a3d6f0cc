#!/usr/bin/env bash
# test.sh -- build every configuration and run every test. Installs what is
# missing first; a second run rebuilds only what changed. Ends with one line
# that says what passed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=()

# After a build, configuring again must leave ninja nothing to do: a file
# that every configure writes anew would relink the library each time.
configure_again_builds_nothing() {
  cmake --preset "$1" >/dev/null
  local plan
  plan=$(ninja -C "build/$1" -n)
  if [[ $plan != *"ninja: no work to do."* ]]; then
    echo "$1: a second configure leaves work to do:"
    echo "$plan"
    return 1
  fi
  echo "$1: a second configure leaves nothing to build"
}

# win32-clang: the same DLL and tests from clang. threads64: the conversions
# alone as x86-64 code, raced under ThreadSanitizer.
presets=(win32 win32-clang linux32 threads64)
for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" | tee "$log"
  # "100% tests passed, 0 tests failed out of 45"
  tests=$(grep -Eo 'out of [0-9]+$' "$log" | grep -Eo '[0-9]+')
  passed+=("$preset ($tests test$([ "$tests" -eq 1 ] || echo s))")
done

# The ZIPs for Windows hosts; ctest's package_contents has checked what they hold.
echo "== package"
cpack --preset win32
passed+=("the package")

echo "== fuzz (12 s a target)"
bash scripts/fuzz.sh 12 | tee "$log"
passed+=("fuzz ($(grep -cE '^fuzz_[a-z0-9_]+: ' "$log") targets, 12 s each)")
cmake --build --preset fuzz

echo "== a second configure"
for preset in "${presets[@]}" fuzz; do configure_again_builds_nothing "$preset"; done
passed+=("a second configure builds nothing")
echo "== clang-tidy"
bash scripts/tidy.sh
passed+=("clang-tidy")

summary=$(printf '%s, ' "${passed[@]}")
echo "test.sh: all passed: ${summary%, }"
