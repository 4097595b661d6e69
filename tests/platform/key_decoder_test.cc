/*
 * Checks how raw terminal bytes become keys, at two levels. The first cases hand DecodeKey one
 * byte string and a key table, and compare the status, the number of bytes consumed and the key.
 * The later ones send typed bytes through a pipe to KeyInput and collect the characters of the
 * keys it takes until the input ends. Both levels build their table from FakeTerminfo, so a change
 * to its entry can affect either.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include "platform/terminal/key_input.h"
#include "tests/support/case_name.h"

namespace cdonline {
namespace {

// A terminfo entry like xterm's, for the table built from it.
const char* FakeTerminfo(const char* name) {
  // The entry is partial: it has no kf10, yet the F10 case expects a key, so that sequence must be
  // known without terminfo. The sequence under kf60 is the one the TerminfoOnlySequence case
  // decodes.
  static const std::map<std::string, const char*> kEntry = {
      {"kf1", "\x1bOP"},     {"kf12", "\x1b[24~"}, {"kcuu1", "\x1bOA"},    {"khome", "\x1bOH"},
      {"kf13", "\x1b[1;2P"}, {"kbs", "\x7f"},      {"kf60", "\x1b[99;99~"}};
  auto found = kEntry.find(name);
  // A name the entry lacks gives null, which BuildKeyTable has to cope with.
  return found == kEntry.end() ? nullptr : found->second;
}

struct KeyCase {
  const char* name;
  // A std::string and not a C string, so that the CtrlAt case can hold a single NUL byte.
  std::string bytes;
  // Decides what an unfinished sequence means: a lone ESC is kPartial while more may come, and the
  // Escape key once nothing is coming.
  MoreBytes more;
  DecodeStatus status;
  // It is 0 for kPartial, where the bytes must be kept until the rest arrives. A dropped sequence
  // has a count above 0, or a reader would meet the same bytes again for ever.
  size_t consumed;
  // Compared for kKey only; the cases with another status leave it empty.
  Key key;
};

class Decoder : public ::testing::TestWithParam<KeyCase> {};

using enum MoreBytes;

TEST_P(Decoder, DecodesTheFirstKey) {
  // Static, so that the table is built once and shared by the cases.
  static const std::vector<KeySequence> table = BuildKeyTable(FakeTerminfo);
  const KeyCase& c = GetParam();
  std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
  DecodeResult result = DecodeKey(bytes, c.more, table);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.consumed, c.consumed);
  if (c.status == DecodeStatus::kKey) {
    EXPECT_EQ(result.key.character, c.key.character);
    // Keys with character 0 are told apart by their scan code alone, as Up {0, 0x48} and Down {0,
    // 0x50}. Apart from these and Escape the scan is not compared, so the 0 in Enter's {0x0D, 0}
    // does not claim that the decoder gives scan 0.
    if (c.key.character == 0 || c.key.character == 0x1B) {
      EXPECT_EQ(result.key.scan, c.key.scan);
    }
  }
}

constexpr auto kKey = DecodeStatus::kKey;

// The count shows where decoding resumes: "\x1b[200~x" drops the 6 bytes from ESC to the tilde and
// leaves the x, and "\xe2\x95y" drops 2, since y cannot continue the character. C3 A4 becomes
// 0x84, its code page 437 byte, while the euro sign has none there and is dropped whole, 3 bytes.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Decoder,
    ::testing::Values(
        KeyCase{"F1", "\x1bOP", kMayCome, kKey, 3, {0, 0x3B}},
        KeyCase{"F1Tilde", "\x1b[11~", kMayCome, kKey, 5, {0, 0x3B}},
        KeyCase{"F5", "\x1b[15~", kMayCome, kKey, 5, {0, 0x3F}},
        KeyCase{"F10", "\x1b[21~", kMayCome, kKey, 5, {0, 0x44}},
        KeyCase{"F11", "\x1b[23~", kMayCome, kKey, 5, {0, 0x85}},
        KeyCase{"F12", "\x1b[24~", kMayCome, kKey, 5, {0, 0x86}},
        KeyCase{"ShiftF1", "\x1b[1;2P", kMayCome, kKey, 6, {0, 0x54}},
        KeyCase{"ShiftF10", "\x1b[21;2~", kMayCome, kKey, 7, {0, 0x5D}},
        KeyCase{"CtrlF1", "\x1b[1;5P", kMayCome, kKey, 6, {0, 0x5E}},
        KeyCase{"AltF10", "\x1b[21;3~", kMayCome, kKey, 7, {0, 0x71}},
        KeyCase{"UpNormalMode", "\x1b[A", kMayCome, kKey, 3, {0, 0x48}},
        KeyCase{"UpApplicationMode", "\x1bOA", kMayCome, kKey, 3, {0, 0x48}},
        KeyCase{"DownNormalMode", "\x1b[B", kMayCome, kKey, 3, {0, 0x50}},
        KeyCase{"LeftApplicationMode", "\x1bOD", kMayCome, kKey, 3, {0, 0x4B}},
        KeyCase{"RightNormalMode", "\x1b[C", kMayCome, kKey, 3, {0, 0x4D}},
        KeyCase{"Home", "\x1b[H", kMayCome, kKey, 3, {0, 0x47}},
        KeyCase{"HomeTilde", "\x1b[1~", kMayCome, kKey, 4, {0, 0x47}},
        KeyCase{"End", "\x1bOF", kMayCome, kKey, 3, {0, 0x4F}},
        KeyCase{"EndTilde", "\x1b[4~", kMayCome, kKey, 4, {0, 0x4F}},
        KeyCase{"PgUp", "\x1b[5~", kMayCome, kKey, 4, {0, 0x49}},
        KeyCase{"PgDn", "\x1b[6~", kMayCome, kKey, 4, {0, 0x51}},
        KeyCase{"Insert", "\x1b[2~", kMayCome, kKey, 4, {0, 0x52}},
        KeyCase{"Delete", "\x1b[3~", kMayCome, kKey, 4, {0, 0x53}},
        KeyCase{"ShiftTab", "\x1b[Z", kMayCome, kKey, 3, {0, 0x0F}},
        KeyCase{"TerminfoOnlySequence", "\x1b[99;99~", kMayCome, kKey, 8, {0, 0x8C}},
        KeyCase{"AltY", "\x1by", kMayCome, kKey, 2, {0, 0x15}},
        KeyCase{"AltQ", "\x1bQ", kMayCome, kKey, 2, {0, 0x10}},
        KeyCase{"AltM", "\x1bm", kMayCome, kKey, 2, {0, 0x32}},
        KeyCase{"LoneEscapeWaits", "\x1b", kMayCome, DecodeStatus::kPartial, 0, {}},
        KeyCase{"LoneEscapeForced", "\x1b", kNoneComing, kKey, 1, {0x1B, 0x01}},
        KeyCase{"SplitSequenceWaits", "\x1b[2", kMayCome, DecodeStatus::kPartial, 0, {}},
        KeyCase{"SplitSs3Waits", "\x1bO", kMayCome, DecodeStatus::kPartial, 0, {}},
        KeyCase{"EscapeThenEscape", "\x1b\x1b", kMayCome, kKey, 1, {0x1B, 0x01}},
        KeyCase{"UnknownSequenceDropped", "\x1b[200~x", kMayCome, DecodeStatus::kDropped, 6, {}},
        KeyCase{"Enter", "\r", kMayCome, kKey, 1, {0x0D, 0}},
        KeyCase{"DelIsBackspace", "\x7f", kMayCome, kKey, 1, {0x08, 0}},
        KeyCase{"CtrlBackspace", "\x08", kMayCome, kKey, 1, {0x08, 0}},
        KeyCase{"Tab", "\t", kMayCome, kKey, 1, {0x09, 0}},
        KeyCase{"CtrlC", "\x03", kMayCome, kKey, 1, {0x03, 0}},
        KeyCase{"CtrlAt", std::string(1, '\0'), kMayCome, kKey, 1, {0, 0x03}},
        KeyCase{"LetterY", "yes", kMayCome, kKey, 1, {'y', 0}},
        KeyCase{"AUmlaut", "\xc3\xa4", kMayCome, kKey, 2, {0x84, 0}},
        KeyCase{"BoxDrawing", "\xe2\x95\x94", kMayCome, kKey, 3, {0xC9, 0}},
        KeyCase{"SplitUtf8Waits", "\xc3", kMayCome, DecodeStatus::kPartial, 0, {}},
        KeyCase{"NoCodePageByteDropped", "\xe2\x82\xac", kMayCome, DecodeStatus::kDropped, 3, {}},
        KeyCase{"StrayContinuationDropped", "\x80y", kMayCome, DecodeStatus::kDropped, 1, {}},
        // A longer form of a character, a surrogate, a code point past U+10FFFF: no key, and
        // only their lead byte dropped, so that each byte after it is looked at again.
        KeyCase{"OverlongLetterDropped", "\xc1\x81", kMayCome, DecodeStatus::kDropped, 1, {}},
        KeyCase{"OverlongUmlautDropped", "\xe0\x83\xa4", kMayCome, DecodeStatus::kDropped, 1, {}},
        KeyCase{"OverlongFourBytesDropped",
                "\xf0\x80\x83\xa4",
                kMayCome,
                DecodeStatus::kDropped,
                1,
                {}},
        KeyCase{"SurrogateDropped", "\xed\xa0\x80", kMayCome, DecodeStatus::kDropped, 1, {}},
        KeyCase{"BeyondLastCodePointDropped",
                "\xf4\x90\x80\x80",
                kMayCome,
                DecodeStatus::kDropped,
                1,
                {}},
        KeyCase{
            "BrokenUtf8DroppedUpToTheBreak", "\xe2\x95y", kMayCome, DecodeStatus::kDropped, 2, {}},
        KeyCase{"SplitUtf8Forced", "\xe2\x95", kNoneComing, DecodeStatus::kDropped, 2, {}},
        KeyCase{"Nothing", "", kMayCome, DecodeStatus::kEmpty, 0, {}}),
    testing::CaseName());

// What is typed, read from the terminal as it comes: each key taken in turn, and the bytes that
// are no key (dropped by the decoder) passed over, never taken as a key of their own.
struct TypedCase {
  const char* name;
  std::string typed;
  std::string characters;  // of the keys taken, until the end of the input
};

class Typed : public ::testing::TestWithParam<TypedCase> {};

TEST_P(Typed, KeysAreTakenInTurnAndWhatIsNoKeyIsPassedOver) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string& typed = GetParam().typed;
  // Written in full before anything reads, so the text has to fit in the pipe's buffer or the
  // write would block.
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // Closing the write end gives the reader an end of input after the last byte; left open, the
  // kForever wait would not return.
  close(fds[1]);
  KeyInput input(fds[0], BuildKeyTable(FakeTerminfo), [] {});
  std::string characters;
  // An empty result means the end of input. For "\x1b[200~\x80" the first call already gives it,
  // as no key is among those bytes.
  while (std::optional<Key> key = input.Take(KeyInput::Wait::kForever)) {
    characters += static_cast<char>(key->character);
  }
  close(fds[0]);
  EXPECT_EQ(characters, GetParam().characters);
}

// The literal with the euro sign is split before its b, a hex digit that would otherwise be read
// as part of \xac.
INSTANTIATE_TEST_SUITE_P(Input, Typed,
                         ::testing::Values(TypedCase{"KeysOneAfterAnother", "ny", "ny"},
                                           TypedCase{"UnknownSequenceBeforeAKey", "\x1b[200~y",
                                                     "y"},
                                           TypedCase{"StrayContinuationBeforeAKey", "\x80y", "y"},
                                           TypedCase{"NoCodePageCharacterBetweenKeys",
                                                     "a\xe2\x82\xac"
                                                     "b",
                                                     "ab"},
                                           TypedCase{"NothingButWhatIsNoKey", "\x1b[200~\x80", ""}),
                         testing::CaseName());

}  // namespace
}  // namespace cdonline
