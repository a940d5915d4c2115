#!/usr/bin/env bash
# Runs CTest in a build folder with one wineserver kept alive for the whole run
# (a test program then starts in about 0.1 s). Called under xvfb-run by test.sh.
# The tests and their wineserver run confined to the build folder (see wine_confine).
set -euo pipefail
build=$(cd "$1" && pwd -P); shift
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$scripts/wine-env.sh"
wine_confine "$build" bash "$scripts/run-ctest.sh" "$build" "$@"
export WINEPREFIX="$build/wineprefix"
wine_ensure_prefix --check-all

start_server() {
  # A server left over from an interrupted run would refuse to start a new one.
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  "$WINESERVER" -p
}

# Whether process $1 belongs to this prefix.
of_prefix() {
  tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"
}

# The process id of this prefix's server (it runs in the background after -p).
server_pid() {
  local p
  for p in $(pgrep -f "$WINESERVER" || true); do
    if of_prefix "$p"; then
      echo "$p"
      return
    fi
  done
}

# Ends every Wine program of this prefix. Programs attached to a server that crashed are
# not reached by "wineserver -k" and would wait on it for ever.
end_programs() {
  local p
  for p in /proc/[0-9]*; do
    p=${p#/proc/}
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$WINELOADER" ] && of_prefix "$p" || continue
    kill -KILL "$p" 2>/dev/null || true
  done
}

# When the server crashes, the tests attached to it hang until their time-outs (up to
# 15 minutes): end their programs at once, so that they fail now and run again below.
watch_server() {
  while [ -d "/proc/$server" ]; do sleep 1; done
  echo "run-ctest: the wineserver is gone; the programs attached to it are ended"
  end_programs
}

start_server
server=$(server_pid)
log=$(mktemp)
watcher=
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; "$WINESERVER" -k >/dev/null 2>&1 || true; end_programs; rm -f "$log"' EXIT
cd "$build"

[ -n "$server" ] && { watch_server & watcher=$!; }
set +e
ctest --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
[ -n "$watcher" ] && { kill "$watcher" 2>/dev/null || true; }
watcher=
# Wine's server itself has been seen to crash under a full parallel run; every test
# attached to it then hangs until its time-out. That is Wine's fault, not the tests':
# the failed tests run once more, one at a time, with a new server.
crashed=0
grep -q "wineserver crashed" "$log" && crashed=1
[ -n "$server" ] && [ ! -d "/proc/$server" ] && crashed=1
if [ "$rc" -ne 0 ] && [ $crashed = 1 ]; then
  echo "run-ctest: the wineserver crashed during the run; the failed tests run again with a new server"
  start_server
  ctest --output-on-failure --rerun-failed "$@"
  rc=$?
fi
exit "$rc"
