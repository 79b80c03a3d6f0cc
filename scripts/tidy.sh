#!/usr/bin/env bash
# tidy.sh -- clang-tidy over the library's own code, the hosting library and
# dtshost, with the checks of .clang-tidy (dtshost/.clang-tidy leaves out one
# more); any finding fails. The sources are those on which a build of the
# tidy preset runs clang-tidy (i386 Linux, clang): the sources of the library
# and of dtshost, the hosting library's included, as ninja's plan for them
# lists them. clang-tidy runs on each with the tree's compile commands, so
# nothing is compiled only to be thrown away. Their Windows code is checked
# again for the mingw target with the compile commands of the win32
# preset (clang's): the load-notification handler, and each source of host/ and
# dtshost/ that holds a Windows branch (the headers' branches with the
# sources that include them). The sources without one would be checked a
# second time as the same code. Those commands come from a tree of their
# own, build/tidy-win32, only configured, so that this script may run while
# build/win32 is built or tested.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang-tidy counts the warnings that it found in system headers and did not
# show ("N warnings generated."): they are no findings, so they are not printed.
without_counts() {
  grep -Ev '^[0-9]+ warnings? generated\.$' || true
}
cmake --preset tidy >/dev/null
# The compile steps that run clang-tidy name their source as --source=FILE.
mapfile -t linux < <(ninja -C build/tidy -t commands dtsconv dtshost |
  sed -En 's/^.* --source=([^ ]+) .*$/\1/p')
if [ "${#linux[@]}" -lt 10 ]; then
  echo "tidy.sh: the tidy preset's build runs clang-tidy on no sources" >&2
  exit 1
fi
cmake --preset win32 -B build/tidy-win32 -DDTS_TESTS=OFF -DDTS_HEADER_CHECKS=OFF >/dev/null
# That preset compiles with clang 16; clang-tidy, of clang 14, does not know
# the option that leaves the command line out of the CodeView, which does
# not change what is checked.
windows_commands=$(mktemp -d)
trap 'rm -rf "$windows_commands"' EXIT
sed 's/ -gno-codeview-command-line//g' build/tidy-win32/compile_commands.json \
  >"$windows_commands/compile_commands.json"
mapfile -t listed < <(sed -En 's|^  "file": "(.*/(interface/dll_main\|host/[^/]+\|dtshost/[^/]+)\.cpp)",?$|\1|p' \
  "$windows_commands/compile_commands.json")
windows=()
for source in "${listed[@]}"; do
  if [[ $source == */interface/dll_main.cpp ]] || grep -q '_WIN32' "$source"; then windows+=("$source"); fi
done
if [ "${#windows[@]}" -lt 2 ]; then
  echo "tidy.sh: no Windows sources in build/tidy-win32/compile_commands.json" >&2
  exit 1
fi
# Both passes at once, as many sources at a time as there are processors.
{
  printf 'build/tidy %s\n' "${linux[@]}"
  for source in "${windows[@]}"; do printf '%s %s\n' "$windows_commands" "$source"; done
} | xargs -P "$(nproc)" -n 2 sh -c 'clang-tidy --quiet -p "$0" "$1"' 2>&1 | without_counts
echo "clang-tidy: no findings in interface/, conversions/, host/ and dtshost/ (i386 Linux and Windows)"
