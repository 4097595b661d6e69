// Starting another program on the host and waiting for it to end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process/program_output.h"
#include "platform/services/program_runner.h"
#include "platform/terminal/terminal.h"

namespace cdonline {

// When a program is kept apart from this process's terminal and descriptors: when this
// process works as another user than the one who started it (WorksAsAnotherUser), or always
// (for tests of the relay).
enum class KeepApart { kWhenAnotherUser, kAlways };

// Runs programs on the host. While one runs, the terminal (when the run has one) is handed to
// it, in its normal mode with the cursor shown; SIGINT and SIGQUIT are ignored here while the
// program gets their default handling, unless they were ignored when this program started
// (NoteSignalsIgnoredAtStart): those stay ignored there. Whatever the run has to show must be
// sent before. Without a terminal (plain mode), where standard output is no terminal either,
// the program's standard output (and its standard error where that is the same file)
// passes through a pipe of this process's on to standard output unchanged, so that the end
// tells its last lines; the program sees no terminal there either way.
//
// Kept apart (see KeepApart), the program gets none of this process's descriptors and not its
// terminal: it runs in a session of its own, on a pseudo-terminal of its own where the run has
// a terminal (keys typed on the terminal meanwhile are passed to it, so Ctrl+C is its own
// interrupt), else with standard input /dev/null and its output on a pipe. Its output is given
// to `output` as it comes, until the program ends (not its output: a process it leaves behind
// holding the output is not waited for). It gets only the environment it needs
// (ReducedEnvironment). A break that the run's own terminal sends meanwhile (its keys are not
// raw in plain mode) is passed on to it.
class HostProgramRunner : public ProgramRunner {
 public:
  HostProgramRunner(Terminal* terminal, ProgramOutput* output,
                    KeepApart apart = KeepApart::kWhenAnotherUser)
      : terminal_(terminal), output_(output), apart_(apart) {}
  ProgramResult Run(std::string_view dosPath, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) override;
  DosStatus CheckStart(std::string_view dosPath,
                       const std::vector<std::string>& environment) override;

 private:
  Terminal* terminal_;
  ProgramOutput* output_;
  KeepApart apart_;
};

}  // namespace cdonline
