// cdonline DRIVEPREFIX CDNUMBER: puts one offline CD-ROM disc online in FAREA.DAT.
#include "app/program_driver.h"
#include "app/put_online.h"

namespace {

// RunProgram writes this to standard output as it stands when --help is the only argument, so the
// text carries its own last line end. The doubled backslashes show as single ones.
constexpr const char* kUsage =
    "Usage: cdonline DRIVEPREFIX CDNUMBER\n"
    "Puts offline CD-ROM disc CDNUMBER (1..9999) online in\n"
    "DRIVEPREFIX\\MWORK\\FAREA.DAT, after the command interpreter named by COMSPEC has\n"
    "copied the file to FAREA.006 (the copy is checked before any record changes).\n"
    "A drive letter X: stands for the directory in the environment variable\n"
    "DOS_DRIVE_X.\n"
    "Exit status: 0 when the disc was put online; 1 when nothing changed (the\n"
    "question was declined or the disc is not in the database); 2 when the command\n"
    "line has no valid disc number; after an error report, the error number (5-255).\n"
    "See cdonline(1); farea(1) shows the discs and the changes.\n";

}  // namespace

// PutCdOnline does not return to RunProgram: it ends by an exception, which RunProgram turns into
// the status returned here.
int main(int argc, char** argv) {
  return cdonline::RunProgram({"cdonline", kUsage, cdonline::PutCdOnline}, argc, argv);
}
