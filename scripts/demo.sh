#!/usr/bin/env bash
# demo.sh [DateTimeString ...] -- build dtsconv.dll and evaluate its functions
# in the dtshost tool under wine. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target dtsconv dtshost
cd build/win32
# With no DateTimeString the tool would read them from standard input.
[ $# -gt 0 ] || set -- "2000/01/01 12:34:56.78"
exec ../../cmake/wine-run.sh "$PWD/wineprefix" ./dtshost.exe "$@"
