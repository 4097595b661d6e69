#include "platform/terminal/program_text.h"

#include <optional>

#include "platform/base/utf8.h"
#include "platform/terminal/cp437.h"

namespace cdonline {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kCancel = 0x18;
constexpr std::uint8_t kSubstitute = 0x1A;
constexpr std::uint8_t kDelete = 0x7F;

TextPiece Glyph(std::uint8_t glyph) { return {TextStep::kGlyph, glyph}; }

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
  } else if (byte >= 0x80) {
    pendingLength_ = 0;
    TakeContinuation(byte, pieces);
  }
  // Every other control byte, and DEL, is dropped.
}

void ProgramText::TakeContinuation(std::uint8_t byte, std::vector<TextPiece>& pieces) {
  pending_[pendingLength_++] = byte;
  Utf8Character character = DecodeUtf8(std::span(pending_, pendingLength_));
  if (character.form == Utf8Form::kCutShort) {
    state_ = State::kUtf8;  // the rest may come in the next write
    return;
  }
  size_t taken = pendingLength_;
  pendingLength_ = 0;
  state_ = State::kText;
  if (character.form == Utf8Form::kCharacter) {
    TakeCodePoint(character.codePoint, pieces);
    return;
  }
  // Not UTF-8: each byte that belongs to no character shows as its own glyph; the one that
  // ended them (this byte, as the bytes before it were cut short) is taken anew.
  for (size_t i = 0; i < character.length; ++i) pieces.push_back(Glyph(pending_[i]));
  if (character.length < taken) TakeByte(byte, pieces);
}

}  // namespace cdonline
