#!/usr/bin/env bash
# Builds the 64-bit build and runs the benchmarks (bench/*_bench programs) under Wine,
# confined to the build folder like the tests (their benchmarks delete trees).
#   scripts/bench.sh                 every benchmark with its default settings
#   scripts/bench.sh <name> [args]   one benchmark (for example clear_cache_bench 100000)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Inner half, run on a virtual display by the outer half below.
if [ "${1:-}" = "--run" ]; then
  build=$2; shift 2
  source "$root/scripts/wine-env.sh"
  wine_confine "$build/x86_64" bash "$root/scripts/bench.sh" --run "$build" "$@"
  export WINEPREFIX="$build/x86_64/wineprefix"
  wine_ensure_prefix --check-all
  cd "$build/x86_64/bench"  # a working folder that the prefix's drives reach
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -p
  trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
  if [ $# -gt 0 ]; then
    exe="$build/x86_64/bench/$1.exe"; shift
    [ -f "$exe" ] || { echo "bench: no $exe" >&2; exit 1; }
    bash "$root/scripts/wine-run.sh" "$exe" "$@"
    exit
  fi
  status=0
  for exe in "$build"/x86_64/bench/*_bench.exe; do
    echo "== $(basename "$exe" .exe)"
    bash "$root/scripts/wine-run.sh" "$exe" || status=1
  done
  exit $status
fi

build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! BUILD_DIR="$build" bash "$root/scripts/configure.sh" x86_64 -DCLEARCACHE_WERROR=ON >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi
build=$(cd "$build" && pwd -P)
xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/scripts/bench.sh" --run "$build" "$@"
