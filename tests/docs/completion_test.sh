#!/usr/bin/env bash
# The bash completion of geruest, called as bash calls it (COMP_WORDS,
# COMP_CWORD), and held to the binary: every option of --help is offered, and
# each value list and default is the one geruest itself accepts and names.
#   completion_test.sh GERUEST COMPLETION_SCRIPT
set -uo pipefail
geruest=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/docs/help_text.sh
. "$here/help_text.sh"
# shellcheck source=completions/geruest.bash
. "$2"
export LC_ALL=C

# The replies for the last of the words, sorted and joined by "|".
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _geruest
  ((${#COMPREPLY[@]} > 0)) && printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|'
}

# "a b c" as completions prints it.
joined() { tr ' ' '\n' <<<"$1" | sort | paste -sd'|'; }

expect "complete -p geruest" "complete -F _geruest geruest" "$(complete -p geruest)"

# The words as bash splits the line, "" for an empty word. Bash splits at
# the characters of COMP_WORDBREAKS too, "=" among them by default:
# "--kind=me" comes as "--kind" "=" "me", and readline replaces only the "me".
# Without "=" there the word is whole, and so must be the reply.
cases=(
  'geruest --k'         '--kind'
  'geruest --kind ""'   'a|b|c|medium|react-native|small'
  'geruest --kind = me' 'medium'
  'geruest --kind ='    'a|b|c|medium|react-native|small'
  'geruest --kind=me'   '--kind=medium'
  'geruest --ki = sm'   'small'
  'geruest -k r'        'react-native'
  'geruest -yk me'      'medium'
  'geruest -s f'        'fastify'
  'geruest --server=e'  '--server=express'
  'geruest --frontend ""' 'cra|vite'
  'geruest --fro'       '--frontend|--frontend-port'
  'geruest --name ""'   ''
  'geruest --dry'       '--dry-run'
  'geruest -- --dry'    ''
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  read -ra words <<<"${cases[i]}"
  [[ ${words[-1]} == '""' ]] && words[-1]=
  expect "${cases[i]}" "${cases[i + 1]}" "$(completions "${words[@]}")"
done

# Every option of --help, and nothing else.
expect "options offered for '-'" "$(help_options | sort | paste -sd'|')" "$(completions geruest -)"

# The values of each option: its own list, its default port, or nothing.
for option in $(help_options_with_value); do
  expected=$(allowed_values "$option")
  [[ -n $expected ]] || expected=$(help_default "$option")
  expected=$(joined "$expected")
  short=$(help_short_option "$option")
  for form in "$option" "$option =" ${short:+"$short"}; do
    read -ra words <<<"geruest $form"
    [[ ${words[-1]} == = ]] || words+=("")
    expect "values of $form" "$expected" "$(completions "${words[@]}")"
  done
done

# The operand: directories, whether they exist yet or not, never files.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/proj/inner" "$scratch/sub dir" "$scratch/-dash"
touch "$scratch/pfile" "$scratch/proj/notes.txt" "$scratch/file.txt"
cd "$scratch" || exit 1
expect "directories" '-dash|proj|sub dir' "$(completions geruest '')"
expect "directories starting with p" 'proj' "$(completions geruest p)"
expect "directories below proj/" 'proj/inner' "$(completions geruest proj/)"
expect "directory after a value" 'proj' "$(completions geruest --kind a p)"
expect "directory after an option without value" 'proj' "$(completions geruest --yes p)"
expect "directory after --" '-dash' "$(completions geruest -- -)"

finish
