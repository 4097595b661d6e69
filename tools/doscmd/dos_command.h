// doscmd's one command, "copy SRC DST": the command text parsed, the copy run, and the lines
// it prints, in DOS's words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_path.h"

namespace cdonline {

// One command text, split at blanks only: no redirection, pipes, "+" or variables.
struct DosCommand {
  enum class Kind { kEmpty, kCopy, kBadSyntax, kUnknown };
  Kind kind = Kind::kEmpty;
  std::string source;  // for kCopy
  std::string destination;
};
DosCommand ParseDosCommand(std::string_view commandText);

// Runs one command text: "copy SRC DST". Returns the lines to print and whether the command
// succeeded.
struct CommandOutcome {
  bool succeeded = false;
  std::vector<std::string> lines;
};
CommandOutcome RunDosCommand(std::string_view commandText, const EnvironmentLookup& environment);

}  // namespace cdonline
