#!/usr/bin/env bash
# Builds geruest with its tests and runs them all (unit and end-to-end).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

need_build_deps with-tests
build_geruest
cd "$repo/build"
ctest --output-on-failure -j "$(nproc)"
