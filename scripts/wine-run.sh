#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in $WINEPREFIX (CTest's emulator).
# Wine's own helper processes (services, explorer) outlive the program and inherit its
# file descriptors, so the program writes to files that are copied out once it ends:
# a caller reading a pipe would otherwise wait for those helpers forever.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
wine_ensure_prefix
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$WINELOADER" "$@" >"$out" 2>"$err" </dev/null
rc=$?
cat "$out"
cat "$err" >&2
exit $rc
