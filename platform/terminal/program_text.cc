/*
 * Runs a state machine over another program's output, one byte at a time. Take hands each byte to
 * TakeByte, which treats it by the current state as text, as the continuation of a UTF-8 character
 * or as part of an escape sequence to skip; only the first two append pieces. State and half-read
 * character are members, so what one call leaves unfinished the next goes on with. One object
 * therefore serves one stream, its bytes given in order.
 */
#include "platform/terminal/program_text.h"

#include <optional>

#include "platform/terminal/cp437.h"

namespace cdonline {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kCancel = 0x18;
constexpr std::uint8_t kSubstitute = 0x1A;
constexpr std::uint8_t kDelete = 0x7F;

TextPiece Glyph(std::uint8_t glyph) { return {TextStep::kGlyph, glyph}; }

bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Bidirectional controls become '?' without a look at the code page. A C1 control spelled in UTF-8
// leaves nothing: C2 9B decodes to 0x9B and is dropped, while a lone 9B byte shows as its glyph.
void TakeCodePoint(char32_t codePoint, std::vector<TextPiece>& pieces) {
  if (codePoint >= 0x80 && codePoint < 0xA0) return;  // C1 controls
  std::optional<std::uint8_t> glyph =
      IsBidiControl(codePoint) ? std::nullopt : Cp437FromCodePoint(codePoint);
  pieces.push_back(Glyph(glyph.value_or('?')));
}

}  // namespace

std::vector<TextPiece> ProgramText::Take(std::string_view bytes) {
  std::vector<TextPiece> pieces;
  for (char c : bytes) TakeByte(static_cast<std::uint8_t>(c), pieces);
  return pieces;
}

// Goes back to kText, so that a caller can pass the next byte to TakeByte at once.
void ProgramText::ShowPendingBytes(std::vector<TextPiece>& pieces) {
  for (int i = 0; i < pendingLength_; ++i) pieces.push_back(Glyph(pending_[i]));
  pendingLength_ = 0;
  state_ = State::kText;
}

void ProgramText::TakeByte(std::uint8_t byte, std::vector<TextPiece>& pieces) {
  // Cancel and substitute end any sequence; escape starts a new one.
  if (state_ != State::kText && state_ != State::kUtf8 && state_ != State::kString &&
      (byte == kCancel || byte == kSubstitute)) {
    state_ = State::kText;
    return;
  }
  switch (state_) {
    case State::kText:
      TakeText(byte, pieces);
      return;
    case State::kUtf8:
      TakeContinuation(byte, pieces);
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kControlSequence;
      } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state_ = State::kString;
      } else if (byte >= 0x20 && byte <= 0x2F) {
        state_ = State::kEscapeIntermediate;
      } else if (byte == kEscape) {
        state_ = State::kEscape;
      } else {
        state_ = State::kText;  // ESC and one final byte
      }
      return;
    case State::kEscapeIntermediate:
      if (byte == kEscape) {
        state_ = State::kEscape;
      } else if (byte < 0x20 || byte > 0x2F) {
        state_ = State::kText;
      }
      return;
    case State::kControlSequence:
      if (byte == kEscape) {
        state_ = State::kEscape;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        // A final byte ends the sequence: in ESC [ 3 1 m the digits keep the state and 'm' ends
        // it.
        state_ = State::kText;
      } else if (byte < 0x20 || byte > 0x3F) {
        state_ = State::kText;  // not a control sequence after all: dropped with it
      }
      return;
    case State::kString:
      if (byte == kBell) {
        state_ = State::kText;
      } else if (byte == kEscape) {
        state_ = State::kStringEscape;
      }
      return;
    case State::kStringEscape:
      // ESC \ ends the string; any other escape ends it too and starts anew.
      if (byte == '\\') {
        state_ = State::kText;
      } else {
        // The state changes before the byte is taken again, so it is judged as the one after ESC:
        // '[' here opens a control sequence.
        state_ = State::kEscape;
        TakeByte(byte, pieces);
      }
      return;
  }
}

void ProgramText::TakeText(std::uint8_t byte, std::vector<TextPiece>& pieces) {
  if (byte >= 0x20 && byte < kDelete) {
    pieces.push_back(Glyph(byte));
  } else if (byte == '\r') {
    pieces.push_back({TextStep::kCarriageReturn});
  } else if (byte == '\n') {
    pieces.push_back({TextStep::kLineFeed});
  } else if (byte == '\b') {
    pieces.push_back({TextStep::kBackspace});
  } else if (byte == '\t') {
    pieces.push_back({TextStep::kTab});
  } else if (byte == kEscape) {
    state_ = State::kEscape;
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // C0, C1 and F5 upwards never get here, as no valid character starts with them.
    left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    smallest_ = left_ == 3 ? 0x10000 : left_ == 2 ? 0x800 : 0x80;
    // Keeps the lead byte's payload bits: for E2, left_ is 2, the mask 0x0F and the result 2; 82
    // and AC then make it 0x20AC.
    codePoint_ = byte & (0x3F >> left_);
    pending_[0] = byte;
    pendingLength_ = 1;
    state_ = State::kUtf8;
  } else if (byte >= 0x80) {
    pieces.push_back(Glyph(byte));  // not UTF-8: the byte's own glyph
  }
  // Every other control byte, and DEL, is dropped.
}

void ProgramText::TakeContinuation(std::uint8_t byte, std::vector<TextPiece>& pieces) {
  // The byte that breaks the character off keeps its own meaning: C3 and a line feed give the
  // glyph C3, then a line feed.
  if ((byte & 0xC0) != 0x80) {
    ShowPendingBytes(pieces);
    TakeByte(byte, pieces);
    return;
  }
  pending_[pendingLength_++] = byte;
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--left_ > 0) return;
  // Checked only once complete: E0 80 80 gives 0, below 0x800, and shows as three glyphs.
  if (codePoint_ < smallest_ || codePoint_ > 0x10FFFF ||
      (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)) {
    ShowPendingBytes(pieces);
    return;
  }
  pendingLength_ = 0;
  state_ = State::kText;
  TakeCodePoint(codePoint_, pieces);
}

}  // namespace cdonline
