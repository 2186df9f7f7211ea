#!/usr/bin/env bash
# Makes sure the build dependencies are present. Sourced by the other scripts:
#   need_build_deps [with-tests]
# Missing Debian packages are installed when running as root with apt-get,
# otherwise named in one clear error. with-tests: also what the tests need,
# the locales they run the tool in among it.

need_build_deps() {
  install_build_deps "$@" || return 1
  # the tests run the tool in English and in German as well as in the C locale
  if [ "${1:-}" = with-tests ]; then need_locales en_US.UTF-8 de_DE.UTF-8; fi
}

install_build_deps() {
  local missing=()
  command -v cmake >/dev/null 2>&1 || missing+=(cmake)
  command -v g++ >/dev/null 2>&1 || missing+=(g++)
  command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
  [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
  command -v msgfmt >/dev/null 2>&1 || missing+=(gettext) # compiles the message catalogues
  if [ "${1:-}" = with-tests ]; then
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    command -v groff >/dev/null 2>&1 || missing+=(groff-base) # the man page test renders the page
    command -v git >/dev/null 2>&1 || missing+=(git)           # the tests of --git run the real one
    command -v strace >/dev/null 2>&1 || missing+=(strace)     # kills a run at chosen system calls
  fi
  [ ${#missing[@]} -eq 0 ] && return 0

  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing missing build dependencies: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null || {
        echo "error: could not install ${missing[*]}" >&2
        return 1
      }
    return 0
  fi
  echo "error: missing build dependencies: ${missing[*]}" >&2
  echo "       install them with: sudo apt-get install ${missing[*]}" >&2
  return 1
}

# The locales the tests run the tool in (glibc reads a language's messages
# only where its locale exists):
#   need_locales en_US.UTF-8 de_DE.UTF-8
# Missing ones are generated (as root: the locales package, then localedef,
# as locale-gen does) or named.
need_locales() {
  local missing=() wanted have
  have=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8$/utf8/')
  for wanted in "$@"; do
    grep -qx "$(tr '[:upper:]' '[:lower:]' <<<"$wanted" | sed 's/utf-8$/utf8/')" <<<"$have" || missing+=("$wanted")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    [ -d /usr/share/i18n/locales ] && command -v localedef >/dev/null 2>&1 || install_packages locales || return 1
    for wanted in "${missing[@]}"; do
      echo "Generating the locale $wanted"
      localedef -i "${wanted%%.*}" -c -f UTF-8 -A /usr/share/locale/locale.alias "$wanted" || {
        echo "error: could not generate the locale $wanted" >&2
        return 1
      }
    done
    return 0
  fi
  echo "error: missing locales: ${missing[*]}" >&2
  echo "       generate them: sudo apt-get install locales, enable them in /etc/locale.gen" >&2
  echo "       (or: sudo dpkg-reconfigure locales), then run sudo locale-gen" >&2
  return 1
}

# The project's version, as CMakeLists.txt declares it.
project_version() {
  sed -n 's/^project(geruest VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt"
}

# Configures and builds the given targets (default: all) in build/.
build_geruest() {
  cmake -S "$repo" -B "$repo/build" -G Ninja -DGERUEST_TESTS=ON >/dev/null &&
    cmake --build "$repo/build" -- "$@"
}

# Further packages a script needs:
#   need_packages PACKAGE=CHECK ...
# CHECK is a command looked up on PATH, or an absolute path that must exist.
# Missing ones are installed (as root) or named, as above.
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
    return 1
  fi
  echo "error: missing Debian packages: $*" >&2
  echo "       install them with: sudo apt-get install $*" >&2
  return 1
}
