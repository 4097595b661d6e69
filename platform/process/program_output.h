// Where the output of a program kept apart from the terminal goes: to the screen, as text
// (the console implements it), never as raw bytes to the terminal.
#pragma once

#include <string_view>

namespace cdonline {

class ProgramOutput {
 public:
  virtual ~ProgramOutput() = default;
  // The next bytes the program wrote, as they came (a character or an escape sequence may be
  // split between two calls). Shown at once.
  virtual void Show(std::string_view bytes) = 0;
};

}  // namespace cdonline
