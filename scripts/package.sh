#!/usr/bin/env bash
# Builds the Debian package with CPack in build-deb/, installs it, checks its
# man pages (English and German) and bash completion, runs the installed /usr/bin/geruest through
# one hermetic case (choice c, with a stand-in npx) and removes the package
# again, so the machine is left as it was found. Without root the package is
# unpacked into a scratch root instead.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"

need_build_deps
need_packages dpkg-dev=dpkg-shlibdeps file=file man-db=man
# man picks the German page for a German LANG only where that locale exists,
# and geruest speaks English only where the English one does
need_locales en_US.UTF-8 de_DE.UTF-8

build="$repo/build-deb"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGERUEST_TESTS=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/geruest_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/geruest_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "error: cpack made no package" >&2; exit 1; }
echo "package: $deb"

fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}

# The control fields users and apt rely on.
version=$(project_version)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = geruest ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ "$(field Recommends)" = "nodejs, npm" ] || fail "Recommends is '$(field Recommends)'"
[ "$(field Suggests)" = bash-completion ] || fail "Suggests is '$(field Suggests)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[[ $(field Depends) == *libc6* ]] || fail "Depends is '$(field Depends)'"
echo "control: version $(field Version); Depends: $(field Depends); Recommends: $(field Recommends)"

scratch=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg -r geruest >/dev/null
    echo "removed the package again (dpkg -r geruest)"
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
  # Leave the machine as found: refuse to replace a geruest that is already there.
  if dpkg-query -W -f='${Status}' geruest 2>/dev/null | grep -q ' installed$'; then
    fail "a geruest package is installed already; remove it first (dpkg -r geruest)"
  fi
  [ ! -e /usr/bin/geruest ] || fail "/usr/bin/geruest exists already and belongs to no package"
  dpkg -i "$deb" >/dev/null
  installed=yes
  echo "installed with dpkg -i"
  prefix=""
  for page in /usr/share/man/man1/geruest.1.gz /usr/share/man/de/man1/geruest.1.gz; do
    dpkg -L geruest | grep -qx "$page" || fail "the package lays down no $page"
  done
  dpkg -L geruest | grep -qx /usr/share/bash-completion/completions/geruest ||
    fail "the package lays down no bash completion"
  dpkg -L geruest | grep -qx /usr/share/locale/en/LC_MESSAGES/geruest.mo ||
    fail "the package lays down no English message catalogue"
else
  prefix="$scratch/root"
  dpkg-deb -x "$deb" "$prefix"
  echo "not root: unpacked into $prefix instead of installing"
fi
geruest="$prefix/usr/bin/geruest"
completion="$prefix/usr/share/bash-completion/completions/geruest"
[ -x "$geruest" ] || fail "no executable $geruest"
[ -f "$completion" ] || fail "no bash completion $completion"
# Sourced in a fresh bash, it defines the completion of geruest, and that completes.
completed=$(bash --norc --noprofile -c '. "$1" && complete -p geruest &&
  COMP_WORDS=(geruest --kind=me) COMP_CWORD=1 && _geruest && echo "${COMPREPLY[*]}"' _ "$completion") ||
  fail "sourcing $completion failed"
[ "$completed" = "complete -F _geruest geruest
--kind=medium" ] || fail "the installed completion gives: $completed"
echo "bash completion: $completion completes geruest"
# Each page renders, and man finds it by name: the English one by default,
# the German one for -L de and for a German LANG. Installed, man searches its
# usual path; unpacked, the scratch root's.
mandir="$prefix/usr/share/man"
manpath=()
[ "$installed" = yes ] || manpath=(MANPATH="$mandir")
man_shows() { # WHAT HEADING ENV_AND_MAN_ARGUMENTS...
  local what=$1 heading=$2 shown
  shift 2
  shown=$(env -i PATH=/usr/bin:/bin MANWIDTH=80 "${manpath[@]}" "$@" 2>&1) ||
    fail "$what: man failed: $shown"
  grep -qx "$heading" <<<"$shown" || fail "$what: no section $heading in:
$shown"
}
man_shows "the English page" 'EXIT STATUS' LANG=C.UTF-8 man -l "$mandir/man1/geruest.1.gz"
man_shows "the German page" 'EXIT-STATUS' LANG=C.UTF-8 man -l "$mandir/de/man1/geruest.1.gz"
man_shows "man geruest" 'SYNOPSIS' LANG=C.UTF-8 man geruest
man_shows "man -L de geruest" 'ÜBERSICHT' LANG=C.UTF-8 man -L de geruest
man_shows "man geruest with LANG=de_DE.UTF-8" 'ÜBERSICHT' LANG=de_DE.UTF-8 man geruest
echo "man pages: man geruest shows the English page, man -L de geruest the German one"

# The installed binary finds its catalogue where the package put it.
catalogue="$prefix/usr/share/locale/en/LC_MESSAGES/geruest.mo"
[ -f "$catalogue" ] || fail "no English message catalogue $catalogue"
speaks() { # WHAT EXPECTED_FIRST_LINE ENV...
  local what=$1 expected=$2 first
  shift 2
  first=$(env -i PATH=/usr/bin:/bin "$@" "$geruest" --help | head -n 1)
  [ "$first" = "$expected" ] || fail "$what: geruest --help begins with '$first'"
}
speaks "LANG=en_US.UTF-8" "Usage: geruest [OPTION]... [DIRECTORY]" LANG=en_US.UTF-8
speaks "LANG=de_DE.UTF-8" "Aufruf: geruest [OPTION]... [VERZEICHNIS]" LANG=de_DE.UTF-8
echo "messages: the installed geruest answers --help in English with LANG=en_US.UTF-8, in German with LANG=de_DE.UTF-8"

# One hermetic run: choice c with a stand-in npx that records its command line.
mkdir -p "$scratch/bin" "$scratch/work"
install -m 755 "$repo/tests/e2e/standin" "$scratch/bin/npx"
log="$scratch/commands.log"
: >"$log"
status=0
(cd "$scratch/work" && printf 'c\nshop\n' |
  env -i PATH="$scratch/bin:/usr/bin:/bin" LANG=C.UTF-8 STANDIN_LOG="$log" STANDIN_WORK="$scratch/work" \
    "$geruest" >"$scratch/out" 2>"$scratch/err") || status=$?

command_line="npx @react-native-community/cli@latest init MyReactNativeApp --template @react-native-community/template@latest"
expected="Hauptmenü:
a) Initialisiere ein kleines Webprojekt ohne nginx (Backend mit Webserver für statische Inhalte)
b) Initialisiere ein mittleres Projekt mit React Frontend als PWA und nginx als Proxy
c) Initialisiere ein neues React Native Projekt
Wähle eine Option (a/b/c): Gib den Namen des Projektes ein (nur Kleinbuchstaben, Zahlen und Bindestriche erlaubt): Initialisiere ein neues React Native Projekt...
standin: $command_line
Nächste Schritte:
  Metro starten: cd MyReactNativeApp && npx react-native start"
[ "$status" -eq 0 ] || fail "the installed geruest exited with $status: $(cat "$scratch/err")"
[ "$(cat "$scratch/out")" = "$expected" ] || fail "unexpected output:
$(cat "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "unexpected standard error: $(cat "$scratch/err")"
[ "$(cat "$log")" = "$command_line" ] || fail "recorded command lines: $(cat "$log")"
echo "$geruest from the package ran choice c as expected"

if [ "$installed" = yes ]; then
  dpkg -r geruest >/dev/null
  installed=no
  [ ! -e /usr/bin/geruest ] || fail "/usr/bin/geruest is still there after dpkg -r"
  dpkg-query -W -f='${Status}' geruest 2>/dev/null | grep -q ' installed$' && fail "still installed after dpkg -r"
  echo "removed with dpkg -r; /usr/bin/geruest is gone"
fi
echo "package: all checks passed"
