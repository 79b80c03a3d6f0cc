#!/usr/bin/env bash
# install-deps.sh -- install the cross toolchain, wine and 32-bit libraries.
# Safe to run again: it does nothing when everything is already present.
set -euo pipefail

packages=(
  cmake ninja-build clang clang-format valgrind zip unzip
  clang-tidy  # clang-tidy and run-clang-tidy, of one version
  time  # /usr/bin/time: the resident set of dtshost in its test and the benchmark
  libclang-rt-14-dev llvm  # sanitizer, libFuzzer and coverage run times; llvm-cov, and the import-library test's llvm-dlltool
  lld  # lld-link: a host linked with the defaults of Microsoft's linker
  clang-16 lld-16 llvm-16  # the win32 preset: CodeView, the PDBs, llvm-objcopy, llvm-dlltool (dtsconv.lib), llvm-pdbutil, llvm-symbolizer
  g++-mingw-w64-i686 wine wine32:i386
  g++-multilib libgtest-dev:i386 libbenchmark-dev:i386
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo dpkg --add-architecture i386
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
