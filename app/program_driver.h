// What cdonline and cdoffline do alike around their procedures: the standard descriptors, the
// caller's rights, the options (--help, --version, --dry-run, --yes), the settings file, the
// signals, the console on the terminal or in plain mode, the Linux services as the run's host
// under a RunScope, and after the run the line on standard error, the system log line and the
// exit status.
#pragma once

#include <string_view>

#include "app/command_options.h"
#include "app/dry_run.h"

namespace cdonline {

struct Program {
  const char* name;   // "cdonline": in every line it writes and in the system log
  const char* usage;  // the text of --help
  // The procedure, run with the command text (the arguments joined with one blank each, the
  // options in front taken away) and the options; never returns.
  void (*procedure)(std::string_view commandLine, const RunOptions& options);
  // The same as a dry run, its findings given to the output; never returns.
  void (*dryRun)(std::string_view commandLine, const RunOptions& options, const FindingOutput& say);
};

// The whole process of `program` for main's arguments; returns main's exit status.
int RunProgram(const Program& program, int argc, char** argv);

}  // namespace cdonline
