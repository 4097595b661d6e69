#!/usr/bin/env bash
# The completion of the four programs, through bash's own completion machinery: each case
# sets the command line as bash would and compares what the completion offers.
# Arguments: the completion file, the folder of the built farea, the example database.
# Exit 77 (skipped) where bash-completion is not installed.

completion=$(realpath "$1") programs=$(realpath "$2") example=$(realpath "$3")
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "bash-completion is not installed"; exit 77; }
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"
export PATH="$programs:$PATH" DOS_DRIVE_C=$example
unset DOS_DRIVE_D
# In an empty folder, so that the directories offered are only those of the cases.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0

# offers WANT LINE: completes LINE (the cursor at its end) and compares the offers.
offers() {
  local want=$1 line=$2
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
  read -r -a COMP_WORDS <<< "$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]:-}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [[ $got != "$want" ]]; then
    echo "FAILED: '$line' offers '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

offers "3 5 7 " "cdonline C: "
offers "7 " "cdonline C: 7"
offers "3 5 7 " "farea C: --disc "
offers "--disc --discs " "farea C: --d"
offers "--changes " "farea C: --c"
offers "C: " "cdonline C"
offers "C: " "cdoffline C"
offers " " "cdoffline C: "
# The options, in front of the prefix and after the number; the prefix and number after them.
offers "--dry-run " "cdonline --d"
offers "--yes " "cdonline C: 7 --y"
offers "--dry-run --help --version --yes " "cdoffline C: 12 --"
offers "C: " "cdonline --yes C"
offers "3 5 7 " "cdonline -n -y C: "
offers "C: " "cdonline -- C"
offers "/C " "doscmd /"
offers "copy " "doscmd /C c"
mkdir -p "$scratch/bbs-one"
offers "$scratch/bbs-one " "cdonline $scratch/bbs"
offers "bbs-one " "farea bb"
offers "$scratch/bbs-one " "cdoffline $scratch/bbs"
# The prefix as the command gets it, whatever quoting it was typed with.
offers "3 5 7 " "cdonline '$example' "
offers "3 5 7 " "cdonline \"$example\" "
offers "3 5 7 " "cdonline ${example//\//\\/} "
HOME=$(dirname "$example") offers "3 5 7 " "cdonline ~/$(basename "$example") "
# A word that would run a command if it were evaluated is only ever read.
offers " " "cdonline \$(>$scratch/ran) "
[[ -e $scratch/ran ]] && { echo "FAILED: completing ran a command"; failures=$((failures + 1)); }
exit $((failures > 0))
