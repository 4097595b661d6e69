// cdonline DRIVEPREFIX CDNUMBER: puts one offline CD-ROM disc online in FAREA.DAT.
#include "app/dry_run.h"
#include "app/program_driver.h"
#include "app/put_online.h"

namespace {

// Kept in step by hand with TakeOption and with the question in DryRunCdOnline. Unlike in
// cdoffline, -y has no exception here: the one question a put-online asks is answered whatever the
// disc number. The doubled backslashes print as single ones, so the operator reads
// DRIVEPREFIX\MWORK\FAREA.DAT.
constexpr const char* kUsage =
    "Usage: cdonline [OPTION]... DRIVEPREFIX CDNUMBER\n"
    "Puts offline CD-ROM disc CDNUMBER (1..9999) online in\n"
    "DRIVEPREFIX\\MWORK\\FAREA.DAT, after the command interpreter named by COMSPEC has\n"
    "copied the file to FAREA.006 (the copy is checked before any record changes).\n"
    "A drive letter X: stands for the directory in the environment variable\n"
    "DOS_DRIVE_X.\n"
    "  -n, --dry-run  show what a run would change, as lines on standard output;\n"
    "                 change nothing, ask nothing, start no interpreter\n"
    "  -y, --yes      answer Y to the question asked when a CD-ROM area is online\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "Options go in front of the drive prefix or after the number; -- ends them\n"
    "(a drive prefix that begins with - is given after --).\n"
    "Exit status: 0 when the disc was put online (for --dry-run: when a run\n"
    "would change records); 1 when nothing changed (the question was declined or\n"
    "the disc is not in the database); 2 when the command line has no valid disc\n"
    "number or an unknown option; after an error report, the error number (5-255).\n"
    "See cdonline(1); farea(1) shows the discs and the changes.\n";

}  // namespace

int main(int argc, char** argv) {
  // Same order of entries as in cdoffline's main: the function that changes records stands before
  // the dry run. The name given here should stay the one the usage text shows, since operators
  // type it.
  return cdonline::RunProgram({"cdonline", kUsage, cdonline::PutCdOnline, cdonline::DryRunCdOnline},
                              argc, argv);
}
