/*
 * Checks how one area record is laid out in bytes and how values pass in and out of it. The text
 * codec is tested alone on byte vectors, the flag and integer helpers on a local record, and the
 * field table against offsets written out by hand, so a slip in the table can't hide behind
 * itself. The named accessors take no record argument: they work on the shared AreaBuffer, which a
 * test must fill or read into first. The last test runs the whole path, from file to buffer,
 * through one setter and back to file, and compares the result with the original image.
 */
#include "areadb/area_record.h"

#include <gtest/gtest.h>

#include <random>
#include "tests/support/case_name.h"

#include "areadb/area_accessors.h"
#include "areadb/area_file.h"
#include "tests/support/test_host.h"

namespace cdonline {
namespace {

// Copies by iterator, so embedded NULs survive. The caller has to pass an s-suffixed literal for
// that, as a plain one would end at its first NUL.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Adds blanks only; a NUL terminator must already be in the text. Text longer than the width would
// be cut by the resize.
std::vector<std::uint8_t> Padded(const std::string& text, size_t width) {
  std::vector<std::uint8_t> field = Bytes(text);
  field.resize(width, ' ');
  return field;
}

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> field;
  std::string text;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, DropsTrailingBlanksAndNulsThenLeadingBlanks) {
  EXPECT_EQ(DecodeFieldText(GetParam().field), GetParam().text);
}

using namespace std::string_literals;

// Trimming works from the ends, so a NUL inside the text doesn't end it: "abc\0xyz" comes back
// whole. The order matters too: "x \0 \0\0  " loses its mixed tail in one go, down to "x". At the
// front only blanks go, which is why "\0abc" keeps its NUL.
INSTANTIATE_TEST_SUITE_P(
    Fields, Decode,
    ::testing::Values(DecodeCase{"Plain", Padded("abc\0"s, 41), "abc"},
                      DecodeCase{"LeadingAndTrailingBlanks", Padded("  abc  \0"s, 81), "abc"},
                      DecodeCase{"BytesAfterTheNul", Padded("abc\0xyz"s, 81), "abc\0xyz"s},
                      DecodeCase{"BlanksOnly", Padded("", 81), ""},
                      DecodeCase{"NulThenBlanks", Padded("\0"s, 81), ""},
                      DecodeCase{"NulsOnly", std::vector<std::uint8_t>(81, 0), ""},
                      DecodeCase{"LeadingNulKept", Padded("\0abc"s, 81), "\0abc"s},
                      DecodeCase{"TabKept", Padded("ab\t", 81), "ab\t"},
                      DecodeCase{"MixedTrailingBlanksAndNuls", Bytes("x \0 \0\0  "s), "x"},
                      DecodeCase{"FullFieldWithoutNul", Bytes(std::string(41, 'q')),
                                 std::string(41, 'q')}),
    testing::CaseName());

struct EncodeCase {
  const char* name;
  size_t width;
  std::string text;
  std::vector<std::uint8_t> field;
};

class Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, StoresTextNulAndBlanks) {
  // The 0xEE filler appears in no expected field, so a byte the encoder left unwritten would show
  // up.
  std::vector<std::uint8_t> field(GetParam().width, 0xEE);
  EncodeFieldText(field, GetParam().text);
  EXPECT_EQ(field, GetParam().field);
}

// At width 41, 40 characters leave room for the NUL and no blanks, while 45 are cut to 41 and
// stored with no NUL at all.
INSTANTIATE_TEST_SUITE_P(
    Fields, Encode,
    ::testing::Values(EncodeCase{"Empty", 81, "", Padded("\0"s, 81)},
                      EncodeCase{"Short", 41, "abc", Padded("abc\0"s, 41)},
                      EncodeCase{"LongestFillsWithNulLast", 41, std::string(40, 'a'),
                                 Bytes(std::string(40, 'a') + "\0"s)},
                      EncodeCase{"TooLongIsCut", 41, std::string(45, 'a'),
                                 Bytes(std::string(41, 'a'))},
                      EncodeCase{"InnerNulStored", 81, "a\0b"s, Padded("a\0b\0"s, 81)}),
    testing::CaseName());

// Bit n lives in byte 1262 + n / 8 under the mask 1 << (n % 8). Bit 79 is therefore in byte 1271
// with mask 0x80, and bits 0 and 7 together make 0x81.
TEST(Flags, BitNumberingAcrossTheTenBytes) {
  AreaRecord record{};
  ChangeFlagBit(record, 0, true);
  ChangeFlagBit(record, 7, true);
  ChangeFlagBit(record, 8, true);
  ChangeFlagBit(record, 79, true);
  EXPECT_EQ(record[1262], 0x81);
  EXPECT_EQ(record[1263], 0x01);
  EXPECT_EQ(record[1271], 0x80);
  EXPECT_TRUE(TestFlagBit(record, 79));
  EXPECT_FALSE(TestFlagBit(record, 78));
  ChangeFlagBit(record, 7, false);
  EXPECT_EQ(record[1262], 0x01);
}

// 0x08 is bit 3 alone, so a getter that used a neighbouring bit would give itself away.
TEST(Flags, OfflineFlagAloneInByte1262) {
  AreaBuffer.fill(0);
  AreaBuffer[1262] = 0x08;
  EXPECT_EQ(GetOfflineFlag(), 1);
  EXPECT_EQ(GetCdRomFlag(), 0);
  EXPECT_EQ(GetFlag0(), 0);
  EXPECT_EQ(GetFlag2(), 0);
  EXPECT_EQ(GetFlag4(), 0);
}

// 9999 is 0x270F, stored as 0F 27; -32768 is 0x8000, stored as 00 80.
TEST(Integers, LittleEndianTwosComplement) {
  AreaRecord record{};
  WriteInt16(record, kOfflineCdNumber, 9999);
  EXPECT_EQ(record[1272], 0x0F);
  EXPECT_EQ(record[1273], 0x27);
  WriteInt16(record, kOfflineCdNumber, -1);
  EXPECT_EQ(record[1272], 0xFF);
  EXPECT_EQ(record[1273], 0xFF);
  EXPECT_EQ(ReadInt16(record, kOfflineCdNumber), -1);
  WriteInt16(record, kValue0, -32768);
  EXPECT_EQ(record[1256], 0x00);
  EXPECT_EQ(record[1257], 0x80);
}

// The fields adjoin without gaps: listText takes 10 entries of 81 bytes from 446, ending at 1256
// where value0 starts, and reserved ends at 1274 + 2822 = 4096.
TEST(Layout, EveryFieldAtItsOffsetWidthAndKind) {
  struct Expected {
    std::string_view name;
    size_t offset, width;
    FieldKind kind;
    size_t entries;
  };
  constexpr auto kText = FieldKind::kText, kNumber = FieldKind::kNumber;
  const Expected expected[] = {
      {"text0", 0, 41, kText, 1},
      {"text1", 41, 81, kText, 1},
      {"text2", 122, 81, kText, 1},
      {"text3", 203, 81, kText, 1},
      {"text4", 284, 81, kText, 1},
      {"text5", 365, 81, kText, 1},
      {"listText", 446, 81, kText, 10},
      {"value0", 1256, 2, kNumber, 1},
      {"value1", 1258, 2, kNumber, 1},
      {"value2", 1260, 2, kNumber, 1},
      {"flagBits", 1262, 10, FieldKind::kFlags, 1},
      {"offlineCdNumber", 1272, 2, kNumber, 1},
      {"reserved", 1274, 2822, FieldKind::kReserved, 1},
  };
  // Fatal on a mismatch, because the loop below indexes both tables with one counter.
  ASSERT_EQ(kRecordFields.size(), std::size(expected));
  for (size_t i = 0; i < kRecordFields.size(); ++i) {
    const RecordField& field = kRecordFields[i];
    EXPECT_EQ(field.name, expected[i].name);
    EXPECT_EQ(field.offset, expected[i].offset) << field.name;
    EXPECT_EQ(field.width, expected[i].width) << field.name;
    EXPECT_EQ(field.kind, expected[i].kind) << field.name;
    EXPECT_EQ(field.entries, expected[i].entries) << field.name;
  }
  std::vector<std::pair<std::string_view, int>> flags;
  for (const NamedFlag& flag : kNamedFlags) flags.emplace_back(flag.name, flag.number);
  EXPECT_EQ(flags,
            (std::vector<std::pair<std::string_view, int>>{
                {"flag0", 0}, {"cdRomFlag", 1}, {"flag2", 2}, {"offlineFlag", 3}, {"flag4", 4}}));
  // A single field keeps its bare name; an entry of a repeated field gets its number appended,
  // counted from 1.
  EXPECT_EQ(EntryName(kRecordFields[0], 1), "text0");
  EXPECT_EQ(EntryName(kListText, 10), "listText10");
}

// Entry n starts at 446 + (n - 1) * 81, so entry 5 is at 446 + 324 = 770.
TEST(Layout, ListEntriesFollowTheSingleTexts) {
  EXPECT_EQ(ListTextEntry(1).offset, 446U);
  EXPECT_EQ(ListTextEntry(5).offset, 770U);
  EXPECT_EQ(ListTextEntry(10).offset, 1175U);
  EXPECT_EQ(ListTextEntry(10).End(), 1256U);
}

// Bytes that no accessor touched travel unchanged: a record of random bytes, read, changed
// through one setter and written back, differs only in that setter's field.
TEST(RoundTrip, OnlyTheSetFieldChanges) {
  struct Setter {
    const char* name;
    void (*set)();
    FieldSpan field;
  };
  const Setter setters[] = {
      {"SetOfflineCdNumber", [] { SetOfflineCdNumber(0); }, kOfflineCdNumber},
      {"SetText3",
       [] {
         std::string t = "new";
         SetText3(t);
       },
       kText3},
      {"SetListText",
       [] {
         std::string t = "entry";
         SetListText(4, t);
       },
       ListTextEntry(4)},
      {"SetValue1", [] { SetValue1(1234); }, kValue1},
      {"SetOfflineFlag", [] { SetOfflineFlag(0); }, {kFlagBits.offset, 1}},
  };
  // A fixed seed gives the same images on every run, so a failure can be repeated.
  std::mt19937 random(42);
  for (const Setter& setter : setters) {
    std::vector<std::uint8_t> image(2 * kAreaRecordLength);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    // Sets the offline flag in the second record, so that clearing it has a bit to change.
    image[kAreaRecordLength + kFlagBits.offset] |= 0x08;
    testing::TestHost test;
    MemoryDosFileSystem& files = test.files;
    files.AddDirectory("C:\\MWORK");
    files.AddFile("C:\\MWORK\\FAREA.DAT", image);
    DrivePrefix = "C:";
    OpenAreaFile();
    ReadArea(2);
    setter.set();
    WriteArea(2);
    CloseAreaFile();
    const std::vector<std::uint8_t>& after = files.Bytes("C:\\MWORK\\FAREA.DAT");
    for (size_t i = 0; i < image.size(); ++i) {
      // Wraps to a huge value for bytes of the first record; the i >= kAreaRecordLength test below
      // keeps those out of the field.
      size_t offset = i - kAreaRecordLength;
      bool inField =
          i >= kAreaRecordLength && offset >= setter.field.offset && offset < setter.field.End();
      if (!inField) {
        ASSERT_EQ(after[i], image[i]) << setter.name << " changed byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace cdonline
