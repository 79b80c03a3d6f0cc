#!/usr/bin/env bash
# test.sh -- build every configuration and run every test. Installs what is
# missing first; a second run rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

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
  ctest --preset "$preset"
done

# The ZIPs for Windows hosts; ctest's package_contents has checked what they hold.
echo "== package"
cpack --preset win32

echo "== fuzz (12 s a target)"
bash scripts/fuzz.sh 12
cmake --build --preset fuzz

echo "== a second configure"
for preset in "${presets[@]}" fuzz; do configure_again_builds_nothing "$preset"; done
echo "== clang-tidy"
bash scripts/tidy.sh
