#!/usr/bin/env bash
# Every text the code passes to tr or trCount has a translation in each
# catalogue of po/, none of them fuzzy, and each translation keeps the
# directives of its message (msgfmt --check). A catalogue entry that no
# code uses any more is reported too, so that none goes stale.
#   message_catalogue_test.sh SOURCE_DIR
set -uo pipefail
repo=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# the tool's own code: src/ without its tests and without the template texts
mapfile -t sources < <(cd "$repo" && find src -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' ! -name 'test_support.h' | sort)
(cd "$repo" && xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=tr:1 --keyword=trCount:1,2 \
  --no-location --package-name=geruest --output="$scratch/geruest.pot" "${sources[@]}") || { echo "xgettext failed"; exit 1; }
# xgettext writes nothing when it finds no message
[ -f "$scratch/geruest.pot" ] || printf 'msgid ""\nmsgstr ""\n' >"$scratch/geruest.pot"
# the messages of a catalogue or template, one id a line, sorted
ids() { msgattrib --no-obsolete --no-wrap "$1" | { grep -E '^msgid(_plural)? "' || true; } | grep -vx 'msgid ""' | LC_ALL=C sort; }
ids "$scratch/geruest.pot" >"$scratch/code"

for po in "$repo"/po/*.po; do
  language=$(basename "$po" .po)
  if ! msgfmt --check --statistics --output-file=/dev/null "$po" 2>"$scratch/stats"; then
    echo "$language: msgfmt --check fails:"; cat "$scratch/stats"; status=1; continue
  fi
  if grep -qE 'untranslated|fuzzy' "$scratch/stats"; then
    echo "$language: not every message is translated: $(cat "$scratch/stats")"; status=1
  fi
  # the same messages in the code and in the catalogue, no more, no fewer
  ids "$po" >"$scratch/catalogue"
  missing=$(LC_ALL=C comm -13 "$scratch/catalogue" "$scratch/code")
  stale=$(LC_ALL=C comm -23 "$scratch/catalogue" "$scratch/code")
  if [ -n "$missing" ]; then
    echo "$language: messages of the code that the catalogue lacks:"; sed 's/^/  /' <<<"$missing"; status=1
  fi
  if [ -n "$stale" ]; then
    echo "$language: catalogue entries that no code uses any more:"; sed 's/^/  /' <<<"$stale"; status=1
  fi
done
[ $status -eq 0 ] && echo "message catalogue: every message translated"
exit $status
