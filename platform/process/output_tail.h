// The end of a program's output as it passes through this process, kept so that a failure
// line can quote what the program said last (a copy's complaint, say).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process/program_output.h"

namespace cdonline {

class OutputTail {
 public:
  // The lines kept, and how much of each.
  static constexpr size_t kLines = 2;
  static constexpr size_t kLineBytes = 200;

  // The next bytes the program wrote (a line may be split between two calls).
  void Feed(std::string_view bytes);
  // The last kLines lines that hold more than blanks, the last one last, blanks at either
  // end removed: escape sequences and control bytes dropped, a tab as a blank, a carriage
  // return starting its line again; a line longer than kLineBytes cut there with "...". The
  // line the output ended in counts too, though no line end followed it.
  std::vector<std::string> Lines() const;

 private:
  void EndLine();

  std::vector<std::string> lines_;
  std::string current_;
  bool cut_ = false;
  bool returned_ = false;  // a carriage return came, and nothing of the line since
  // Inside an escape sequence: after ESC, after "ESC [" until its final byte, and after
  // "ESC ]" (a title, say) until BEL or ESC \.
  enum class Escape { kNone, kStarted, kControlSequence, kOperatingSystem } escape_ = Escape::kNone;
};

// Passes a program's output on to `next` (none: dropped) and keeps its tail.
class TailedOutput : public ProgramOutput {
 public:
  explicit TailedOutput(ProgramOutput* next) : next_(next) {}
  void Show(std::string_view bytes) override {
    tail.Feed(bytes);
    if (next_ != nullptr) next_->Show(bytes);
  }
  OutputTail tail;

 private:
  ProgramOutput* next_;
};

}  // namespace cdonline
