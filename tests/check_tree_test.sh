#!/usr/bin/env bash
# tools/check-tree on small files of each kind: each case is a file's text and the findings
# expected in it (the line numbers), none for the legitimate lines that look alike.
# Argument: the check script.

check=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "${scratch:?}"' EXIT
cd "$scratch" || exit 1
failures=0

# finds NAME WANT TEXT: writes TEXT to NAME and compares the lines check-tree reports.
finds() {
  local name=$1 want=$2 text=$3
  printf '%b' "$text" > "$name"
  local got
  got=$("$check" "$name" 2> /dev/null | sed 's/^[^:]*:\([0-9]*\):.*/\1/' | tr '\n' ' ')
  if [[ $got != "$want" ]]; then
    echo "FAILED: $name: findings on lines '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

# Includes that climb out with .., in any spelling; those that stay inside the roots pass.
finds climbs.cc "1 2 3 4 " '#include "../app/console.h"\n#include "areadb/../app/console.h"\n  #  include <../platform/host/host.h>\n#include ".."\n'
finds climbs.h "2 " '#include "app/console.h"\n#include "../app/console.h"\n'
finds stays.cc "" '#include "areadb/area_file.h"\n#include "a..b.h"\n#include <vector>\n// "../app/console.h" in a comment\n'
# A note may quote such an include: only C++ sources are held to the rule.
finds note.md "" 'Today this compiles:\n\n    #include "../app/console.h"\n'
# A conflict as git leaves it, in the plain and the diff3 style, and with CRLF line ends.
finds conflict.md "2 4 6 " 'text\n<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> other\n'
finds diff3.cc "1 3 5 7 " '<<<<<<< HEAD\nours\n||||||| base\nbase\n=======\ntheirs\n>>>>>>> other\n'
finds crlf.txt "1 2 3 " '<<<<<<<\r\n=======\r\n>>>>>>>\r\n'
# Markdown underlines and rules of = and lines that only start like a marker are text.
finds setext.md "" 'Title\n=======\n\nLonger title\n========\n<<<<<<<<\n>>>>>>>>x\n<<<<<<<x\n'
# A file of bytes is not read as text.
finds binary.dat "" '\0\n<<<<<<< HEAD\n'

# The exit status: 1 with a finding, 0 without.
printf '<<<<<<< HEAD\n' > marked.txt
"$check" marked.txt > /dev/null 2>&1 && { echo "FAILED: a finding exits with 0"; failures=$((failures + 1)); }
printf 'clean\n' > clean.txt
"$check" clean.txt > /dev/null 2>&1 || { echo "FAILED: a clean file exits with non-0"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "every case passed"
