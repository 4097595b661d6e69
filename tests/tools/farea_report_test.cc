/*
 * Pins the exact text of the report's two output forms: the readable table, with code page 437
 * turned into UTF-8 and control bytes escaped, and the one-line JSON. Records hold code page bytes
 * while paths are host UTF-8, so JsonText and JsonPath are held to different rules for the same
 * kinds of byte.
 */
#include "tools/farea/farea_report.h"
#include "tools/farea/farea_json.h"

#include <gtest/gtest.h>

#include "tests/support/run_harness.h"

namespace cdonline {
namespace {

using namespace std::string_literals;

TEST(VisibleText, CodePageAsUtf8AndControlBytesEscaped) {
  EXPECT_EQ(VisibleText("plain"), "plain");
  EXPECT_EQ(VisibleText("a\x1b[2Jb"), "a\\x1b[2Jb") << "no escape sequence reaches the terminal";
  // The s suffix keeps the leading NUL in the string; a plain literal would end there and test an
  // empty text.
  EXPECT_EQ(VisibleText("\0\r\n\x7f"s), "\\x00\\x0d\\x0a\\x7f");
  EXPECT_EQ(VisibleText("C:\\"), "C:\\\\");
  EXPECT_EQ(VisibleText("\x84\xC9"), "\xc3\xa4\xe2\x95\x94");
}

TEST(AreaTable, OnlineAreasBeyondTheListedOnesAreCounted) {
  std::vector<AreaRecord> records(kListedOnlineAreas + 3, testing::OnlineCdArea());
  std::string table = AreaTable(records, std::nullopt);
  std::string last = std::to_string(kListedOnlineAreas) + " and 3 more)\n";
  EXPECT_TRUE(table.ends_with(last)) << table.substr(table.size() - 80);
  EXPECT_NE(table.find("Online CD-ROM areas: " + std::to_string(kListedOnlineAreas + 3) +
                       " (records 1, 2,"),
            std::string::npos);
}

TEST(AreaTable, RowsForOneDiscAndTheirSummary) {
  std::vector<AreaRecord> records = {testing::OnlineCdArea("online"),
                                     testing::OfflineCdArea(3, "three")};
  records[1][kFlagBits.offset] |= 0x15;  // flags 0, 2 and 4
  // Record numbers start at 1, so records[1] is shown as 2. The disc filter narrows the rows,
  // while the summary still counts both records.
  EXPECT_EQ(AreaTable(records, 3),
            "Record  CD-ROM  Offline   Disc  Flags  Name\n"
            "     2  yes     yes          3  024    three\n"
            "\n"
            "1 area shown (disc 3 only); the lines below are of the whole database (2 "
            "areas).\n"
            "Offline discs:\n"
            "  disc 3: 1 area\n"
            "Online CD-ROM areas: 1 (record 1)\n");
}

// Every byte a record can hold reaches the JSON as text (never an exception): controls as
// \u00XX, none as a short escape, the rest as its code page 437 character.
TEST(FareaJson, EveryRecordByteIsWrittenAndControlsAsUnicodeEscapes) {
  EXPECT_EQ(JsonLine(JsonText("\b\t\n\f\r\x01\x1f")),
            R"("\u0008\u0009\u000a\u000c\u000d\u0001\u001f")");
  EXPECT_EQ(JsonLine(JsonText("\"\\/")), R"("\"\\/")");
  EXPECT_EQ(JsonLine(JsonText("\x7f\x84\xff")), "\"\xe2\x8c\x82\xc3\xa4\xc2\xa0\"");
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  EXPECT_NO_THROW(JsonLine(JsonText(everyByte)));
}

TEST(FareaJson, PathsKeepTheirTextAndEscapeControlsAndStrayBytes) {
  // The literal is split because a hex escape would take in a following b or c. The bytes c2 85
  // and e2 80 ae are U+0085 and U+202E, which the path form escapes.
  EXPECT_EQ(JsonLine(JsonPath("a\x7f"
                              "b\xc2\x85"
                              "c\xe2\x80\xae")),
            R"("a\u007fb\u0085c\u202e")");
  // One stray byte switches the whole path to the \x form, so the tab too becomes \x09, and JSON
  // then doubles each backslash.
  EXPECT_EQ(JsonLine(JsonPath("we\xffird\t")), R"("we\\xffird\\x09")")
      << "a name that is not UTF-8 is given as MessageText gives it";
}

// Having zeta before alpha shows that keys are not sorted.
TEST(FareaJson, ObjectsKeepTheirKeysInOrderOnOneLine) {
  JsonValue line = {{"record", 2}, {"zeta", {1, 2}}, {"alpha", JsonValue::object()}};
  line["changes"] = {{"b", {"x", "y"}}, {"a", "0..3"}};
  EXPECT_EQ(
      JsonLine(line),
      R"({"record": 2, "zeta": [1, 2], "alpha": {}, "changes": {"b": ["x", "y"], "a": "0..3"}})");
}

}  // namespace
}  // namespace cdonline
