# Bash completion for cdonline, cdoffline, farea and doscmd.
#   cdonline PREFIX <Tab>       the offline disc numbers of PREFIX's database (farea --discs)
#   cdonline -<Tab>             the options, in front of the prefix or after the number
#   cdoffline <Tab>             the prefix as for cdonline; the number is the operator's own
#   farea PREFIX --disc <Tab>   the same; farea's options otherwise
#   a drive prefix              a directory, or X: for each DOS_DRIVE_X variable that is set

# The word $1 as the command will get it: quotes and backslashes removed, and a leading ~ or
# ~user expanded. Done by hand: eval on a typed word would run what it holds ($(...), `...`).
_cdonline_dequote() {
  local word=$1 out="" quote="" c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=""; else out+=$c; fi
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=""
      elif [[ $c == '\' && ${word:i+1:1} == [\$\`\"\\] ]]; then
        out+=${word:i+1:1}
        ((i++))
      else
        out+=$c
      fi
    elif [[ $c == '\' ]]; then
      out+=${word:i+1:1}
      ((i++))
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    else
      out+=$c
    fi
  done
  # Only an unquoted ~ at the start is expanded; the rest of the word stays as it is.
  [[ $word == \~* ]] && __expand_tilde_by_ref out
  printf '%s' "$out"
}

# Drive prefixes that start with the word being completed: X: for each DOS_DRIVE_X variable
# that is set, and directories, inserted quoted as file names are.
_cdonline_prefixes() {
  local cur name
  cur=$(_cdonline_dequote "$1")
  local -a drives=() directories=()
  for name in $(compgen -v DOS_DRIVE_); do
    [[ ${name#DOS_DRIVE_} == [A-Z] && "${name#DOS_DRIVE_}:" == "$cur"* ]] &&
      drives+=("${name#DOS_DRIVE_}:")
  done
  local directory
  while IFS= read -r directory; do directories+=("$directory"); done < <(compgen -d -- "$cur")
  ((${#directories[@]} > 0)) && compopt -o filenames 2>/dev/null
  COMPREPLY=("${drives[@]}" "${directories[@]}")
}

# The disc numbers of the database under drive prefix $1 (as typed) that start with $2.
_cdonline_discs() {
  local prefix
  prefix=$(_cdonline_dequote "$1")
  COMPREPLY=($(compgen -W "$(farea "$prefix" --discs 2>/dev/null)" -- "$2"))
}

# The options of cdonline and cdoffline, in front of the prefix or after the number.
_cdonline_options="--dry-run -n --yes -y --help -h --version"

# Sets _cdonline_place to where word $cword stands among the words that are no options in
# front: 0 an option, 1 the drive prefix, 2 the number, 3 past it; _cdonline_prefix_word to
# the index of the prefix's word. "--" ends the options in front.
_cdonline_where() {
  local i=1 word
  while ((i < cword)); do
    word=${words[i]}
    if [[ $word == -- ]]; then
      ((i++))
      break
    fi
    [[ " $_cdonline_options " == *" $word "* ]] || break
    ((i++))
  done
  _cdonline_prefix_word=$i
  if ((cword < i)); then
    _cdonline_place=0
  else
    _cdonline_place=$((cword - i + 1))
  fi
}

_cdonline_complete() {
  local offerDiscs=$1 cur prev words cword _cdonline_place _cdonline_prefix_word
  _init_completion -n : || return
  COMPREPLY=()
  _cdonline_where
  if [[ $cur == -* && ${words[_cdonline_prefix_word - 1]} != -- ]] &&
    ((_cdonline_place == 1 || _cdonline_place >= 3)); then
    COMPREPLY=($(compgen -W "$_cdonline_options" -- "$cur"))
  elif ((_cdonline_place == 1)); then
    _cdonline_prefixes "$cur"
  elif ((_cdonline_place == 2 && offerDiscs)); then
    _cdonline_discs "${words[_cdonline_prefix_word]}" "$cur"
  fi
  __ltrim_colon_completions "$cur"
}

_cdonline() { _cdonline_complete 1; }

# The disc number is the one the operator gives the disc leaving the drive: the numbers in
# use would be no help, so nothing is offered for it.
_cdoffline() { _cdonline_complete 0; }

_farea() {
  local cur prev words cword
  _init_completion -n : || return
  COMPREPLY=()
  if [[ $prev == --disc ]]; then
    local prefix="" word
    for word in "${words[@]:1:cword-1}"; do
      [[ $word != -* && -z $prefix ]] && prefix=$word
    done
    [[ -n $prefix ]] && _cdonline_discs "$prefix" "$cur"
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--disc --json --discs --changes --help --version" -- "$cur"))
  else
    _cdonline_prefixes "$cur"
  fi
  __ltrim_colon_completions "$cur"
}

_doscmd() {
  local cur prev words cword
  _init_completion || return
  case $cword in
    1) COMPREPLY=($(compgen -W "/C --help --version" -- "$cur")) ;;
    2) COMPREPLY=($(compgen -W "copy" -- "$cur")) ;;
  esac
}

complete -F _cdonline cdonline
complete -F _cdoffline cdoffline
complete -F _farea farea
complete -F _doscmd doscmd
