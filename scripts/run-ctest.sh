#!/usr/bin/env bash
# Runs CTest in a build folder with one wineserver kept alive for the whole run
# (a test program then starts in about 0.1 s). Called under xvfb-run by test.sh.
set -euo pipefail
build=$(cd "$1" && pwd); shift
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
export WINEPREFIX="$build/wineprefix"
wine_ensure_prefix
# A server left over from an interrupted run would refuse to start a new one.
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
"$WINESERVER" -p
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
