#!/bin/sh
# Runs cdonline on a fresh copy of the example database, so the committed description and
# the generated database are never changed. Arguments: the generated database directory, the
# directory for the copy, the cdonline program, the doscmd program, and the Offline CD number.
set -eu
database=$1 run=$2 cdonline=$3 doscmd=$4 disc=$5
rm -rf "$run"
mkdir -p "$run"
cp -R "$database/MWORK" "$run/MWORK"
echo "Example database copied to $run; running: cdonline C: $disc"
sleep 1
status=0
DOS_DRIVE_C=$run COMSPEC=$doscmd "$cdonline" C: "$disc" || status=$?
echo
echo "cdonline ended with exit status $status. Files now in $run/MWORK:"
ls -l "$run/MWORK"
