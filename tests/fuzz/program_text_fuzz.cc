// Fuzzes the filter of another user's interpreter output on its way to the screen: whatever
// bytes come, split anywhere, the text is the same as of the whole, every glyph sent to the
// terminal is a printable character (no control, C1 control, DEL or bidirectional control in
// its UTF-8), and the console's cursor stays on the screen after every piece.
//
// The input: the first byte picks the screen's width, the second its height, the third the
// seed of the split points; the rest is the program's output.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/program_text.h"
#include "tests/support/test_host.h"

namespace {

using namespace cdonline;

// The code points a terminal may act on instead of showing: C0 and C1 controls, DEL, and the
// bidirectional controls that reorder what follows.
bool TerminalActsOn(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Decodes the UTF-8 the terminal display sends for one glyph; aborts on anything that is not
// one printable character.
void CheckSentBytes(std::uint8_t glyph) {
  std::string bytes;
  AppendCp437AsUtf8(glyph, bytes);
  auto lead = static_cast<std::uint8_t>(bytes[0]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (bytes.size() != length) std::abort();
  char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) std::abort();
    c = (c << 6) | (next & 0x3F);
  }
  if (TerminalActsOn(c)) std::abort();
}

void CheckPieces(const std::vector<TextPiece>& pieces) {
  for (const TextPiece& piece : pieces) {
    if (piece.step == TextStep::kGlyph) {
      CheckSentBytes(piece.glyph);
    } else if (piece.glyph != 0) {
      std::abort();
    }
  }
}

// Split points from a small linear congruential generator, so that one input gives one split.
std::vector<std::string_view> Split(std::string_view bytes, std::uint32_t seed) {
  std::vector<std::string_view> parts;
  while (!bytes.empty()) {
    seed = seed * 1103515245U + 12345U;
    size_t length = std::min<size_t>(bytes.size(), (seed >> 16) % 9);  // 0 to 8 bytes
    parts.push_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 3) return 0;
  ScreenSize screen{1 + data[0] % 100, 1 + data[1] % 40};
  std::uint32_t seed = data[2];
  std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  std::vector<std::string_view> parts = Split(bytes, seed);

  // The text does not depend on where the output was split.
  std::vector<TextPiece> whole = ProgramText{}.Take(bytes);
  CheckPieces(whole);
  ProgramText split;
  std::vector<TextPiece> joined;
  for (std::string_view part : parts) {
    std::vector<TextPiece> pieces = split.Take(part);
    joined.insert(joined.end(), pieces.begin(), pieces.end());
  }
  if (joined != whole) std::abort();

  // On the console: every cell written and the cursor inside the screen (the in-memory screen
  // throws for a cell or a cursor outside it), and the console's own cursor too.
  testing::TestHost test(screen);
  StartConsole();
  try {
    for (std::string_view part : parts) {
      ShowProgramOutput(part);
      const ConsoleState& state = CurrentConsoleState();
      if (state.row < 1 || state.row > screen.height || state.col < 1 || state.col > screen.width) {
        std::abort();
      }
      if (test.display.CursorRow() != state.row) std::abort();
    }
  } catch (const std::out_of_range&) {
    std::abort();
  }
  for (int row = 1; row <= screen.height; ++row) {
    for (int col = 1; col <= screen.width; ++col) CheckSentBytes(test.display.At(row, col).glyph);
  }
  return 0;
}
