#!/usr/bin/env bash
# test.sh -- the whole test run: every workflow preset of CMakePresets.json
# (configure, build, ctest; the win32 tests make and check the ZIPs), the
# fuzzers, clang-format and clang-tidy. Installs what is missing first. Ends
# with one line that says what passed.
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

mapfile -t workflows < <(cmake --workflow --list-presets | sed -n 's/^  "\(.*\)".*/\1/p')
for workflow in "${workflows[@]}"; do
  echo "== $workflow"
  cmake --workflow --preset "$workflow" | tee "$log"
  # "100% tests passed, 0 tests failed out of 45"
  tests=$(grep -Eo 'out of [0-9]+$' "$log" | grep -Eo '[0-9]+')
  passed+=("$workflow ($tests test$([ "$tests" -eq 1 ] || echo s))")
done

echo "== fuzz (12 s a target)"
bash scripts/fuzz.sh 12 | tee "$log"
passed+=("fuzz ($(grep -cE '^fuzz_[a-z0-9_]+: ' "$log") targets, 12 s each)")
cmake --build --preset fuzz

echo "== a second configure"
# Each workflow's configure preset has the workflow's name.
for preset in "${workflows[@]}" fuzz; do configure_again_builds_nothing "$preset"; done
passed+=("a second configure builds nothing")
echo "== clang-format"
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
passed+=("clang-format")
echo "== clang-tidy"
bash scripts/tidy.sh
passed+=("clang-tidy")

summary=$(printf '%s, ' "${passed[@]}")
echo "test.sh: all passed: ${summary%, }"
