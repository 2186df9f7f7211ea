#!/usr/bin/env bash
# Builds the release binaries, for x86-64 and for arm64 Linux (cross-compiled
# with Debian's cross toolchain), and checks both: the arm64 one under
# qemu-user. Each is linked wholly statically (GERUEST_STATIC), so it needs
# no C library of any version on the machine it runs on, and is laid out as
# cmake --install lays it down, relocatable as a whole:
#   dist/geruest-VERSION-linux-x64/bin/geruest
#   dist/geruest-VERSION-linux-x64/share/locale/en/LC_MESSAGES/geruest.mo
#   dist/geruest-VERSION-linux-x64/share/man/{man1,de/man1}/geruest.1.gz
#   dist/geruest-VERSION-linux-x64/share/bash-completion/completions/geruest
# and the same for linux-arm64, each also as a .tar.gz beside it.
# The binary finds its catalogue through its own location, so English
# works wherever the tree is unpacked and the user's locale exists.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

need_build_deps
need_packages g++-aarch64-linux-gnu=aarch64-linux-gnu-g++ qemu-user-static=qemu-aarch64-static file=file
# the checks run the binaries in English, which glibc speaks only where the locale exists
need_locales en_US.UTF-8

version=$(project_version)
dist="$repo/dist"
mkdir -p "$dist"

# build ARCH [CMAKE_ARGUMENTS...]
build() {
  local arch=$1 tree="$dist/geruest-$version-linux-$1"
  shift
  local build_dir="$repo/build-release-$arch"
  cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGERUEST_TESTS=OFF \
    -DGERUEST_STATIC=ON "$@" >/dev/null
  cmake --build "$build_dir" >/dev/null
  rm -rf "$tree"
  cmake --install "$build_dir" --prefix "$tree" --strip >/dev/null
  # owner, order and times fixed: the archive depends on its files alone
  tar -C "$dist" --owner=0 --group=0 --numeric-owner --sort=name --mtime=@0 \
    -czf "$tree.tar.gz" "$(basename "$tree")"
  echo "release: $tree (and .tar.gz)"
}

build x64
build arm64 -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/aarch64-linux-gnu.cmake"

bash "$repo/tests/release/release_test.sh" "$dist/geruest-$version-linux-x64" x86-64
bash "$repo/tests/release/release_test.sh" "$dist/geruest-$version-linux-arm64" aarch64 qemu-aarch64-static
