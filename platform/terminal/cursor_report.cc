/*
 * Writes a cursor request to a terminal and picks the answer out of the input that follows.
 * AskCursorPosition hands over to AwaitCursorReport, which gathers input until FindCursorReport
 * accepts it, the time is up, reading fails or the size limit is reached.
 */
#include "platform/terminal/cursor_report.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <charconv>
#include <chrono>

#include "platform/base/fd_io.h"

namespace cdonline {
namespace {

constexpr auto kAnswerWait = std::chrono::milliseconds(1000);
constexpr size_t kLongestInput = 256;  // beyond this no answer is coming

// Reads a decimal number of 1..4 digits at `at`; advances past it.
std::optional<int> NumberAt(std::string_view input, size_t& at) {
  size_t end = at;
  while (end < input.size() && end - at < 4 && input[end] >= '0' && input[end] <= '9') ++end;
  int value = 0;
  if (end == at || std::from_chars(input.data() + at, input.data() + end, value).ec != std::errc())
    return std::nullopt;
  // Moved only on success. A fifth digit is left at `at`, where the caller's check for `;` or `R`
  // then fails.
  at = end;
  return value;
}

}  // namespace

std::optional<CellPosition> FindCursorReport(std::string_view input) {
  for (size_t start = input.find('\x1b'); start != std::string_view::npos;
       start = input.find('\x1b', start + 1)) {
    size_t at = start + 1;
    // A mismatch gives up this Escape only; the search resumes at the next one, so an arrow key
    // typed before the answer is skipped.
    if (at >= input.size() || input[at] != '[') continue;
    ++at;
    std::optional<int> row = NumberAt(input, at);
    if (!row || at >= input.size() || input[at] != ';') continue;
    ++at;
    std::optional<int> col = NumberAt(input, at);
    if (!col || at >= input.size() || input[at] != 'R') continue;
    if (*row < 1 || *col < 1) continue;
    return CellPosition{*row, *col};
  }
  return std::nullopt;
}

std::optional<CellPosition> AskCursorPosition(int fd, const std::string& request) {
  int flags = fcntl(fd, F_GETFL);
  // The answer is read from the descriptor the request went to, so it must be open for both
  // reading and writing.
  if (request.empty() || flags < 0 || (flags & O_ACCMODE) != O_RDWR) return std::nullopt;
  if (!WriteAll(fd, request)) return std::nullopt;
  return AwaitCursorReport(fd, kAnswerWait);
}

std::optional<CellPosition> AwaitCursorReport(int fd, std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  std::string input;
  while (input.size() < kLongestInput) {
    // Worked out afresh on each pass, so signals and typed bytes do not lengthen the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLIN) == 0) return std::nullopt;
    char chunk[64];
    ssize_t got = ReadRetrying(fd, chunk, sizeof chunk);
    if (got <= 0) return std::nullopt;
    input.append(chunk, static_cast<size_t>(got));
    // Searches all input so far, because an answer may be split between two reads.
    if (std::optional<CellPosition> found = FindCursorReport(input)) return found;
  }
  return std::nullopt;
}

}  // namespace cdonline
