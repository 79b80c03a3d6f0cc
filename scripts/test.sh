#!/usr/bin/env bash
# test.sh -- build every configuration and run every test. Installs what is
# missing first; a second run rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# threads64: the conversions alone as x86-64 code, raced under ThreadSanitizer.
for preset in win32 linux32 threads64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# The ZIP for Windows hosts; ctest's package_contents has checked what it holds.
echo "== package"
cpack --preset win32

echo "== fuzz (12 s a target)"
bash scripts/fuzz.sh 12
echo "== clang-tidy"
bash scripts/tidy.sh
