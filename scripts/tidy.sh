#!/usr/bin/env bash
# tidy.sh -- clang-tidy over the library's own code, the hosting library and
# dtshost, with the checks of .clang-tidy (dtshost/.clang-tidy leaves out one
# more); any finding fails. The tidy preset runs clang-tidy on every source
# of the library and of dtshost, the hosting library's included, as it
# compiles them (i386 Linux, clang), so the sources checked are the ones the
# build lists. Their Windows code is checked again for the mingw target with
# the compile commands of the win32-clang preset: the load-notification
# handler, and each source of host/ and dtshost/ that holds a Windows branch
# (the headers' branches with the sources that include them). The sources
# without one would be checked a second time as the same code.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang-tidy counts the warnings that it found in system headers and did not
# show ("N warnings generated."): they are no findings, so they are not printed.
without_counts() {
  grep -Ev '^[0-9]+ warnings? generated\.$' || true
}
cmake --preset tidy >/dev/null
# A clean build, so that every source is checked again.
cmake --build --preset tidy --clean-first 2>&1 | without_counts
cmake --preset win32-clang >/dev/null
mapfile -t listed < <(sed -En 's|^  "file": "(.*/(interface/dll_main\|host/[^/]+\|dtshost/[^/]+)\.cpp)",?$|\1|p' \
  build/win32-clang/compile_commands.json)
windows=()
for source in "${listed[@]}"; do
  if [[ $source == */interface/dll_main.cpp ]] || grep -q '_WIN32' "$source"; then windows+=("$source"); fi
done
if [ "${#windows[@]}" -lt 2 ]; then
  echo "tidy.sh: no Windows sources in build/win32-clang/compile_commands.json" >&2
  exit 1
fi
printf '%s\n' "${windows[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p build/win32-clang 2>&1 |
  without_counts
echo "clang-tidy: no findings in interface/, conversions/, host/ and dtshost/ (i386 Linux and Windows)"
