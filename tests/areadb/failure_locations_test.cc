#include "areadb/failure_locations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cdonline::locations {
namespace {

// The text of one troff line as it reads: a font line's words joined (.B FAREA.DAT; .BR
// FAREA.DAT : gives "FAREA.DAT:"), other requests dropped.
std::string Reads(const std::string& line) {
  if (line.rfind(".B ", 0) == 0) return line.substr(3);
  if (line.rfind(".BR ", 0) == 0 || line.rfind(".RB ", 0) == 0) {
    std::string words;
    bool quoted = false;
    for (char c : line.substr(4)) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c != ' ' || quoted) {
        words += c;
      }
    }
    return words;
  }
  if (!line.empty() && line[0] == '.') return {};
  return line;
}

// The numbers of an entry's heading: "65538", "3, 4, 5", "65540 to 65543".
std::vector<ErrorLocation> Numbers(const std::string& heading) {
  std::vector<ErrorLocation> numbers;
  std::istringstream words(heading);
  std::string word;
  bool range = false;
  while (words >> word) {
    if (word == "to") {
      range = true;
      continue;
    }
    if (word.back() == ',') word.pop_back();
    auto number = static_cast<ErrorLocation>(std::stoul(word));
    if (range) {
      for (ErrorLocation n = numbers.back() + 1; n <= number; ++n) numbers.push_back(n);
      range = false;
    } else {
      numbers.push_back(number);
    }
  }
  return numbers;
}

// Each location a manual page's FAILURE LOCATIONS section lists, with the text of its entry.
std::map<ErrorLocation, std::string> ManualEntries(const char* path) {
  std::ifstream page(path);
  std::map<ErrorLocation, std::string> entries;
  std::string line;
  bool inSection = false;
  std::vector<ErrorLocation> numbers;
  bool heading = false;
  while (std::getline(page, line)) {
    if (line.rfind(".SH ", 0) == 0) inSection = line == ".SH FAILURE LOCATIONS";
    if (!inSection) continue;
    if (line.rfind(".TP", 0) == 0) {
      heading = true;
    } else if (heading) {
      numbers = Numbers(line);
      heading = false;
    } else {
      std::string text = Reads(line);
      if (text.empty()) continue;
      for (ErrorLocation number : numbers) {
        std::string& entry = entries[number];
        entry += (entry.empty() ? "" : " ") + text;
      }
    }
  }
  return entries;
}

// The words with the files named as the manual page names them.
std::string AsTheManualNamesThem(std::string_view words) {
  const std::map<std::string, std::string> names = {{"{data}", "FAREA.DAT"},
                                                    {"{backup}", "FAREA.006"},
                                                    {"{directory}", "MWORK"},
                                                    {"{comspec}", "COMSPEC"}};
  std::string text(words);
  for (const auto& [mark, name] : names) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, mark.size(), name);
  }
  return text;
}

// The manual pages list every location with the words the failure line gives it, so the two
// cannot drift apart: each entry of cdonline(1)'s FAILURE LOCATIONS section starts with them,
// and each of cdoffline(1)'s own (its passes; for the rest it points to cdonline(1)).
TEST(LocationTable, GivesTheWordsTheManualPageLists) {
  std::map<ErrorLocation, std::string> manual = ManualEntries(MANUAL_PAGE);
  ASSERT_FALSE(manual.empty()) << MANUAL_PAGE;
  std::map<ErrorLocation, std::string> offline = ManualEntries(OFFLINE_MANUAL_PAGE);
  ASSERT_FALSE(offline.empty()) << OFFLINE_MANUAL_PAGE;
  for (const auto& [location, text] : offline) manual.emplace(location, text);
  std::set<ErrorLocation> listed;
  for (const LocationWords& row : LocationTable()) {
    listed.insert(row.location);
    auto entry = manual.find(row.location);
    ASSERT_NE(entry, manual.end()) << "the manual page does not list " << row.location;
    std::string words = AsTheManualNamesThem(row.doing);
    EXPECT_EQ(entry->second.rfind(words, 0), 0U)
        << row.location << ": \"" << entry->second << "\" does not start with \"" << words << "\"";
  }
  for (const auto& [location, text] : manual) {
    EXPECT_EQ(listed.count(location), 1U) << "the manual page lists " << location << ": " << text;
  }
}

TEST(LocationTable, ListsEachLocationOnceInTheOrderOfItsNumber) {
  ErrorLocation previous = 0;
  for (const LocationWords& row : LocationTable()) {
    EXPECT_GT(row.location, previous);
    EXPECT_EQ(WordsAt(row.location), row.doing);
    previous = row.location;
  }
  EXPECT_EQ(WordsAt(MakeLocation(kDatabaseUnit, 99)), "");
}

}  // namespace
}  // namespace cdonline::locations
