#!/usr/bin/env bash
# Builds the utility and runs it under Wine. With a display ($DISPLAY) the window opens
# there for you to use. Without one it runs on a virtual display, clicks "Clear", waits
# until the demo cache is cleared and saves a screenshot of the window.
# This machine runs no 32-bit code: the 32-bit product is built, the 64-bit build runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

# Inner half of the run without a display, called under xvfb-run below.
if [ "${1:-}" = "--virtual-display" ]; then
  exe=$2 cache=$3 shot=$4
  source "$root/scripts/wine-env.sh"
  "$WINELOADER" "$exe" run >/dev/null 2>&1 </dev/null &
  pid=$!
  win=
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --classname clearcache.exe 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.2
  done
  if [ -z "$win" ]; then
    echo "run: the window did not appear" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 0.5  # created visible, the window is centred a moment later
  eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y, WIDTH, HEIGHT
  # "Clear" sits at 380..460 x 120..150 in the window.
  xdotool mousemove --sync $((X + 420)) $((Y + 135))
  sleep 0.3
  xdotool click 1
  for _ in $(seq 150); do
    [ -z "$(find "$cache" -type f -print -quit)" ] && break
    sleep 0.2
  done
  sleep 1  # the finish message and the repaint after the last deletion
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
  # The close button sits at 440..470 x 10..36.
  xdotool mousemove --sync $((X + 455)) $((Y + 23))
  sleep 0.3
  xdotool click 1
  rc=0
  wait "$pid" || rc=$?
  echo "run: the utility ended with exit code $rc"
  exit 0
fi

bash "$root/scripts/setup.sh"
BUILD_DIR="$build" bash "$root/scripts/configure.sh" i686 -DCLEARCACHE_TESTS=OFF
BUILD_DIR="$build" bash "$root/scripts/configure.sh" x86_64 -DCLEARCACHE_TESTS=OFF
echo "run: product $build/i686/app/ClearCache.exe; running $build/x86_64/app/ClearCache.exe"

exe="$build/x86_64/app/ClearCache.exe"
cache="$(dirname "$exe")/Cache"
# A demo cache when there is none (or the last run cleared it), so "Clear" has work to do.
if [ ! -d "$cache" ] || [ -z "$(find "$cache" -type f -print -quit)" ]; then
  mkdir -p "$cache/textures" "$cache/logs"
  for i in $(seq 1 12); do head -c 4096 /dev/urandom >"$cache/textures/tex$i.bin"; done
  for i in $(seq 1 5); do echo "demo log $i" >"$cache/logs/session$i.log"; done
  echo "demo cache data" >"$cache/index.dat"
  echo "run: demo cache folder $cache"
fi

source "$root/scripts/wine-env.sh"
export WINEPREFIX="$build/x86_64/wineprefix"
wine_ensure_prefix --check-all
# The prefix reaches the build folder only: start in it.
cd "$(dirname "$exe")"

if [ -n "${DISPLAY:-}" ]; then
  echo "run: starting the utility on $DISPLAY"
  "$WINELOADER" "$exe" run
  exit 0
fi

shot="$build/screenshot.png"
echo "run: no display, running on a virtual one"
xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/scripts/run.sh" --virtual-display "$exe" "$cache" "$shot"
echo "run: screenshot $shot"
