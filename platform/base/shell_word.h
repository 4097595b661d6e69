// Text as an operator types it into a shell.
#pragma once

#include <string>
#include <string_view>

namespace cdonline {

// `text` as one word of a POSIX shell command line: as it stands where no character of it means
// anything to a shell, else in single quotes (a quote in it as '\'').
std::string ShellWord(std::string_view text);

}  // namespace cdonline
