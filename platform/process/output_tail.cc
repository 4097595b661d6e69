/*
 * Reduces a stream of bytes to its last lines of text. State kept in the members lets a line or an
 * escape sequence span two calls; each line feed moves the collected line to a short list.
 */
#include "platform/process/output_tail.h"

namespace cdonline {
namespace {

std::string Trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

void OutputTail::EndLine() {
  std::string line = Trimmed(current_);
  // Added after trimming, so a kept line may reach kLineBytes plus three.
  if (cut_) line += "...";
  current_.clear();
  cut_ = false;
  returned_ = false;
  if (line.empty()) return;
  lines_.push_back(std::move(line));
  if (lines_.size() > kLines) lines_.erase(lines_.begin());
}

void OutputTail::Feed(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (escape_ == Escape::kStarted) {
      escape_ = byte == '['   ? Escape::kControlSequence
                : byte == ']' ? Escape::kOperatingSystem
                              : Escape::kNone;
      continue;
    }
    if (escape_ == Escape::kControlSequence) {
      // In ESC [ 3 1 m the digits lie below 0x40, and the m ends the sequence.
      if (byte >= 0x40 && byte <= 0x7e) escape_ = Escape::kNone;
      continue;
    }
    if (escape_ == Escape::kOperatingSystem) {
      // Ended by BEL, or by ESC \ (whose backslash the escape's start then takes).
      if (byte == 0x07) escape_ = Escape::kNone;
      if (byte == 0x1b) escape_ = Escape::kStarted;
      continue;
    }
    if (byte == 0x1b) {
      escape_ = Escape::kStarted;
    } else if (byte == '\n') {
      EndLine();
    } else if (byte == '\r') {
      returned_ = true;  // a terminal's line end, or the line written again from its start
    } else if (byte < 0x20 && byte != '\t') {
      continue;
    } else if (byte != 0x7f) {
      // Old text is cleared only once new text follows: "done\r\n" keeps "done", while "10%\r20%"
      // leaves "20%".
      if (returned_) {
        current_.clear();
        cut_ = false;
        returned_ = false;
      }
      if (current_.size() < kLineBytes) {
        current_ += byte == '\t' ? ' ' : c;
      } else {
        cut_ = true;
      }
    }
  }
}

std::vector<std::string> OutputTail::Lines() const {
  // The unfinished line is ended on a copy, so later bytes can still continue it here.
  OutputTail copy = *this;
  copy.EndLine();
  return copy.lines_;
}

}  // namespace cdonline
