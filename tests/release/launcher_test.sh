#!/usr/bin/env bash
# Checks the create-geruest package (scripts/npm_package.sh) as npm pack made
# it: what it holds, and that its launcher picks the binary for the machine
# (uname faked through PATH), finds its package through the links and shims
# of the package managers, and execs the binary in its own place.
#   launcher_test.sh TARBALL
set -euo pipefail
tarball=$1
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$repo/scripts/deps.sh"
version=$(project_version)

fail() {
  echo "launcher check FAILED: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -xzf "$tarball" -C "$scratch"
package="$scratch/package"

# What the package holds, with the modes npm pack gave it.
for file in bin/create-geruest linux-x64/bin/geruest linux-arm64/bin/geruest; do
  [ -x "$package/$file" ] || fail "$file is not executable in the package"
done
for file in linux-x64/share/locale/en/LC_MESSAGES/geruest.mo linux-arm64/share/locale/en/LC_MESSAGES/geruest.mo \
  man/en/geruest.1 man/de/geruest.1 README.md; do
  [ -f "$package/$file" ] || fail "the package holds no $file"
done
[ "$(node -p 'require(process.argv[1]).version' "$package/package.json")" = "$version" ] ||
  fail "the package's version is not the project's $version"
[ "$(node -p 'require(process.argv[1]).bin["create-geruest"]' "$package/package.json")" = bin/create-geruest ] ||
  fail "the package's command is not bin/create-geruest"
[ "$(head -n 1 "$package/bin/create-geruest")" = "#!/bin/sh" ] || fail "the launcher is no POSIX shell script"
file -b "$package/linux-x64/bin/geruest" | grep -q 'x86-64' || fail "linux-x64 holds no x86-64 binary"
file -b "$package/linux-arm64/bin/geruest" | grep -q 'aarch64' || fail "linux-arm64 holds no arm64 binary"

# The real binary for this machine, through the launcher.
case $(uname -m) in
  x86_64)
    [ "$(env -i PATH=/usr/bin:/bin "$package/bin/create-geruest" --version)" = "geruest $version" ] ||
      fail "the launcher does not start geruest $version"
    first=$(env -i PATH=/usr/bin:/bin LANG=en_US.UTF-8 "$package/bin/create-geruest" --help | head -n 1)
    [ "$first" = "Usage: geruest [OPTION]... [DIRECTORY]" ] || fail "in English, --help begins: $first"
    echo "launcher: starts the package's geruest $version, in English with its catalogue"
    ;;
esac

# From here on a copy whose binaries are stand-ins that tell which one ran,
# with their process id, their arguments and an exit status of their own.
fake="$scratch/fake"
cp -a "$package" "$fake"
for build in linux-x64 linux-arm64; do
  printf '#!/bin/sh\necho "%s pid=$$"\nfor a in "$@"; do echo "arg=$a"; done\nexit 7\n' "$build" >"$fake/$build/bin/geruest"
done
mkdir -p "$scratch/uname"
cat >"$scratch/uname/uname" <<'UNAME'
#!/bin/sh
case $1 in
  -s) echo "$FAKE_SYSTEM" ;;
  -m) echo "$FAKE_MACHINE" ;;
esac
UNAME
chmod 755 "$scratch/uname/uname"

# launch SYSTEM MACHINE LAUNCHER [ENV...]: its output and status, on one line each
launch() {
  local system=$1 machine=$2 launcher=$3 status=0 out
  shift 3
  out=$(env -i PATH="$scratch/uname:/usr/bin:/bin" FAKE_SYSTEM="$system" FAKE_MACHINE="$machine" "$@" \
    "$launcher" 'two words' --kind=a 2>&1) || status=$?
  printf '%s\nstatus=%s\n' "$out" "$status"
}

picked() { printf '%s pid=\narg=two words\narg=--kind=a\nstatus=7\n' "$1"; }
strip_pid() { sed 's/pid=[0-9]*/pid=/'; }
while read -r system machine expected; do
  got=$(launch "$system" "$machine" "$fake/bin/create-geruest" | strip_pid)
  case $expected in
    linux-*) want=$(picked "$expected") ;;
    unsupported)
      want="create-geruest: geruest läuft unter Linux auf x86-64 und arm64, nicht unter $system $machine
status=1" ;;
  esac
  [ "$got" = "$want" ] || fail "on $system $machine:
$got
(expected:
$want)"
done <<'CASES'
Linux x86_64 linux-x64
Linux amd64 linux-x64
Linux aarch64 linux-arm64
Linux arm64 linux-arm64
Linux riscv64 unsupported
Linux armv7l unsupported
Darwin arm64 unsupported
Darwin x86_64 unsupported
FreeBSD amd64 unsupported
CASES
got=$(launch Darwin arm64 "$fake/bin/create-geruest" LANG=en_US.UTF-8)
[ "$got" = "create-geruest: geruest runs on Linux on x86-64 and arm64, not on Darwin arm64
status=1" ] || fail "in English on Darwin: $got"
echo "launcher: picks linux-x64 for x86_64/amd64 and linux-arm64 for aarch64/arm64, passes the arguments and the exit status on, and refuses other systems and machines in one line"

# Started as the package managers start it: through a relative link in a
# bin directory (npm, yarn, bun; a link to a link too), and through a shim
# that runs the real path (pnpm).
mkdir -p "$scratch/project/node_modules/.bin" "$scratch/global/bin"
mv "$fake" "$scratch/project/node_modules/create-geruest"
ln -s ../create-geruest/bin/create-geruest "$scratch/project/node_modules/.bin/create-geruest"
ln -s ../../project/node_modules/.bin/create-geruest "$scratch/global/bin/create-geruest"
cat >"$scratch/project/node_modules/.bin/shim" <<'SHIM'
#!/bin/sh
basedir=$(dirname "$0")
exec "$basedir/../create-geruest/bin/create-geruest" "$@"
SHIM
chmod 755 "$scratch/project/node_modules/.bin/shim"
for launcher in "$scratch/project/node_modules/.bin/create-geruest" "$scratch/global/bin/create-geruest" \
  "$scratch/project/node_modules/.bin/shim"; do
  got=$(launch Linux x86_64 "$launcher" | strip_pid)
  [ "$got" = "$(picked linux-x64)" ] || fail "started as $launcher:
$got"
done
# through PATH, from elsewhere, with a relative PATH entry
got=$(cd "$scratch/project" && { env -i PATH="node_modules/.bin:$scratch/uname:/usr/bin:/bin" FAKE_SYSTEM=Linux FAKE_MACHINE=aarch64 \
  create-geruest 'two words' --kind=a 2>&1 || echo "status=$?"; } | strip_pid)
[ "$got" = "$(picked linux-arm64)" ] || fail "started through a relative PATH entry:
$got"
echo "launcher: finds its package through links, a link to a link, a shim and a relative PATH entry"

# exec: the binary runs as the launcher's own process, not as its child.
env -i PATH="$scratch/uname:/usr/bin:/bin" FAKE_SYSTEM=Linux FAKE_MACHINE=x86_64 \
  "$scratch/global/bin/create-geruest" >"$scratch/exec.out" 2>&1 &
launcher_pid=$!
wait "$launcher_pid" || true
[ "$(head -n 1 "$scratch/exec.out")" = "linux-x64 pid=$launcher_pid" ] ||
  fail "the binary did not take the launcher's process ($launcher_pid): $(cat "$scratch/exec.out")"
echo "launcher: the binary runs in the launcher's own process (exec)"
