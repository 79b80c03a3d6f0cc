#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...] -- run a Windows program under wine, quietly,
# in the wine prefix PREFIX, relative or absolute. A prefix that wine has not
# made yet is made first, its messages ("configuration ... has been
# updated") kept out of the program's output. ctest makes it once, in the
# wine_prefix fixture, before the tests that run at the same time, since
# wine processes that make one prefix at once fail now and then.
#
# wine's own processes (its server, winedevice.exe and the rest) start with
# the first program in a prefix, stay a few seconds after the last, and keep
# open the output that they were started with: whoever reads a program's
# output to its end (ctest, a command substitution) would wait those seconds
# for each program that runs alone. So when no server runs for the prefix, a
# program with nothing of ours open starts them first.
set -e
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
server_runs() {
  for comm in $(grep -lx 'wineserver[0-9]*' /proc/[0-9]*/comm 2>/dev/null); do
    grep -qxzF "WINEPREFIX=$WINEPREFIX" "${comm%/comm}/environ" 2>/dev/null && return 0
  done
  return 1
}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init </dev/null >/dev/null 2>&1
elif ! server_runs; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
