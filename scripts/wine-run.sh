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
if [ $rc -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  # Nothing at all came out: the program never reached its own code (Wine failed to
  # start it under load). Say so, and start it once more.
  echo "wine-run: $1 ended with code $rc before printing anything; starting it again" >&2
  "$WINELOADER" "$@" >"$out" 2>"$err" </dev/null
  rc=$?
fi
cat "$out"
cat "$err" >&2
exit $rc
