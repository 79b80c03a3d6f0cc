#!/usr/bin/env bash
# tidy.sh -- clang-tidy over the library's own code with the checks of
# .clang-tidy; any finding fails. The compile commands are those of the fuzz
# preset (clang, -m32); the load-notification handler, Windows code only, is
# checked for the mingw target.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
sources=()
for f in interface/*.cpp conversions/*.cpp; do
  [ "$f" = interface/dll_main.cpp ] || sources+=("$f")
done
clang-tidy -p build/fuzz --quiet "${sources[@]}"
clang-tidy --quiet interface/dll_main.cpp -- --target=i686-w64-mingw32 -std=c++20 -I.
echo "clang-tidy: no findings in interface/ and conversions/"
