// Another program's output made into text for the screen: what it writes is shown as a
// terminal shows text (its characters, line ends, backspace and tab), and nothing of it ever
// reaches the terminal as it came. Characters in UTF-8 become their code page 437 glyph ('?'
// for one that code page lacks); bytes that are not UTF-8 (by the strict rules) show as their own
// glyph; every other control byte and every escape sequence (CSI, OSC and the other strings, ESC
// and a final byte) is dropped whole, though it may be split between two writes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cdonline {

enum class TextStep { kGlyph, kCarriageReturn, kLineFeed, kBackspace, kTab };

struct TextPiece {
  TextStep step = TextStep::kGlyph;
  std::uint8_t glyph = 0;  // the code page 437 byte, for kGlyph
  bool operator==(const TextPiece&) const = default;
};

class ProgramText {
 public:
  // The text of the next bytes, from where the last call stopped.
  std::vector<TextPiece> Take(std::string_view bytes);

 private:
  enum class State {
    kText,
    kEscape,
    kEscapeIntermediate,
    kControlSequence,
    kString,
    kStringEscape,
    kUtf8
  };
  void TakeByte(std::uint8_t byte, std::vector<TextPiece>& pieces);
  void TakeText(std::uint8_t byte, std::vector<TextPiece>& pieces);
  // One more byte of a character in UTF-8 (the first from TakeText).
  void TakeContinuation(std::uint8_t byte, std::vector<TextPiece>& pieces);

  State state_ = State::kText;
  std::uint8_t pending_[4] = {};  // the bytes of a character so far
  size_t pendingLength_ = 0;
};

}  // namespace cdonline
