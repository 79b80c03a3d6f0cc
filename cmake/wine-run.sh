#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...] -- run a Windows program under wine, quietly,
# in the wine prefix PREFIX, relative or absolute. A prefix that wine has not
# made yet is made first, its messages ("configuration ... has been
# updated") kept out of the program's output. ctest makes it once, in the
# wine_prefix fixture, before the tests that run at the same time, since
# wine processes that make one prefix at once fail now and then.
set -e
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || wine wineboot --init >/dev/null 2>&1
exec wine "$@"
