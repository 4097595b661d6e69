// cdoffline DRIVEPREFIX CDNUMBER: puts the online CD-ROM areas of FAREA.DAT offline as one
// Offline CD, the disc that leaves the drive in a disc swap.
#include "app/program_driver.h"
#include "app/put_offline.h"

namespace {

constexpr const char* kUsage =
    "Usage: cdoffline DRIVEPREFIX CDNUMBER\n"
    "Puts every online CD-ROM area of DRIVEPREFIX\\MWORK\\FAREA.DAT offline as\n"
    "Offline CD CDNUMBER (1..9999), after the command interpreter named by COMSPEC\n"
    "has copied the file to FAREA.006 (the copy is checked before any record\n"
    "changes). A drive letter X: stands for the directory in the environment\n"
    "variable DOS_DRIVE_X.\n"
    "Exit status: 0 when the areas were put offline; 1 when nothing changed (no\n"
    "CD-ROM area is online, or the question was declined); 2 when the command line\n"
    "has no valid disc number; after an error report, the error number (5-255).\n"
    "See cdoffline(1) and cdonline(1); farea(1) shows the discs and the changes.\n";

}  // namespace

int main(int argc, char** argv) {
  return cdonline::RunProgram({"cdoffline", kUsage, cdonline::PutCdOffline}, argc, argv);
}
