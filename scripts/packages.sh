#!/usr/bin/env bash
# Sourced by the scripts beside it. Makes sure Debian packages are present:
#   need_packages PACKAGE=CHECK ...
# CHECK is a command looked up on PATH, or an absolute path that must exist.
# Missing packages are installed with apt-get when running as root; otherwise
# the script stops with one error that names them.

need_packages() {
  local missing=() entry package check
  for entry in "$@"; do
    package=${entry%%=*}
    check=${entry#*=}
    if [[ $check == /* ]]; then
      [ -e "$check" ] && continue
    else
      command -v "$check" >/dev/null 2>&1 && continue
    fi
    missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  install_packages "${missing[@]}"
}

install_packages() {
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing missing Debian packages: $*"
    if DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null; then
      return 0
    fi
    echo "error: could not install the Debian packages: $*" >&2
    exit 1
  fi
  echo "error: missing Debian packages: $*" >&2
  echo "       install them with: sudo apt-get install $*" >&2
  exit 1
}

# What every build of geruest needs.
need_build_packages() {
  need_packages cmake=cmake ninja-build=ninja nlohmann-json3-dev=/usr/include/nlohmann/json.hpp "$@"
}
