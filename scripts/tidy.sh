#!/usr/bin/env bash
# tidy.sh -- clang-tidy over the library's own code with the checks of
# .clang-tidy; any finding fails. The tidy preset runs clang-tidy on every
# source of the library as it compiles (i386 Linux, clang), so the sources
# checked are the ones the build lists. The load-notification handler,
# Windows code only, is checked for the mingw target.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang-tidy counts the warnings that it found in system headers and did not
# show ("N warnings generated."): they are no findings, so they are not printed.
without_counts() {
  grep -Ev '^[0-9]+ warnings? generated\.$' || true
}
cmake --preset tidy >/dev/null
# A clean build of the library, so that every source is checked again.
cmake --build --preset tidy --clean-first 2>&1 | without_counts
clang-tidy --quiet interface/dll_main.cpp -- --target=i686-w64-mingw32 -std=c++20 -Iinclude 2>&1 |
  without_counts
echo "clang-tidy: no findings in interface/ and conversions/"
