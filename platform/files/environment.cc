/*
 * Copies the process environment into a list and searches such lists from the front, so the first
 * of duplicate names wins.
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
    // The '=' test keeps DOS_DRIVE_C from matching "DOS_DRIVE_CD=/x"; the size test keeps its
    // index inside the entry.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      // Points into the entry's own text, so it dangles once that string is changed or destroyed.
      return entry.c_str() + name.size() + 1;
    }
  }
  return nullptr;
}

std::vector<std::string> WithEntriesItLacks(std::vector<std::string> environment,
                                            const std::vector<std::string>& more) {
  for (const std::string& entry : more) {
    std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    // Searches the growing list, so a NAME=value repeated within `more` is added once, with its
    // first value.
    if (LookUpEntry(environment, name) == nullptr) environment.push_back(entry);
  }
  return environment;
}

std::function<const char*(const char*)> LookUpIn(const std::vector<std::string>& entries) {
  return [&entries](const char* name) { return LookUpEntry(entries, name); };
}

}  // namespace cdonline
