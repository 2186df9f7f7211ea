#!/usr/bin/env bash
# The user's wait for kind b with the real npm registry (not part of the test
# suite: these are npm's times, and the network's):
#   scripts/bench_lanes.sh [ROUNDS]      (default: $BENCH_ROUNDS, else 3)
# Builds the release binary in build-bench/, warms npm's cache with one run of
# each frontend, then times, in each round and alternating, kind b with Vite
# and with create-react-app, each once with its lanes one after the other
# (GERUEST_LANES=in-order) and once side by side. Prints each time, then the
# medians and the ratio side by side / in order. The user's npm configuration
# holds as it is (prefer-offline included: BENCH_NPM_ENV="npm_config_prefer_offline=true"
# adds it for these runs); npx may fetch the generators (npm_config_yes=true).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

rounds=${1:-${BENCH_ROUNDS:-3}}
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/bench_lanes.sh [ROUNDS]   (a whole number above 0)" >&2
  exit 2
fi
need_build_deps
cmake -S "$repo" -B "$repo/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGERUEST_TESTS=OFF >/dev/null
cmake --build "$repo/build-bench" --target geruest >/dev/null
tool="$repo/build-bench/geruest"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
read -r -a extra_env <<<"${BENCH_NPM_ENV:-}"

# One run in a fresh directory; prints its wall time in seconds.
run() {
  local frontend=$1 mode=$2 dir
  dir=$(mktemp -d "$scratch/run.XXXXXX")
  local start end
  start=$(date +%s.%N)
  if ! (cd "$dir" && env npm_config_yes=true GERUEST_LANES="$mode" "${extra_env[@]}" \
      "$tool" -y -k b --name shop -s express --frontend "$frontend" >"$dir.log" 2>&1); then
    echo "bench_lanes: the run failed ($frontend, $mode); its output:" >&2
    cat "$dir.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  rm -rf "$dir"
  echo "$end - $start" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); npm $(npm --version)${BENCH_NPM_ENV:+; $BENCH_NPM_ENV}"
echo "warming npm's cache..."
run vite together >/dev/null
run cra together >/dev/null

declare -A times
for round in $(seq "$rounds"); do
  for frontend in vite cra; do
    # Alternating which goes first, so that drift hits both alike.
    if ((round % 2)); then order=(in-order together); else order=(together in-order); fi
    for mode in "${order[@]}"; do
      t=$(run "$frontend" "$mode")
      times[$frontend.$mode]+="$t "
      printf 'round %d  %-4s %-9s %6.2f s\n' "$round" "$frontend" "$mode" "$t"
    done
  done
done

echo
printf '%-5s %10s %12s %7s\n' frontend "in order" "side by side" ratio
for frontend in vite cra; do
  sequential=$(tr ' ' '\n' <<<"${times[$frontend.in-order]}" | grep . | median)
  together=$(tr ' ' '\n' <<<"${times[$frontend.together]}" | grep . | median)
  printf '%-8s %8.2f s %10.2f s %7.3f\n' "$frontend" "$sequential" "$together" "$(echo "$together / $sequential" | bc -l)"
done
