#!/usr/bin/env bash
# The man page says what geruest --help says: the same synopsis, the same
# options in the same order with the same argument names, and for each the
# values geruest accepts and the default it names. Read from the page as
# groff renders it, so escapes and fonts do not matter.
#   man_page_test.sh GERUEST MAN_PAGE
set -uo pipefail
geruest=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/docs/help_text.sh
. "$here/help_text.sh"
export LC_ALL=C.UTF-8

command -v groff >/dev/null || { echo "groff is missing (Debian: groff-base)"; exit 1; }
rendered=$(groff -k -man -Tutf8 -P-cbou -rLL=200n "$2" 2>&1) || { echo "groff failed: $rendered"; exit 1; }

# The text of one section, from its heading to the next one.
section() { awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside' <<<"$rendered"; }

# The OPTIONEN entries as "heading<TAB>body": a tag line (indent 7) that
# indented lines (14) follow, and those lines joined.
entries() {
  section OPTIONEN | awk '
    function flush() { if (h != "" && b != "") print h "\t" b; h = ""; b = "" }
    /^              [^ ]/ { if (h != "") { sub(/^ +/, ""); b = (b == "" ? $0 : b " " $0) }; next }
    /^       [^ ]/ { flush(); sub(/^ +/, ""); h = $0; next }
    { flush() }
    END { flush() }'
}

expect "ÜBERSICHT" "$("$geruest" --help | sed -n '1s/^Aufruf: //p')" "$(section ÜBERSICHT | sed 's/^ *//')"
expect "the options, in order" "$(help_option_headings)" "$(entries | cut -f1)"

for option in $(help_options_with_value); do
  body=$(entries | awk -F'\t' -v o="$option" '{ n = split($1, w, /[ ,=]+/); for (i = 1; i <= n; i++) if (w[i] == o) print $2 }')
  for value in $(allowed_values "$option"); do
    [[ " $body " =~ [\ ,:]"$value"[\ ,.] ]] || expect "value $value in the entry of $option" "$value" "$body"
  done
  default=$(help_default "$option")
  if [[ $default =~ ^[0-9]+$ ]]; then
    expect "default of $option" "(Standard $default)" "$(grep -oE '\(Standard [0-9]+\)' <<<"$body")"
  elif [[ -n $default ]]; then
    expect "default of $option" "$default (Standard)" "$(grep -oE '[a-z]+ \(Standard\)' <<<"$body")"
  fi
done

finish
