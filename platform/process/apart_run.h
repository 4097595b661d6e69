// A program run apart from this process's terminal and descriptors: in a session of its own,
// on a pseudo-terminal of its own (or, where the run has no terminal, with /dev/null for input
// and a pipe for output), whose output is relayed to the screen as text, as `su --pty` does.
// So a program of another user never holds the caller's terminal or any descriptor of the
// caller's, during the run or after it.
#pragma once

#include <spawn.h>

#include <string>

#include "platform/process/process.h"

namespace cdonline {

struct SpawnRequest {
  const std::string& path;
  char* const* argv;
  char* const* envp;
  const posix_spawnattr_t* attributes;  // with POSIX_SPAWN_SETSID among its flags
};

// Starts `request` apart and relays until the program ends: its output to `output` (dropped
// when null), and, where `terminal` is the run's terminal and standard input reads it, the
// keys typed there to the program's own terminal, raw as they come (Ctrl+C is its interrupt
// there). A break the run's terminal sends to this process meanwhile (SIGINT or SIGQUIT from
// a key, not from kill) is passed to the program's process group; others are ignored, as
// system(3) does. Ends when the program ends, with what it wrote before its end; a process
// it leaves holding its output is not waited for; the end tells the last lines of that output
// (OutputTail). Fails with the DOS code of a start failure.
ProgramResult RunApart(const SpawnRequest& request, Terminal* terminal, ProgramOutput* output);

// The end that a wait status tells.
ProgramEnd ProgramEndOf(int waitStatus);

}  // namespace cdonline
