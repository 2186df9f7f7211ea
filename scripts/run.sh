#!/usr/bin/env bash
# Builds geruest and runs it on the directory given, where it creates the new
# project; further arguments are passed on as options.
#   scripts/run.sh DIRECTORY [OPTION]...
# geruest makes the directory itself, after its dialogue, so an interrupted
# dialogue leaves nothing behind; and it runs from the current directory, so
# the "cd" lines of its next steps work in this shell.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: scripts/run.sh DIRECTORY [OPTION]...   (the directory of the new project; created when missing)" >&2
  exit 2
fi
directory=$1
shift
# The directory need not exist yet: -m resolves what is missing by its name.
target=$(realpath -m -- "$directory")
case "$target/" in
  "$(cd "$repo" && pwd -P)/"*)
    echo "error: $target lies inside the geruest source tree; choose a directory outside it" >&2
    exit 2
    ;;
esac

need_build_deps
build_geruest geruest >/dev/null
exec "$repo/build/geruest" "$@" -- "$directory"
