/*
 * Pins down the byte layout of an area record through its getters and setters, which all work on
 * the global AreaBuffer. Most tests fill the buffer with a known pattern, call a setter, and
 * compare raw bytes as well as the getter's answer, so that a matching mistake in both cannot
 * hide. The Blank tests also open a database file in memory, because BlankArea writes its empty
 * record to the file as well as to the buffer.
 */
#include "areadb/area_accessors.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

#include "areadb/area_file.h"
#include "areadb/area_record.h"
#include "tests/support/test_host.h"

namespace cdonline {
namespace {

using namespace std::string_literals;

std::string FieldText(FieldSpan field) {
  auto bytes = FieldBytes(AreaBuffer, field);
  return {bytes.begin(), bytes.end()};
}

class Accessors : public ::testing::Test {
 protected:
  // A pattern that is neither zero nor a space, so a byte that a setter leaves alone can be told
  // from one it wrote.
  void SetUp() override { AreaBuffer.fill(0x5A); }
};

// One flag's accessors and the bit it occupies in byte 1262 of the record.
struct FlagCase {
  const char* name;
  std::int16_t (*get)();
  void (*set)(std::int16_t);
  std::uint8_t mask;
};

class FlagAccessor : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagAccessor, ChangesItsOneBitForZeroAndOneOnly) {
  const FlagCase& c = GetParam();
  AreaBuffer.fill(0);
  // The byte after the flags gets its own pattern, to show at the end that no flag setter reaches
  // into it.
  AreaBuffer[1263] = 0xC3;
  c.set(1);
  EXPECT_EQ(AreaBuffer[1262], c.mask);
  EXPECT_EQ(c.get(), 1);
  // Values other than 0 and 1 leave the bit as it was; they neither count as true nor clear it.
  for (std::int16_t ignored : std::initializer_list<std::int16_t>{2, -1, 9999}) {
    c.set(ignored);
    EXPECT_EQ(AreaBuffer[1262], c.mask) << "value " << ignored;
  }
  AreaBuffer[1262] = 0xFF;
  EXPECT_EQ(c.get(), 1);
  c.set(0);
  // Only the flag's own bit goes: with mask 0x02, 0xFF becomes 0xFD.
  EXPECT_EQ(AreaBuffer[1262], 0xFF & ~c.mask);
  EXPECT_EQ(c.get(), 0);
  // 0xE0 sets just the three bits that belong to none of the five flags, so each getter must mask
  // them out.
  AreaBuffer[1262] = 0xE0;
  EXPECT_EQ(c.get(), 0);
  EXPECT_EQ(AreaBuffer[1263], 0xC3);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagAccessor,
                         ::testing::Values(FlagCase{"Flag0", GetFlag0, SetFlag0, 0x01},
                                           FlagCase{"CdRomFlag", GetCdRomFlag, SetCdRomFlag, 0x02},
                                           FlagCase{"Flag2", GetFlag2, SetFlag2, 0x04},
                                           FlagCase{"OfflineFlag", GetOfflineFlag, SetOfflineFlag,
                                                    0x08},
                                           FlagCase{"Flag4", GetFlag4, SetFlag4, 0x10}),
                         testing::CaseName());

TEST_F(Accessors, ClearingOfflineLeavesCdRomSet) {
  // 0x0A is the CD-ROM bit 0x02 together with the offline bit 0x08.
  AreaBuffer[1262] = 0x0A;
  SetOfflineFlag(0);
  EXPECT_EQ(AreaBuffer[1262], 0x02);
}

TEST_F(Accessors, OfflineCdNumberStoredWithoutRangeCheck) {
  SetOfflineCdNumber(0);
  EXPECT_EQ(AreaBuffer[1272], 0x00);
  EXPECT_EQ(AreaBuffer[1273], 0x00);
  SetOfflineCdNumber(-1);
  EXPECT_EQ(AreaBuffer[1272], 0xFF);
  EXPECT_EQ(GetOfflineCdNumber(), -1);
  SetOfflineCdNumber(20000);
  EXPECT_EQ(GetOfflineCdNumber(), 20000);
}

TEST_F(Accessors, Text0OfExactly40CharactersKeepsCallerTextAndEndsInNul) {
  std::string text(40, 'f');
  SetText0(text);
  EXPECT_EQ(text, std::string(40, 'f'));
  // The field is 41 bytes: 40 characters and a closing NUL. The s suffix matters, because a plain
  // "\0" literal would append nothing.
  EXPECT_EQ(FieldText(kText0), std::string(40, 'f') + "\0"s);
}

// The setter takes its argument by reference and cuts it to 40 characters, so callers see their
// own variable change.
TEST_F(Accessors, Text0Of45CharactersShortensTheCallersVariable) {
  std::string text = std::string(40, 'g') + "12345";
  SetText0(text);
  EXPECT_EQ(text, std::string(40, 'g'));
  EXPECT_EQ(GetText0(), std::string(40, 'g'));
}

TEST_F(Accessors, TextSettersAndGetters) {
  std::string empty;
  SetText1(empty);
  // After the NUL the rest of the 81-byte field is padded with spaces.
  EXPECT_EQ(FieldText(kText1), "\0"s + std::string(80, ' '));
  EXPECT_EQ(GetText1(), "");
  std::string padded = "  abc  ";
  SetText2(padded);
  // Outer spaces are stored as given; the getter is what trims them on both sides.
  EXPECT_EQ(FieldText(kText2).substr(0, 8), "  abc  \0"s);
  EXPECT_EQ(GetText2(), "abc");
  std::string inner = "a\0b"s;
  SetText3(inner);
  EXPECT_EQ(FieldText(kText3), "a\0b\0"s + std::string(77, ' '));
  // A NUL inside the text survives, so the getter does not stop at the first one it meets.
  EXPECT_EQ(GetText3(), "a\0b"s);
  std::string four = "four", five = "five";
  SetText4(four);
  SetText5(five);
  EXPECT_EQ(GetText4(), "four");
  EXPECT_EQ(GetText5(), "five");
  EXPECT_EQ(GetText3(), "a\0b"s) << "neighbours unchanged";
}

// Callers must not take the shortened text as a sign that it was stored: an index outside the
// range still cuts 90 characters to 80.
TEST_F(Accessors, ListTextIndexOutsideOneToTenIsIgnoredButTheTextIsStillCut) {
  AreaRecord before = AreaBuffer;
  for (std::int16_t index : std::initializer_list<std::int16_t>{0, 11, -1}) {
    std::string text(90, 'L');
    SetListText(index, text);
    EXPECT_EQ(text.size(), 80U);
    EXPECT_EQ(GetListText(index), "");
  }
  EXPECT_EQ(AreaBuffer, before);
}

TEST_F(Accessors, ListTextTenIsTheLastEntry) {
  std::string text = "tenth";
  SetListText(10, text);
  // Entries are 81 bytes each, starting at 446, so entry 10 lies at 446 + 9 * 81 = 1175 and ends
  // just before Value0 at 1256.
  EXPECT_EQ(FieldText({1175, 81}).substr(0, 6), "tenth\0"s);
  EXPECT_EQ(GetListText(10), "tenth");
  EXPECT_EQ(AreaBuffer[1256], 0x5A);
}

TEST_F(Accessors, Values) {
  SetValue0(-32768);
  // Numbers are stored low byte first: -32768 is 0x8000, written as 00 80.
  EXPECT_EQ(AreaBuffer[1256], 0x00);
  EXPECT_EQ(AreaBuffer[1257], 0x80);
  EXPECT_EQ(GetValue0(), -32768);
  SetValue1(7);
  EXPECT_EQ(GetValue1(), 7);
  EXPECT_EQ(GetValue0(), -32768);
  SetValue2(1);
  EXPECT_EQ(GetValue2(), 1);
  SetValue2(2);
  // Like the flags, Value2 accepts only 0 and 1, so 2 and -1 leave the 1 in place.
  SetValue2(-1);
  EXPECT_EQ(GetValue2(), 1);
  SetValue2(0);
  EXPECT_EQ(GetValue2(), 0);
}

class Blank : public ::testing::Test {
 protected:
  void SetUp() override {
    files.AddDirectory("C:\\MWORK");
    // One record of 0x33 bytes, so blanking record 2 has to lengthen the file.
    files.AddFile("C:\\MWORK\\FAREA.DAT", std::vector<std::uint8_t>(4096, 0x33));
    DrivePrefix = "C:";
    OpenAreaFile();
  }
  testing::TestHost test;
  MemoryDosFileSystem& files = test.files;
};

TEST_F(Blank, WritesTheExactEmptyRecord) {
  AreaBuffer.fill(0x5A);
  BlankArea(2);
  std::vector<std::uint8_t> expected(4096, ' ');
  // The start of each of the 16 text fields: an empty text is a NUL followed by spaces.
  for (size_t offset : std::initializer_list<size_t>{0, 41, 122, 203, 284, 365, 446, 527, 608, 689,
                                                     770, 851, 932, 1013, 1094, 1175}) {
    expected[offset] = 0;
  }
  // The numbers and flags, bytes 1256 to 1274, are zero; everything after them stays filled with
  // spaces.
  std::fill(expected.begin() + 1256, expected.begin() + 1275, 0);
  const std::vector<std::uint8_t>& file = files.Bytes("C:\\MWORK\\FAREA.DAT");
  ASSERT_EQ(file.size(), 8192U);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 4096));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), AreaBuffer.begin()));
  EXPECT_EQ(GetText0(), "");
  EXPECT_EQ(GetListText(7), "");
  EXPECT_EQ(GetValue1(), 0);
  EXPECT_EQ(GetCdRomFlag() + GetOfflineFlag() + GetFlag0() + GetFlag2() + GetFlag4(), 0);
  EXPECT_EQ(GetOfflineCdNumber(), 0);
}

TEST_F(Blank, RecordNumberBelowOneDoesNothing) {
  AreaBuffer.fill(0x5A);
  BlankArea(0);
  BlankArea(-3);
  EXPECT_EQ(AreaBuffer[0], 0x5A);
  EXPECT_EQ(files.Calls(FsCall::kWriteAt), 0);
}

}  // namespace
}  // namespace cdonline
