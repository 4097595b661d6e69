// doscmd /C COMMANDTEXT: a small DOS-style command interpreter that knows one command, copy.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/own_rights.h"
#include "platform/files/environment.h"
#include "platform/files/settings_file.h"
#include "platform/files/standard_descriptors.h"
#include "platform/files/standard_output.h"
#include "tools/doscmd/dos_command.h"
#include "tools/doscmd/temporary_file.h"

int main(int argc, char** argv) {
  cdonline::StartWithOwnRights("doscmd");
  if (!cdonline::OpenClosedStandardDescriptors()) return 1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "Usage: doscmd /C COMMANDTEXT\n"
        "Runs one command. The only command is: copy SOURCE DESTINATION\n"
        "Names are DOS paths; X: stands for the directory in DOS_DRIVE_X. See doscmd(1).\n",
        stdout);
    return cdonline::FinishStandardOutput("doscmd") ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("doscmd %s\n", CDONLINE_VERSION);
    return cdonline::FinishStandardOutput("doscmd") ? 0 : 1;
  }
  if (argc < 2 || (std::strcmp(argv[1], "/C") != 0 && std::strcmp(argv[1], "/c") != 0)) {
    std::fputs("Usage: doscmd /C COMMANDTEXT\n", stderr);
    return 2;
  }
  std::vector<std::string> environment = cdonline::EnvironmentOfThisProcess();
  cdonline::HostSettings settings = cdonline::TakeHostSettings("doscmd", environment);
  std::fputs(settings.notes.c_str(), stderr);
  environment = cdonline::WithEntriesItLacks(std::move(environment), settings.entries);
  cdonline::RemoveTemporaryFileOnSignals();
  // A copy past the file-size limit fails with EFBIG, which the complaint names, instead of
  // ending doscmd by the signal.
  std::signal(SIGXFSZ, SIG_IGN);
  std::string commandText;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) commandText += ' ';
    commandText += argv[i];
  }
  cdonline::CommandOutcome outcome =
      cdonline::RunDosCommand(commandText, cdonline::LookUpIn(environment));
  for (const std::string& line : outcome.lines) std::printf("%s\n", line.c_str());
  bool written = cdonline::FinishStandardOutput("doscmd");
  return outcome.succeeded && written ? 0 : 1;
}
