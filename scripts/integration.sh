#!/usr/bin/env bash
# Runs the integration suite: the built geruest with the real npm, npx and rm
# in fresh temporary directories, one case per project kind and framework,
# each checking that the generated project really builds, starts and serves.
#
# The case create_package publishes the npm package create-geruest, which
# scripts/npm_package.sh builds here first (with the release binaries), to a
# registry of its own on the loopback; GERUEST_IT_CREATE_PACKAGE names one
# already built instead.
#
# Needs the npm registry. When it does not answer, every case is reported as
# skipped. Missing programs (nginx, chromium, docker-compose, the build
# tools) are installed with apt-get when running as root.
#
# Environment (all optional):
#   GERUEST_IT_CONCURRENCY  cases run at once (default: half the cores, at least 2, at most 5)
#   GERUEST_IT_TMP          where the cases' directories go (default: the system's temp dir)
#   GERUEST_IT_CLEAN=always remove a failed case's directory too (kept by default)
#   GERUEST_IT_ONLY         a glob over the case files' names, e.g. 'small_*' or 'react_native'
#   GERUEST_BIN             test this binary instead of building build/geruest
#   GERUEST_IT_CREATE_PACKAGE  the create-geruest tarball to publish instead of building one
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
suite="$repo/tests/integration"

say() { printf 'integration: %s\n' "$*"; }

# --- programs -------------------------------------------------------------
. "$repo/scripts/deps.sh"
# fuser and docker: the editor's kill tasks and "Docker Build" run them
packages=(nodejs=node npm=npm nginx=nginx chromium=chromium docker-compose=docker-compose git=git psmisc=fuser docker.io=docker)
# the build tools too, so that one apt-get run brings everything
if [ -z "${GERUEST_BIN:-}" ]; then
  packages+=(cmake=cmake g++=g++ ninja-build=ninja nlohmann-json3-dev=/usr/include/nlohmann/json.hpp)
fi
nginx_was_running=$(pgrep -x nginx >/dev/null && echo yes || echo no)
need_packages "${packages[@]}"
# one case runs the tool in English, which glibc speaks only where the locale exists
need_locales en_US.UTF-8
# Debian starts the nginx service on install where it can; the suite runs
# its own nginx and leaves no server behind.
if [ "$nginx_was_running" = no ] && [ -s /run/nginx.pid ]; then
  kill "$(cat /run/nginx.pid)" 2>/dev/null || true
fi

# --- the tool -------------------------------------------------------------
if [ -z "${GERUEST_BIN:-}" ]; then
  need_build_deps
  # reuse the build of the test script as it is configured; a fresh one
  # needs no test framework
  if [ ! -f "$repo/build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$repo/build" -G Ninja -DGERUEST_TESTS=OFF >/dev/null
  fi
  cmake --build "$repo/build" --target geruest >/dev/null
  export GERUEST_BIN="$repo/build/geruest"
fi
say "testing $GERUEST_BIN"

# --- clean-up: whatever a test process leaves behind goes on exit ---------
group_dir=$(mktemp -d "${TMPDIR:-/tmp}/geruest-it-groups.XXXXXX")
runner_pid=
cleanup() {
  local f i
  # the test runner (its own process group) first: its test processes stop
  # their children on SIGTERM
  if [ -n "$runner_pid" ] && kill -0 -- "-$runner_pid" 2>/dev/null; then
    kill -TERM -- "-$runner_pid" 2>/dev/null || true
    for i in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 -- "-$runner_pid" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL -- "-$runner_pid" 2>/dev/null || true
  fi
  # left by test processes that died: process groups, then case directories
  for f in "$group_dir"/[0-9]*; do
    [ -e "$f" ] || continue
    kill -KILL -- "-$(basename "$f")" 2>/dev/null || true
  done
  for f in "$group_dir"/case-*; do
    [ -e "$f" ] || continue
    rm -rf -- "$(cat "$f")"
  done
  rm -rf "$group_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- the registry ---------------------------------------------------------
registry_ok=no
for attempt in 1 2; do
  if timeout 40 npm ping --fetch-retries=0 --fetch-timeout=30000 >/dev/null 2>&1; then
    registry_ok=yes
    break
  fi
  [ "$attempt" = 1 ] && sleep 5
done

export GERUEST_IT_GROUP_DIR="$group_dir"
# This machine's Node.js (20) is older than what the generated backends'
# linter declares through its dependencies (eslint 10: >=22.18.0; the images
# run Node 26): npm, pnpm and bun only warn, yarn 1 refuses to install. The
# suite turns yarn's engine check off, so that the yarn cases test the tool
# and the projects rather than this machine's Node.js.
export YARN_IGNORE_ENGINES=true

if [ "$registry_ok" = yes ]; then
  unset GERUEST_IT_SKIP
  (cd "$suite" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
else
  export GERUEST_IT_SKIP="the npm registry does not answer"
  say "the npm registry does not answer (npm ping failed twice): every case is skipped"
fi

# --- the cases ------------------------------------------------------------
cores=$(nproc 2>/dev/null || echo 2)
# two at once on a small machine (the medium cases are busy enough to fill
# two cores), up to all five on a large one
concurrency=${GERUEST_IT_CONCURRENCY:-$(( cores / 2 > 5 ? 5 : cores / 2 < 2 ? 2 : cores / 2 ))}
shopt -s nullglob
# node runs the files in the order of their names, which puts the slowest
# cases (medium_*, react_native) first and lets the short ones fill the end
files=("$suite"/${GERUEST_IT_ONLY:-*}.test.mjs)
[ ${#files[@]} -gt 0 ] || { say "error: no case matches ${GERUEST_IT_ONLY:-*}" >&2; exit 1; }

# The create-geruest case publishes the package that npm_package.sh builds
# (with the release binaries it needs), unless it is given one.
if [ -n "${GERUEST_IT_CREATE_PACKAGE:-}" ]; then
  [ -f "$GERUEST_IT_CREATE_PACKAGE" ] || { say "error: no file $GERUEST_IT_CREATE_PACKAGE (GERUEST_IT_CREATE_PACKAGE)" >&2; exit 1; }
else
  for file in "${files[@]}"; do
    if [ "$(basename "$file")" = create_package.test.mjs ] && [ "$registry_ok" = yes ]; then
      bash "$repo/scripts/npm_package.sh" >/dev/null
      export GERUEST_IT_CREATE_PACKAGE="$repo/dist/npm/create-geruest-$(project_version).tgz"
    fi
  done
fi

cd "$suite"
status=0
# In a session of its own, so that clean-up can stop it with all its test
# processes; waited for in the background so that a signal reaches the traps.
setsid node --test --test-concurrency="$concurrency" "${files[@]}" &
runner_pid=$!
wait "$runner_pid" || status=$?
runner_pid=
exit "$status"
