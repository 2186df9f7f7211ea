#!/bin/sh
# The command of the create-geruest package: starts the geruest binary built
# for this machine in this script's place (exec), so that no other process
# stands between the user and the tool: signals, the terminal and the exit
# status stay the tool's own.
unsupported() {
  case ${LC_ALL:-${LC_MESSAGES:-$LANG}} in
    en*) echo "create-geruest: geruest runs on Linux on x86-64 and arm64, not on $1 $2" >&2 ;;
    *) echo "create-geruest: geruest läuft unter Linux auf x86-64 und arm64, nicht unter $1 $2" >&2 ;;
  esac
  exit 1
}
system=$(uname -s)
machine=$(uname -m)
[ "$system" = Linux ] || unsupported "$system" "$machine"
case $machine in
  x86_64 | amd64) build=linux-x64 ;;
  aarch64 | arm64) build=linux-arm64 ;;
  *) unsupported "$system" "$machine" ;;
esac

# This script's own place: npm, yarn and bun start it through a symbolic
# link in a bin directory, pnpm through a shim that names the real path.
self=$0
while [ -L "$self" ]; do
  target=$(readlink "$self")
  case $target in
    /*) self=$target ;;
    *) case $self in
         */*) self=${self%/*}/$target ;;
         *) self=$target ;;
       esac ;;
  esac
done
case $self in
  */*) here=${self%/*} ;;
  *) here=. ;;
esac
exec "$here/../$build/bin/geruest" "$@"
