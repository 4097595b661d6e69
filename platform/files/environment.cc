/*
 * Turns the process environment, or the text of a settings file, into vectors of NAME=value
 * strings. Both have one form, so a single linear, case-sensitive search serves drive lookups and
 * the parser's own test for repeated names.
 */
#include "platform/files/environment.h"

#include <unistd.h>

namespace cdonline {

std::vector<std::string> EnvironmentOfThisProcess() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

const char* LookUpEntry(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& entry : entries) {
    // The size test keeps the index of `=` inside the entry, and that `=` stops DOS_DRIVE_C from
    // matching DOS_DRIVE_CD=/x.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      // Points into the entry itself, so it dangles once `entries` is changed or destroyed.
      return entry.c_str() + name.size() + 1;
    }
  }
  return nullptr;
}

std::function<const char*(const char*)> LookUpIn(const std::vector<std::string>& entries) {
  return [&entries](const char* name) { return LookUpEntry(entries, name); };
}

namespace {

bool IsSettingName(std::string_view name) {
  constexpr std::string_view kDrive = "DOS_DRIVE_";
  if (name == "COMSPEC") return true;
  return name.size() == kDrive.size() + 1 && name.substr(0, kDrive.size()) == kDrive &&
         name.back() >= 'A' && name.back() <= 'Z';
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

ParsedSettings ParseSettings(std::string_view text) {
  ParsedSettings settings;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    // The blank test comes first, since front() needs a non-empty line. An indented # is no
    // comment and goes on to the checks below.
    if (IsBlank(line) || line.front() == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      settings.skipped.push_back({number, "not NAME=VALUE"});
      continue;
    }
    std::string name(line.substr(0, equals));
    // Tested before the name is used: LookUpEntry hands values out as C strings, which would end
    // at the NUL.
    if (line.find('\0') != std::string_view::npos) {
      settings.skipped.push_back({number, "it holds a NUL byte"});
    } else if (!IsSettingName(name)) {
      settings.skipped.push_back(
          {number, name + " is not a setting of this file (only COMSPEC and DOS_DRIVE_A to "
                          "DOS_DRIVE_Z are)"});
    } else if (LookUpEntry(settings.entries, name) != nullptr) {
      settings.skipped.push_back({number, name + " is given again; the first value stands"});
    } else {
      settings.entries.emplace_back(line);
    }
  }
  return settings;
}

}  // namespace cdonline
