#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine,
# and builds jsoncpp for both MinGW targets from Debian's own source package.
# Safe to run again: it skips what is already there.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${DEPS_DIR:-$here/.deps}"

packages=(cmake ninja-build g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
          libz-mingw-w64-dev libstb-dev googletest wine wine64 xvfb xauth
          imagemagick xdotool zip unzip python3 dpkg-dev fonts-wqy-microhei)

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

src_list=/etc/apt/sources.list.d/project-deb-src.sources
need_update=0
if [ ! -f "$src_list" ]; then
  # jsoncpp for MinGW is built from Debian's source package, which needs deb-src.
  uri=$(grep -h -m1 -E '^URIs:.*debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true)
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  sudo_ tee "$src_list" >/dev/null <<SRC
Types: deb-src
URIs: $uri
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  sudo_ apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudo_ apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi

# jsoncpp, static, one build per target.
mkdir -p "$deps"
if ! ls -d "$deps"/libjsoncpp-*/ >/dev/null 2>&1; then
  (cd "$deps" && apt-get source -qq libjsoncpp >/dev/null 2>&1 || apt-get source libjsoncpp)
fi
jsrc=$(ls -d "$deps"/libjsoncpp-*/ | head -n1)
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
  prefix="$deps/jsoncpp-$triple"
  [ -f "$prefix/lib/libjsoncpp.a" ] && continue
  echo "setup: building jsoncpp for $triple"
  cmake -S "$jsrc" -B "$deps/jsoncpp-build-$triple" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$triple.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
    -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
    -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=ON >/dev/null
  cmake --build "$deps/jsoncpp-build-$triple" >/dev/null
  cmake --install "$deps/jsoncpp-build-$triple" >/dev/null
done
echo "setup: done"
