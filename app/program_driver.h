// What cdonline and cdoffline do alike around their procedures: the standard descriptors, the
// caller's rights, --help and --version, the settings file, the signals, the console on the
// terminal or in plain mode, the Linux services as the run's host under a RunScope, and after
// the run the line on standard error, the system log line and the exit status.
#pragma once

#include <string_view>

namespace cdonline {

struct Program {
  const char* name;   // "cdonline": in every line it writes and in the system log
  const char* usage;  // the text of --help
  // The procedure, run with the arguments joined with one blank each; never returns.
  void (*procedure)(std::string_view commandLine);
};

// The whole process of `program` for main's arguments; returns main's exit status.
int RunProgram(const Program& program, int argc, char** argv);

}  // namespace cdonline
