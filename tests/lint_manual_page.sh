#!/bin/sh
# Lints one manual page with mandoc's and groff's strictest checks; any message fails.
# Exit 77 (skipped) where mandoc is not installed.
page=$1
command -v mandoc >/dev/null 2>&1 || { echo "mandoc is not installed"; exit 77; }
messages=$( { mandoc -T lint -W warning "$page"; groff -man -ww -z "$page"; } 2>&1 )
[ -z "$messages" ] || { printf '%s\n' "$messages"; exit 1; }
