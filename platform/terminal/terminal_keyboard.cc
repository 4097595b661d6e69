#include "platform/terminal/terminal_keyboard.h"

#include <poll.h>
#include <array>
#include <cerrno>

#include "platform/base/fd_io.h"

namespace cdonline {
namespace {
// How long the rest of an escape sequence may take to arrive before a lone Escape counts
// as the Escape key.
constexpr int kEscapeTimeMs = 25;
}  // namespace

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, int fd, Display& screen)
    : terminal_(terminal),
      fd_(fd),
      screen_(screen),
      seenContinues_(terminal.Continues()),
      table_(BuildKeyTable([&terminal](const char* name) { return terminal.String(name); })) {}

bool TerminalKeyboard::ReadMore(Wait wait) {
  if (endOfInput_) return false;
  pollfd request{fd_, POLLIN, 0};
  int timeout = wait == Wait::kForever ? -1 : wait == Wait::kEscapeTime ? kEscapeTimeMs : 0;
  int ready;
  for (;;) {
    // Never read in the background, where a read would stop the program (SIGTTIN) and the
    // line typed is the shell's. A stop and continue comes here while a key is awaited: the
    // screen, flushed, finds the continue and is drawn again.
    terminal_.WaitForForeground();
    if (terminal_.Continues() != seenContinues_) {
      seenContinues_ = terminal_.Continues();
      screen_.Flush();
    }
    ready = poll(&request, 1, timeout);
    if (ready >= 0 || errno != EINTR) break;
  }
  if (ready <= 0) return false;
  std::array<std::uint8_t, 256> buffer{};
  ssize_t got = ReadRetrying(fd_, buffer.data(), buffer.size());
  if (got <= 0) {
    endOfInput_ = true;  // the terminal hung up
    return false;
  }
  pending_.insert(pending_.end(), buffer.begin(), buffer.begin() + got);
  return true;
}

std::optional<Key> TerminalKeyboard::TakeKey(Wait waitForFirstByte) {
  for (;;) {
    if (pending_.empty() && !ReadMore(waitForFirstByte)) return std::nullopt;
    DecodeResult result = DecodeKey(pending_, MoreBytes::kMayCome, table_);
    if (result.status == DecodeStatus::kPartial) {
      if (ReadMore(Wait::kEscapeTime)) continue;
      result = DecodeKey(pending_, MoreBytes::kNoneComing, table_);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(result.consumed));
    if (result.status == DecodeStatus::kKey) return result.key;
  }
}

std::optional<Key> TerminalKeyboard::PollKey() { return TakeKey(Wait::kNone); }

std::optional<Key> TerminalKeyboard::WaitKey() {
  for (;;) {
    std::optional<Key> key = TakeKey(Wait::kForever);
    int suspend = terminal_.SuspendCharacter();
    if (!key || suspend < 0 || *key != Key{static_cast<std::uint8_t>(suspend), 0}) return key;
    terminal_.Suspend();
  }
}

}  // namespace cdonline
