#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...] -- run a Windows program under wine, quietly.
# The prefix is made once, under a lock: several wine processes starting a new
# prefix at the same moment fail now and then.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      wineboot --init >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
