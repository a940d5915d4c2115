#!/usr/bin/env bash
# configure.sh <i686|x86_64> [cmake options...]: configures and builds one target
# in $BUILD_DIR/<arch> (default build/<arch>).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch=$1; shift
build="${BUILD_DIR:-$root/build}/$arch"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
