#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in $WINEPREFIX (CTest's emulator).
# Wine's own helper processes (services, explorer) outlive the program and inherit its
# file descriptors, so the program writes to files that are copied out once it ends:
# a caller reading a pipe would otherwise wait for those helpers forever.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
wine_ensure_prefix
out=$(mktemp) err=$(mktemp)
pid=
# Stopped from outside (a test time-out): show what the program printed so far.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; cat "$out"; cat "$err" >&2; rm -f "$out" "$err"; exit 143' TERM INT
trap 'rm -f "$out" "$err"' EXIT

run() {
  "$WINELOADER" "$@" >"$out" 2>"$err" </dev/null &
  pid=$!
  wait "$pid"
  rc=$?
  pid=
}

run "$@"
if [ $rc -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  # Nothing at all came out: the program never reached its own code (Wine failed to
  # start it under load). Say so, and start it once more.
  echo "wine-run: $1 ended with code $rc before printing anything; starting it again" >&2
  run "$@"
fi
cat "$out"
cat "$err" >&2
exit $rc
