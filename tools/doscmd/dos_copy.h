// The copy command of doscmd: one file to another, through the DOS path layer, never leaving
// a half-written destination behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_path.h"

namespace cdonline {

struct CopyOutcome {
  bool copied = false;
  std::string message;  // the DOS-style complaint when nothing was copied
};

// Copies the bytes of `source` into a temporary file in the destination's directory, flushes
// it to the disk and renames it over `destination`, so the destination is either its old
// self or a complete copy. A destination that does not exist is created with its name in
// upper case. The copy has the permission bits of the source less the umask (never a set-id
// or sticky bit), whatever an older destination had, and belongs to the user who copies; on
// a file system that refuses to set them (FAT, exFAT), the mode it gives stands where it is
// no wider than that, else the copy is refused. A
// symbolic link at the destination is replaced, never followed. Where the directory lets no
// file be made, an existing destination is written in place, but only a regular file with
// one name that this user owns.
CopyOutcome CopyDosFile(std::string_view source, std::string_view destination,
                        const EnvironmentLookup& environment);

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
