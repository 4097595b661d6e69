// Starting another program and waiting for it to end, as the core asks for it; the host's
// runner (platform/process/process.h) implements it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_fs.h"

namespace cdonline {

// How a started program ended: its exit code, or the signal that ended it; and, where its
// output passed through this process on its way (relayed from a program run apart, or on to
// plain mode's transcript), the last lines of it that hold more than blanks, the last one
// last (none when it wrote nothing but blanks).
struct ProgramEnd {
  int exitCode = 0;
  int signalNumber = 0;  // 0 when it exited
  bool outputSeen = false;
  std::vector<std::string> lastLines;
};

struct ProgramResult {
  DosStatus status;  // of the start
  ProgramEnd end;    // once it started
  bool Ok() const { return status.Ok(); }
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Starts the program that `dosPath` names (drive letters looked up in `environment`) with
  // `arguments` and a copy of `environment`, waits for it to end and tells how it ended.
  // Fails with the DOS code of a start failure: 2 no such file, 3 no such directory, 5 access
  // denied, 8 out of memory, 11 not a program.
  virtual ProgramResult Run(std::string_view dosPath, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) = 0;
  // What a start of the program `dosPath` names would meet, without starting anything: the
  // codes of Run's start failures that can be told beforehand (2, 3, and 5 for a directory or
  // a file this process may not execute).
  virtual DosStatus CheckStart(std::string_view dosPath,
                               const std::vector<std::string>& environment) = 0;
};

}  // namespace cdonline
