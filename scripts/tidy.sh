#!/usr/bin/env bash
# tidy.sh -- clang-tidy over the library's own code with the checks of
# .clang-tidy; any finding fails. The tidy preset runs clang-tidy on every
# source of the library as it compiles (i386 Linux, clang), so the sources
# checked are the ones the build lists. The load-notification handler,
# Windows code only, is checked for the mingw target.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tidy >/dev/null
# A clean build of the library, so that every source is checked again.
cmake --build --preset tidy --clean-first
clang-tidy --quiet interface/dll_main.cpp -- --target=i686-w64-mingw32 -std=c++20 -Iinclude -I.
echo "clang-tidy: no findings in interface/ and conversions/"
