// cdoffline DRIVEPREFIX CDNUMBER: puts the online CD-ROM areas of FAREA.DAT offline as one
// Offline CD, the disc that leaves the drive in a disc swap.
#include "app/dry_run.h"
#include "app/program_driver.h"
#include "app/put_offline.h"

namespace {

constexpr const char* kUsage =
    "Usage: cdoffline [OPTION]... DRIVEPREFIX CDNUMBER\n"
    "Puts every online CD-ROM area of DRIVEPREFIX\\MWORK\\FAREA.DAT offline as\n"
    "Offline CD CDNUMBER (1..9999), after the command interpreter named by COMSPEC\n"
    "has copied the file to FAREA.006 (the copy is checked before any record\n"
    "changes). A drive letter X: stands for the directory in the environment\n"
    "variable DOS_DRIVE_X.\n"
    "  -n, --dry-run  show what a run would change, as lines on standard output;\n"
    "                 change nothing, ask nothing, start no interpreter\n"
    "  -y, --yes      answer Y to \"Put them offline as Offline CD # N ?\"; never to\n"
    "                 the one asked when disc N already exists (that run ends 1)\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "Options go in front of the drive prefix or after the number; -- ends them\n"
    "(a drive prefix that begins with - is given after --).\n"
    "Exit status: 0 when the areas were put offline (for --dry-run: when a run\n"
    "would change records); 1 when nothing changed (no CD-ROM area is online, or\n"
    "the question was declined); 2 when the command line has no valid disc number\n"
    "or an unknown option; after an error report, the error number (5-255).\n"
    "See cdoffline(1) and cdonline(1); farea(1) shows the discs and the changes.\n";

}  // namespace

int main(int argc, char** argv) {
  // The entries go by position: program name, usage text, the function that changes records, then
  // the dry run, which ends through EndRun and does not return here.
  return cdonline::RunProgram(
      {"cdoffline", kUsage, cdonline::PutCdOffline, cdonline::DryRunCdOffline}, argc, argv);
}
