#include "platform/base/error_numbers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace cdonline {
namespace {

TEST(Describe, NamesTheNumbersByTheirWords) {
  EXPECT_STREQ(Describe(ErrorNumber::kIllegalFunctionCall), "no COMSPEC");
  EXPECT_STREQ(Describe(ErrorNumber::kDeviceUnavailable), "invalid drive");
  EXPECT_STREQ(Describe(ErrorNumber::kRenameAcrossDisks), "not the same device");
  EXPECT_STREQ(Describe(200), "error");
}

// The manual page lists every number with the words the programs print, so the two cannot
// drift apart: each ".TP" entry of its ERROR NUMBERS section starts with them.
TEST(Describe, GivesTheWordsTheManualPageLists) {
  std::ifstream page(MANUAL_PAGE);
  ASSERT_TRUE(page) << MANUAL_PAGE;
  std::stringstream text;
  text << page.rdbuf();
  std::string manual = text.str();
  size_t section = manual.find(".SH ERROR NUMBERS");
  size_t end = manual.find(".SH FAILURE LOCATIONS");
  ASSERT_NE(section, std::string::npos);
  std::string numbers = manual.substr(section, end - section);
  int described = 0;
  for (int number = 1; number <= 255; ++number) {
    std::string words = Describe(number);
    if (words == "error") continue;
    ++described;
    std::string entry = "\n" + std::to_string(number) + "\n" + words;
    EXPECT_NE(numbers.find(entry), std::string::npos) << number << " " << words;
  }
  EXPECT_GT(described, 0);
}

}  // namespace
}  // namespace cdonline
