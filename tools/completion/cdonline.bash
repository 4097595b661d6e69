# Bash completion for cdonline, farea and doscmd.
#   cdonline PREFIX <Tab>       the offline disc numbers of PREFIX's database (farea --discs)
#   farea PREFIX --disc <Tab>   the same; farea's options otherwise
#   a drive prefix              a directory, or X: for each DOS_DRIVE_X variable that is set

# Drive prefixes that start with the word being completed.
_cdonline_prefixes() {
  local cur=$1 name
  for name in $(compgen -v DOS_DRIVE_); do
    [[ ${name#DOS_DRIVE_} == [A-Z] ]] && COMPREPLY+=("${name#DOS_DRIVE_}:")
  done
  COMPREPLY=($(compgen -W "${COMPREPLY[*]}" -- "$cur"))
  local directory
  while IFS= read -r directory; do COMPREPLY+=("$directory"); done < <(compgen -d -- "$cur")
}

# The disc numbers of the database under drive prefix $1 that start with $2.
_cdonline_discs() {
  COMPREPLY=($(compgen -W "$(farea "$1" --discs 2>/dev/null)" -- "$2"))
}

_cdonline() {
  local cur prev words cword
  _init_completion -n : || return
  COMPREPLY=()
  case $cword in
    1) _cdonline_prefixes "$cur" ;;
    2) _cdonline_discs "${words[1]}" "$cur" ;;
  esac
  __ltrim_colon_completions "$cur"
}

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
complete -F _farea farea
complete -F _doscmd doscmd
