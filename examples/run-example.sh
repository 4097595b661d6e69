#!/bin/sh
# Runs cdonline on a fresh copy of the example database, so the committed description and
# the generated database are never changed, and shows farea's view before and after.
# Arguments: the generated database directory, the directory for the copy, the cdonline,
# doscmd and farea programs, and the Offline CD number.
set -eu
database=$1 run=$2 cdonline=$3 doscmd=$4 farea=$5 disc=$6
rm -rf "$run"
mkdir -p "$run"
cp -R "$database/MWORK" "$run/MWORK"
echo "The example database, copied to $run:"
echo
DOS_DRIVE_C=$run "$farea" C:
echo
echo "Running: DOS_DRIVE_C=$run COMSPEC=$doscmd cdonline C: $disc"
status=0
DOS_DRIVE_C=$run COMSPEC=$doscmd "$cdonline" C: "$disc" || status=$?
echo
echo "cdonline ended with exit status $status. The database now:"
echo
DOS_DRIVE_C=$run "$farea" C:
echo
echo "What the run changed (farea C: --changes):"
DOS_DRIVE_C=$run "$farea" C: --changes || true
