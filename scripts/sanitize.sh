#!/usr/bin/env bash
# Builds geruest and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs every hermetic test.
#   scripts/sanitize.sh            (CXX=clang++ scripts/sanitize.sh: build-asan-clang++/)
# Any finding aborts the process that made it, so its test fails.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

need_build_deps with-tests
CXX=${CXX:-g++}  # need_build_deps made sure g++ is there
export CXX

build="$repo/build-asan"
# CMake keeps the compiler of the first configure; another one gets its own tree.
[ "$CXX" = g++ ] || build="$repo/build-asan-$(basename "$CXX")"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGERUEST_SANITIZE=ON -DGERUEST_TESTS=ON >/dev/null
cmake --build "$build"

# abort_on_error: a finding kills the process with SIGABRT, so no test can
# mistake the sanitizer's exit status for one it expects.
export ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=abort_on_error=1:halt_on_error=1:print_stacktrace=1
cd "$build"
ctest --output-on-failure -j "$(nproc)"
