// Asking a terminal where its cursor stands: the request is written, and the answer,
// ESC [ row ; col R, comes back as input.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/display.h"

namespace cdonline {

// The position in the first complete answer in `input`, which may hold typed bytes before it.
std::optional<CellPosition> FindCursorReport(std::string_view input);

// Writes `request` to the terminal at `fd` and reads its answer, giving up after a second.
// Nothing when the request is empty, `fd` cannot be read, or no answer comes. Bytes typed
// before the answer are consumed.
std::optional<CellPosition> AskCursorPosition(int fd, const std::string& request);

// Reads the terminal at `fd` until an answer comes (its position) or `wait` has passed
// (nothing); everything read is consumed. For an answer that comes after AskCursorPosition
// gave up.
std::optional<CellPosition> AwaitCursorReport(int fd, std::chrono::milliseconds wait);

}  // namespace cdonline
