#!/usr/bin/env bash
# Builds the 64-bit build and runs the benchmarks (bench/*_bench programs) under Wine.
#   scripts/bench.sh                 every benchmark with its default settings
#   scripts/bench.sh <name> [args]   one benchmark (for example clear_cache_bench 100000)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! BUILD_DIR="$build" bash "$root/scripts/configure.sh" x86_64 -DCLEARCACHE_WERROR=ON >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi

source "$root/scripts/wine-env.sh"
export WINEPREFIX="$build/x86_64/wineprefix"
wine_ensure_prefix
"$WINESERVER" -p
trap 'rm -f "$log"; "$WINESERVER" -k >/dev/null 2>&1 || true' EXIT

run() { xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/scripts/wine-run.sh" "$@"; }

if [ $# -gt 0 ]; then
  exe="$build/x86_64/bench/$1.exe"; shift
  [ -f "$exe" ] || { echo "bench: no $exe" >&2; exit 1; }
  run "$exe" "$@"
  exit
fi
status=0
for exe in "$build"/x86_64/bench/*_bench.exe; do
  echo "== $(basename "$exe" .exe)"
  run "$exe" || status=1
done
exit $status
