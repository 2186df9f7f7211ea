#!/usr/bin/env bash
# The tool's own cost, measured with the stand-ins of the end-to-end tests (not
# part of the test suite):
#   scripts/bench.sh [RUNS]      (default: $BENCH_RUNS, else 101)
# Builds the release binary (libstdc++ and libgcc linked in, the default) in
# build-bench/ and, for comparison, one with the shared C++ runtime in
# build-bench-shared/, then prints for each: the time from start to the first
# prompt, full runs of choices a and b against the stand-ins alone running the
# same command lines in sequence, and the tool's peak resident memory.
# Everything runs on one CPU (BENCH_CPU, default the last one; "any" lets the
# scheduler choose), which takes most of the noise of moving between CPUs out
# of tool and stand-ins alike.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

runs=${1:-${BENCH_RUNS:-101}}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/bench.sh [RUNS]   (a whole number above 0)" >&2
  exit 2
fi
need_build_deps

configure() {
  cmake -S "$repo" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGERUEST_TESTS=OFF "${@:2}" >/dev/null
}
configure "$repo/build-bench" -DGERUEST_STATIC_RUNTIME=ON
configure "$repo/build-bench-shared" -DGERUEST_STATIC_RUNTIME=OFF
cmake --build "$repo/build-bench" --target geruest geruest_bench >/dev/null
cmake --build "$repo/build-bench-shared" --target geruest >/dev/null

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
pin=(taskset -c "$cpu")
[ "$cpu" = any ] && pin=()

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(uname -sr)"
echo "pinned to CPU: $cpu; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"${pin[@]}" "$repo/build-bench/geruest_bench" --standin "$repo/tests/e2e/standin" --runs "$runs" \
  --binary "$repo/build-bench/geruest" "release build, libstdc++ and libgcc static (the default)" \
  --binary "$repo/build-bench-shared/geruest" "release build, shared libstdc++ (GERUEST_STATIC_RUNTIME=OFF)"
