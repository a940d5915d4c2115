#!/usr/bin/env bash
# Builds the product (32-bit) and the test build (64-bit), checks the executables,
# and runs every test under 64-bit Wine on a virtual display.
# Extra arguments go to ctest (for example: -R Worker).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"

echo "== 32-bit product build (warnings are errors)"
BUILD_DIR="$build" bash "$root/scripts/configure.sh" i686 -DCLEARCACHE_WERROR=ON -DCLEARCACHE_TESTS=OFF
for exe in "$build"/i686/app/*.exe; do
  [ -e "$exe" ] && bash "$root/scripts/check-pe.sh" --self-test "$exe" i386
done
[ -x "$root/scripts/check-exports.sh" ] && bash "$root/scripts/check-exports.sh" "$build/i686"

echo "== 64-bit test build"
BUILD_DIR="$build" bash "$root/scripts/configure.sh" x86_64 -DCLEARCACHE_WERROR=ON -DCLEARCACHE_TESTS=ON

echo "== tests under Wine"
xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/scripts/run-ctest.sh" "$build/x86_64" "$@"
