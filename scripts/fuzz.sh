#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*.cpp) with clang in build-fuzz/ and runs
# each for a bounded time, starting from its seed corpus in fuzz/corpus/NAME/.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default: $FUZZ_SECONDS, else 60)
# New inputs go to build-fuzz/corpus/NAME/, never into the repository; a
# crash, a broken invariant or a hang (FUZZ_TIMEOUT seconds for one input,
# default 10) fails the script and leaves the input in build-fuzz/findings/.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

seconds=${1:-${FUZZ_SECONDS:-60}}
timeout=${FUZZ_TIMEOUT:-10}
if ! [[ $seconds =~ ^[1-9][0-9]*$ && $timeout =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (a whole number of seconds above 0)" >&2
  exit 2
fi

need_build_deps
need_packages clang=clang++
# libFuzzer and the sanitizer runtimes come with clang's runtime package.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  install_packages libclang-rt-dev
fi

build="$repo/build-fuzz"
CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGERUEST_FUZZ=ON -DGERUEST_TESTS=OFF >/dev/null
cmake --build "$build"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1
mkdir -p "$build/findings" "$build/tmp"
export TMPDIR="$build/tmp"  # where the targets make their scratch directories

failed=()
for source in "$repo"/fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  target="$build/fuzz_$name"
  seeds="$repo/fuzz/corpus/$name"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  args=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/findings/$name-")
  [ -f "$repo/fuzz/$name.dict" ] && args+=(-dict="$repo/fuzz/$name.dict")
  echo "== fuzz_$name for ${seconds}s"
  if "$target" "${args[@]}" "$corpus" "$seeds" >"$build/fuzz_$name.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|Done )' "$build/fuzz_$name.log" || true
    echo "fuzz_$name: no finding"
  else
    tail -n 40 "$build/fuzz_$name.log"
    echo "fuzz_$name: FINDING (log: $build/fuzz_$name.log, input: $build/findings/)"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: every target ran ${seconds}s without a finding"
