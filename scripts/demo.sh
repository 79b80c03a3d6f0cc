#!/usr/bin/env bash
# demo.sh [DateTimeString ...] -- build dtsconv.dll and evaluate its functions
# in the host stand-in under wine. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target dtsconv dtshost
cd build/win32
exec ../../cmake/wine-run.sh "$PWD/wineprefix" ./dtshost.exe "$@"
