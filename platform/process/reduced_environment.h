// The environment of a program run for another user: only what it needs, as sudo's env_reset
// leaves it, so that the caller's secrets (tokens, paths, anything in its environment) do not
// reach a process that user can read.
#pragma once

#include <string>
#include <vector>

namespace cdonline {

// The entries of `environment` that the interpreter needs: COMSPEC, the DOS_DRIVE_ letters,
// PATH, TERM, the locale (LANG, LANGUAGE, LC_*) and the mark that the settings were taken
// (CDONLINE_SETTINGS_TAKEN), in their order.
std::vector<std::string> ReducedEnvironment(const std::vector<std::string>& environment);

}  // namespace cdonline
