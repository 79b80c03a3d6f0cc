#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...] -- run a Windows program under wine, quietly,
# in the wine prefix PREFIX, relative or absolute. wine makes the prefix when
# it first runs in it; ctest makes it once, in the wine_prefix fixture, before
# the tests that run at the same time, since wine processes that make one
# prefix at once fail now and then.
set -e
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
