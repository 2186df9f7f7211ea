#!/usr/bin/env bash
# Checks one release tree (scripts/release.sh) as a user would meet it on
# another machine: copied elsewhere, run with nothing of the build around it.
#   release_test.sh TREE MACHINE [EMULATOR]
# MACHINE is the word `file` gives for its architecture (x86-64, aarch64);
# EMULATOR runs the binary where the machine is another (qemu-aarch64-static).
# The binary: static, needing no C library; --version and --help (German in
# the C locale, English in en_US.UTF-8 through the catalogue beside it); a dry
# run that makes nothing; and a run of kind a with the end-to-end tests'
# stand-ins for npm, npx and node.
set -euo pipefail
tree=$1 machine=$2
shift 2
emulator=("$@")
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$repo/scripts/deps.sh"
version=$(project_version)
name=$(basename "$tree")

fail() {
  echo "release check FAILED ($name): $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# somewhere else, as an unpacked archive would be
cp -a "$tree" "$scratch/unpacked"
geruest="$scratch/unpacked/bin/geruest"
[ -x "$geruest" ] || fail "no executable bin/geruest"
[ -f "$scratch/unpacked/share/locale/en/LC_MESSAGES/geruest.mo" ] || fail "no English catalogue beside the binary"

# Static: no program interpreter, no shared library, so no glibc version asked for.
described=$(file -b "$geruest")
[[ $described == *"$machine"* ]] || fail "not a $machine binary: $described"
[[ $described == *"static-pie linked"* ]] || fail "not linked statically: $described"
! readelf -lW "$geruest" | grep -q INTERP || fail "it names a program interpreter"
! readelf -dW "$geruest" | grep -q NEEDED || fail "it needs shared libraries: $(readelf -dW "$geruest" | grep NEEDED)"
echo "$name: $described"

# run ENV... -- ARGUMENTS...: the binary with only ENV (and PATH of the stand-ins)
run() {
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env -i PATH="$scratch/bin:/usr/bin:/bin" "${env[@]}" "${emulator[@]}" "$geruest" "$@"
}

[ "$(run LANG=C.UTF-8 -- --version)" = "geruest $version" ] || fail "--version says: $(run -- --version)"
first=$(run LANG=C.UTF-8 -- --help | head -n 1)
[ "$first" = "Aufruf: geruest [OPTION]... [VERZEICHNIS]" ] || fail "--help in the C locale begins: $first"
first=$(run LANG=en_US.UTF-8 -- --help | head -n 1)
[ "$first" = "Usage: geruest [OPTION]... [DIRECTORY]" ] || fail "--help with LANG=en_US.UTF-8 begins: $first"
echo "$name: --version, --help in German and (LANG=en_US.UTF-8) in English"

# stand-ins: npm and npx record their command lines, node gives a version every kind takes
mkdir -p "$scratch/bin" "$scratch/work"
install -m 755 "$repo/tests/e2e/standin" "$scratch/bin/npm"
install -m 755 "$repo/tests/e2e/standin" "$scratch/bin/npx"
printf '#!/bin/sh\necho v24.11.1\n' >"$scratch/bin/node"
chmod 755 "$scratch/bin/node"
log="$scratch/commands.log"

args=(--kind a --name shop --server express --yes "$scratch/work/shop")
out=$(cd "$scratch/work" && run LANG=C.UTF-8 STANDIN_LOG="$log" STANDIN_WORK="$scratch/work" -- --dry-run "${args[@]}") ||
  fail "the dry run failed: $out"
grep -qx "  Befehl in $scratch/work/shop/backend: npm init -y" <<<"$out" || fail "the dry run plans no npm init:
$out"
[ ! -e "$scratch/work/shop" ] || fail "the dry run made $scratch/work/shop"
[ ! -s "$log" ] || fail "the dry run ran: $(cat "$log")"
echo "$name: the dry run plans kind a and makes nothing"

status=0
out=$(cd "$scratch/work" && run LANG=C.UTF-8 STANDIN_LOG="$log" STANDIN_WORK="$scratch/work" -- "${args[@]}" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "kind a exited $status:
$out"
grep -qx "Kleines Webprojekt erfolgreich initialisiert." <<<"$out" || fail "no success line in:
$out"
expected="npm init -y (in shop/backend)
npm install --prefix backend express dotenv compression (in shop)
npm install --prefix backend --save-dev nodemon typescript@5 ts-node @types/express @types/compression @types/node eslint@10 @eslint/js@10 typescript-eslint (in shop)"
[ "$(cat "$log")" = "$expected" ] || fail "the commands run were:
$(cat "$log")"
for file in backend/package.json backend/src/index.ts backend/src/static/index.html Dockerfile docker-compose.yml .vscode/tasks.json; do
  [ -f "$scratch/work/shop/$file" ] || fail "kind a made no $file"
done
grep -q '"build": "tsc' "$scratch/work/shop/backend/package.json" || fail "backend/package.json has no build script"
echo "$name: kind a with stand-ins: the npm commands, the success line and the project's files"
