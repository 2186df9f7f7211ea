# bash completion for geruest(1).
# Self-contained: it needs none of bash-completion's helpers, so that it also
# works when sourced from ~/.bashrc on a system without that package.

# Every option as geruest --help lists it. Options that take a value carry
# it after a colon: the words completed for it ("-" for none; "dir" never).
_geruest_options=(
  --kind:'a b c small medium react-native' -k:'a b c small medium react-native'
  --name:- --server:'express fastify' -s:'express fastify' --frontend:'cra vite'
  --backend-port:8800 --nginx-port:80 --frontend-port:3000 --deploy:'compose kubernetes'
  --yes -y --git --overwrite --pm:'npm pnpm yarn bun' --no-install --dry-run -n --help -h --version -V
)

# The entry of the option the word names, as getopt_long reads it: a long
# option may be abbreviated as long as only one option starts that way.
_geruest_option_entry() {
  local word=$1 entry name found=
  for entry in "${_geruest_options[@]}"; do
    name=${entry%%:*}
    if [[ $name == "$word" ]]; then
      printf '%s' "$entry"
      return 0
    fi
    if [[ $word == --?* && $name == "$word"* ]]; then
      [[ -n $found ]] && return 1 # ambiguous
      found=$entry
    fi
  done
  [[ -n $found ]] && printf '%s' "$found"
}

# The words for the value of the option the word names; fails when the
# option takes no value.
_geruest_values() {
  local entry
  entry=$(_geruest_option_entry "$1") || return 1
  [[ $entry == *:* ]] || return 1
  entry=${entry#*:}
  [[ $entry == - ]] || printf '%s' "$entry"
}

_geruest() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev='' prefix='' option='' values i options_ended=''
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # Where the value of an option is being typed. With "=" in COMP_WORDBREAKS
  # (bash's default) "--kind=me" arrives as the words "--kind" "=" "me", and
  # readline replaces only what follows the "="; without it, the word is whole
  # and the reply must repeat "--kind=".
  if [[ $cur == = && $prev == --* ]]; then
    option=$prev cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*} prefix=$option= cur=${cur#*=}
  elif [[ $prev == --?* || $prev =~ ^-[ynhV]*[ks]$ ]]; then
    # A value in a word of its own; "-yk" ends in the option that takes it.
    [[ $prev == --* ]] && option=$prev || option=-${prev: -1}
    _geruest_values "$option" >/dev/null || option=
  fi

  # "--" ends the options: from there on every word is the directory.
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options_ended=yes option= && break
  done

  if [[ -n $option ]]; then
    values=$(_geruest_values "$option") || return 0
    mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$values" -- "$cur")
    return 0
  fi

  if [[ $cur == -* && -z $options_ended ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_geruest_options[*]%%:*}" -- "$cur")
    return 0
  fi

  # The operand: the directory of the new project, existing or not.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _geruest geruest
