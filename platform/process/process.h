// Starting another program and waiting for it to end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_fs.h"
#include "platform/terminal/terminal.h"

namespace cdonline {

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Starts the program that `dosPath` names (drive letters looked up in `environment`) with
  // `arguments` and a copy of `environment`, and waits for it to end. Its exit code is not
  // reported. Fails with the DOS code of a start failure: 2 no such file, 3 no such
  // directory, 5 access denied, 8 out of memory, 11 not a program.
  virtual DosStatus Run(std::string_view dosPath, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) = 0;
};

// Runs programs on the host. While one runs, the terminal (when the run has one) is handed to
// it, in its normal mode with the cursor shown; SIGINT and SIGQUIT are ignored here while the
// program gets their default handling, unless they were ignored when this program started
// (NoteSignalsIgnoredAtStart): those stay ignored there. Whatever the run has to show must be
// sent before.
class HostProgramRunner : public ProgramRunner {
 public:
  explicit HostProgramRunner(Terminal* terminal) : terminal_(terminal) {}
  DosStatus Run(std::string_view dosPath, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment) override;

 private:
  Terminal* terminal_;
};

}  // namespace cdonline
