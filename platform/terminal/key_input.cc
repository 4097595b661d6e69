#include "platform/terminal/key_input.h"

#include <poll.h>
#include <array>
#include <cerrno>
#include <utility>

#include "platform/base/fd_io.h"

namespace cdonline {
namespace {
// How long the rest of an escape sequence may take to arrive before a lone Escape counts
// as the Escape key.
constexpr int kEscapeTimeMs = 25;
}  // namespace

KeyInput::KeyInput(int fd, std::vector<KeySequence> table, std::function<void()> beforeRead)
    : fd_(fd), table_(std::move(table)), beforeRead_(std::move(beforeRead)) {}

bool KeyInput::ReadMore(Wait wait) {
  if (endOfInput_) return false;
  pollfd request{fd_, POLLIN, 0};
  int timeout = wait == Wait::kForever ? -1 : wait == Wait::kEscapeTime ? kEscapeTimeMs : 0;
  int ready;
  for (;;) {
    // A stop and continue comes back here while a key is awaited.
    beforeRead_();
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

std::optional<Key> KeyInput::Take(Wait waitForFirstByte) {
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

}  // namespace cdonline
