/*
 * Builds a table of escape sequences and decodes one key at a time from the front of a byte
 * buffer. BuildKeyTable puts the sequences of the terminfo entry in front of the fixed xterm ones.
 * DecodeKey chooses by the first byte: ESC leads to a search of that table, other bytes below 0x80
 * map directly, and the rest are read as UTF-8 and turned into code page 437. Nothing is kept
 * between calls, so the caller removes the consumed bytes and, after kPartial, calls again with
 * more bytes or with kNoneComing.
 */
#include "platform/terminal/key_decoder.h"

#include <array>
#include <cctype>
#include <string_view>

#include "platform/base/utf8.h"
#include "platform/terminal/cp437.h"

namespace cdonline {
namespace {

constexpr std::uint8_t kEscape = 0x1B;

Key Extended(std::uint8_t scan) { return Key{0, scan}; }

// Scan codes of the letter keys, a to z, as Alt+letter reports them.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// F1..F12 scan codes: plain, Shift, Ctrl, Alt.
std::uint8_t FunctionKeyScan(int number, int modifier) {
  // F11 and F12 do not continue the run of F1 to F10, so they have bases of their own: Shift+F5 is
  // 0x54 + 5 - 1 = 0x58, Ctrl+F12 is 0x89 + 12 - 11 = 0x8A.
  if (number <= 10) {
    constexpr std::array<std::uint8_t, 4> kBase = {0x3B, 0x54, 0x5E, 0x68};
    return static_cast<std::uint8_t>(kBase[static_cast<size_t>(modifier)] + number - 1);
  }
  constexpr std::array<std::uint8_t, 4> kEleven = {0x85, 0x87, 0x89, 0x8B};
  return static_cast<std::uint8_t>(kEleven[static_cast<size_t>(modifier)] + number - 11);
}

void AddXtermForms(std::vector<KeySequence>& table) {
  auto add = [&table](std::string bytes, Key key) { table.push_back({std::move(bytes), key}); };
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";
  struct Cursor {
    char final;
    std::uint8_t scan;
  };
  for (Cursor c : {Cursor{'A', 0x48}, Cursor{'B', 0x50}, Cursor{'D', 0x4B}, Cursor{'C', 0x4D},
                   Cursor{'H', 0x47}, Cursor{'F', 0x4F}}) {
    add(csi + c.final, Extended(c.scan));
    add(ss3 + c.final, Extended(c.scan));
  }
  struct Tilde {
    int code;
    std::uint8_t scan;
  };
  for (Tilde t : {Tilde{1, 0x47}, Tilde{7, 0x47}, Tilde{4, 0x4F}, Tilde{8, 0x4F}, Tilde{2, 0x52},
                  Tilde{3, 0x53}, Tilde{5, 0x49}, Tilde{6, 0x51}}) {
    add(csi + std::to_string(t.code) + "~", Extended(t.scan));
  }
  add(csi + "Z", Extended(0x0F));  // Shift+Tab
  // xterm modifier parameter: 2 Shift, 5 Ctrl, 3 Alt.
  constexpr std::array<int, 4> kModifierParameter = {1, 2, 5, 3};
  const std::array<char, 4> kF1ToF4 = {'P', 'Q', 'R', 'S'};
  // The codes skip 16 and 22, so they are listed, not computed. Ctrl+F6 becomes ESC [ 17;5~ with
  // scan code 0x5E + 6 - 1 = 0x63.
  constexpr std::array<int, 12> kTildeCodes = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int number = 1; number <= 12; ++number) {
    auto index = static_cast<size_t>(number - 1);
    std::string code = std::to_string(kTildeCodes[index]);
    for (int modifier = 0; modifier < 4; ++modifier) {
      Key key = Extended(FunctionKeyScan(number, modifier));
      std::string parameter = std::to_string(kModifierParameter[static_cast<size_t>(modifier)]);
      if (modifier == 0) {
        add(csi + code + "~", key);
        if (number <= 4) add(ss3 + kF1ToF4[index], key);
      } else {
        add(csi + code + ";" + parameter + "~", key);
        if (number <= 4) add(csi + "1;" + parameter + kF1ToF4[index], key);
      }
    }
  }
  // The Linux console's F1..F5.
  for (int number = 1; number <= 5; ++number) {
    // The second '[' counts as a final byte in DecodeEscape, so without these entries ESC [ [ A
    // would lose three bytes and leave a typed A.
    add(csi + "[" + static_cast<char>('A' + number - 1), Extended(FunctionKeyScan(number, 0)));
  }
}

void AddTerminfoForms(std::vector<KeySequence>& table,
                      const std::function<const char*(const char*)>& terminfoString) {
  auto add = [&](const char* name, Key key) {
    const char* bytes = terminfoString(name);
    // Strings that do not begin with ESC are skipped, since DecodeKey consults the table only
    // after an ESC. Inserting in front lets a terminfo entry win over an xterm entry with the same
    // bytes.
    if (bytes != nullptr && bytes[0] == kEscape) table.insert(table.begin(), {bytes, key});
  };
  struct Named {
    const char* name;
    std::uint8_t scan;
  };
  for (Named n :
       {Named{"kcuu1", 0x48}, Named{"kcud1", 0x50}, Named{"kcub1", 0x4B}, Named{"kcuf1", 0x4D},
        Named{"khome", 0x47}, Named{"kend", 0x4F}, Named{"kpp", 0x49}, Named{"knp", 0x51},
        Named{"kich1", 0x52}, Named{"kdch1", 0x53}, Named{"kcbt", 0x0F}}) {
    add(n.name, Extended(n.scan));
  }
  // kf1..kf12 plain, kf13..kf24 Shift, kf25..kf36 Ctrl, kf49..kf60 Alt (xterm's numbering).
  constexpr std::array<int, 4> kFirst = {1, 13, 25, 49};
  for (int modifier = 0; modifier < 4; ++modifier) {
    for (int number = 1; number <= 12; ++number) {
      // Ctrl+F3, for example, is kf27: 25 + 3 - 1.
      std::string name = "kf" + std::to_string(kFirst[static_cast<size_t>(modifier)] + number - 1);
      add(name.c_str(), Extended(FunctionKeyScan(number, modifier)));
    }
  }
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  if (bytes.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(prefix[i])) return false;
  }
  return true;
}

// True when `bytes` are the start of the longer `sequence`.
bool IsProperPrefix(std::span<const std::uint8_t> bytes, std::string_view sequence) {
  if (bytes.size() >= sequence.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(sequence[i])) return false;
  }
  return true;
}

DecodeResult KeyOf(size_t consumed, Key key) { return {DecodeStatus::kKey, consumed, key}; }
DecodeResult Dropped(size_t consumed) { return {DecodeStatus::kDropped, consumed, {}}; }
DecodeResult Partial() { return {DecodeStatus::kPartial, 0, {}}; }

DecodeResult DecodeEscape(std::span<const std::uint8_t> bytes, bool force,
                          const std::vector<KeySequence>& table) {
  // Consumes the ESC alone; what follows it stays in the buffer for the next call.
  const DecodeResult escapeKey = KeyOf(1, Key{kEscape, 0x01});
  const KeySequence* longest = nullptr;
  bool couldGrow = false;
  for (const KeySequence& entry : table) {
    if (StartsWith(bytes, entry.bytes)) {
      // The strict comparison keeps the earlier of two entries with equal bytes, so the order of
      // the table decides between them.
      if (longest == nullptr || entry.bytes.size() > longest->bytes.size()) longest = &entry;
    } else if (IsProperPrefix(bytes, entry.bytes)) {
      couldGrow = true;
    }
  }
  if (longest != nullptr) return KeyOf(longest->bytes.size(), longest->key);
  // A lone ESC may be the key or the start of a sequence; only the caller's kNoneComing settles
  // it.
  if (bytes.size() == 1) return force ? escapeKey : Partial();
  std::uint8_t second = bytes[1];
  if (second == '[') {
    // Any other control sequence is consumed whole, so its tail does not arrive as keys.
    for (size_t i = 2; i < bytes.size(); ++i) {
      // The final byte ends the sequence: ESC [ 99~ has it at index 4, so five bytes are dropped.
      if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return Dropped(i + 1);
      // A byte outside 0x20 to 0x3F cannot continue a control sequence, so the ESC counts as the
      // key and the '[' is decoded next.
      if (bytes[i] < 0x20 || bytes[i] > 0x3F) return escapeKey;
    }
    return force ? escapeKey : Partial();
  }
  if (second == 'O') {
    if (bytes.size() >= 3) return Dropped(3);
    // With kNoneComing, ESC O falls through to the letters below and becomes Alt+O, scan code
    // 0x18.
    if (!force) return Partial();
  }
  if (couldGrow && !force) return Partial();
  if (std::isalpha(second) != 0) {
    // Alt+letter arrives as ESC and the letter. Case is folded, so ESC x and ESC X both give 0x2D.
    return KeyOf(2, Extended(kLetterScan[static_cast<size_t>(std::tolower(second) - 'a')]));
  }
  return escapeKey;
}

// A character typed as UTF-8, as its code page 437 byte; dropped where it is not UTF-8 (by
// the strict rules: a longer form of a key is no key) or the code page lacks it.
DecodeResult DecodeCharacterKey(std::span<const std::uint8_t> bytes, bool force) {
  Utf8Character character = DecodeUtf8(bytes);
  // A character cut short waits for its other bytes; once none are coming, its beginning is
  // dropped so that decoding can move on.
  if (character.form == Utf8Form::kCutShort) return force ? Dropped(character.length) : Partial();
  if (character.form == Utf8Form::kNotUtf8) return Dropped(character.length);
  auto byte = Cp437FromCodePoint(character.codePoint);
  if (!byte) return Dropped(character.length);
  // The bytes C3 A9 are U+00E9, which becomes the character code 0x82 with scan code 0.
  return KeyOf(character.length, Key{*byte, 0});
}

}  // namespace

std::vector<KeySequence> BuildKeyTable(
    const std::function<const char*(const char*)>& terminfoString) {
  std::vector<KeySequence> table;
  AddXtermForms(table);
  AddTerminfoForms(table, terminfoString);
  return table;
}

DecodeResult DecodeKey(std::span<const std::uint8_t> bytes, MoreBytes more,
                       const std::vector<KeySequence>& table) {
  bool force = more == MoreBytes::kNoneComing;
  if (bytes.empty()) return {};
  std::uint8_t first = bytes[0];
  if (first == kEscape) return DecodeEscape(bytes, force, table);
  if (first == 0x7F) return KeyOf(1, Key{0x08, 0x0E});  // Backspace sent as DEL
  if (first == 0x00) return KeyOf(1, Extended(0x03));   // Ctrl+@ is DOS's extended key 3
  // Control bytes pass through as well: Enter sent as 0x0D gives character 0x0D with scan code 0.
  if (first < 0x80) return KeyOf(1, Key{first, 0});
  return DecodeCharacterKey(bytes, force);
}

}  // namespace cdonline
