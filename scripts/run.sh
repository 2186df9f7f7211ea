#!/usr/bin/env bash
# Builds geruest and starts it in the directory given, where it creates the
# new project. Usage: scripts/run.sh DIRECTORY
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

if [ $# -ne 1 ]; then
  echo "usage: scripts/run.sh DIRECTORY   (the directory of the new project; created when missing)" >&2
  exit 2
fi
mkdir -p -- "$1"
target=$(cd -- "$1" && pwd -P)
case "$target/" in
  "$(cd "$repo" && pwd -P)/"*)
    echo "error: $target lies inside the geruest source tree; choose a directory outside it" >&2
    exit 2
    ;;
esac

need_build_deps
build_geruest geruest >/dev/null
cd -- "$target"
exec "$repo/build/geruest"
