// A screen that shows nothing: for a run that reports in lines alone (a dry run), so that
// neither the terminal nor a transcript on standard output is taken for it.
#pragma once

#include "platform/terminal/display.h"

namespace cdonline {

class NoScreen : public Display {
 public:
  ScreenSize Size() const override { return {}; }
  void PutCell(int, int, std::uint8_t, std::uint8_t) override {}
  void SetCursor(int, int) override {}
  void ScrollUp(std::uint8_t) override {}
  void Clear(std::uint8_t) override {}
  void Flush() override {}
  void RestoreCursorShape() override {}
  void Finish() override {}
};

}  // namespace cdonline
