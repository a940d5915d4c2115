#!/usr/bin/env bash
# Builds the utility and runs it under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
BUILD_DIR="$build" bash "$root/scripts/configure.sh" i686 -DCLEARCACHE_TESTS=OFF
BUILD_DIR="$build" bash "$root/scripts/configure.sh" x86_64 -DCLEARCACHE_TESTS=OFF
echo "Built $build/i686/app and $build/x86_64/app; the window is not built yet, so nothing is started."
