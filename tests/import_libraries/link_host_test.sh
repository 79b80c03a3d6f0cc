#!/usr/bin/env bash
# link_host_test.sh IMPLIB LINKER SOURCE BUILT WORK [RUNNER...] -- the example
# host (examples/host.c) linked against dtsconv.dll as a host author
# links it, then run beside the DLL.
#
#   IMPLIB  shipped:      the dtsconv.lib of the build, as the ZIP holds it
#           llvm-dlltool: one made from the shipped dtsconv.def by llvm-dlltool
#           gnu-dlltool:  one made from it by GNU dlltool
#   LINKER  lld-link: the host compiled by clang as MSVC code and linked by
#                     lld-link, whose defaults are those of Microsoft's linker
#                     (/SAFESEH among them)
#           ld:       the host compiled by mingw-w64 gcc, linked by GNU ld
#
# SOURCE and BUILT are the source and build folders, WORK a folder of the
# test's own; RUNNER runs a Windows program (wine).
set -euo pipefail
implib=$1 linker=$2 source=$3 built=$4 work=$5
shift 5
rm -rf "$work"
mkdir -p "$work"
cp "$built/dtsconv.dll" "$source/examples/host.c" "$source/include/dtsconv.h" "$work"
cd "$work"

# Each tool writes the import library from the .def with the decorated names
# (DTSToD@4), told to import the plain names that the DLL exports (-k).
case $implib in
  shipped) cp "$built/dtsconv.lib" dtsconv.lib ;;
  llvm-dlltool) llvm-dlltool -m i386 -k -d "$source/interface/dtsconv.def" -l dtsconv.lib ;;
  gnu-dlltool) i686-w64-mingw32-dlltool -k -d "$source/interface/dtsconv.def" -l dtsconv.lib ;;
  *) echo "unknown import library: $implib" >&2; exit 2 ;;
esac

case $linker in
  lld-link)
    # No MSVC headers or libraries here: mingw-w64's C headers, set for
    # msvcrt.dll and its own printf, and an import library for the three
    # functions of msvcrt.dll that the program calls.
    msvc=(clang --target=i686-pc-windows-msvc -isystem /usr/i686-w64-mingw32/include
          -D__MSVCRT_VERSION__=0x700 -D__USE_MINGW_ANSI_STDIO=0 -Wall -Werror)
    "${msvc[@]}" -c host.c -o host.obj
    "${msvc[@]}" -c "$source/tests/import_libraries/console_entry.c" -o console_entry.obj
    llvm-dlltool -m i386 -d "$source/tests/import_libraries/msvcrt.def" -l msvcrt.lib
    # The objects of GNU dlltool's import library carry no @feat.00 symbol,
    # which /SAFESEH requires of every object.
    safeseh=()
    [ "$implib" = gnu-dlltool ] && safeseh=(/safeseh:no)
    lld-link /nologo /nodefaultlib /subsystem:console "${safeseh[@]}" /out:host.exe \
      host.obj console_entry.obj dtsconv.lib msvcrt.lib
    ;;
  ld) i686-w64-mingw32-gcc -std=c90 -Wall -Werror host.c dtsconv.lib -o host.exe ;;
  *) echo "unknown linker: $linker" >&2; exit 2 ;;
esac

# The program names the exports it calls by the plain names.
imports=$(i686-w64-mingw32-objdump -p host.exe | sed -n '/DLL Name: dtsconv.dll/,/^$/p')
if ! grep -Eq '^\s+[0-9a-f]+\s+[0-9]+\s+DTSToD$' <<<"$imports"; then
  echo "host.exe does not import DTSToD from dtsconv.dll:"$'\n'"$imports" >&2
  exit 1
fi
printed=$("$@" ./host.exe | tr -d '\r')
if [ "$printed" != 2451544 ]; then
  echo "host.exe printed '$printed', not 2451544" >&2
  exit 1
fi
echo "$implib import library, $linker: host.exe imports DTSToD and printed 2451544"
