/*
 * Keeps one process-wide list of entries, copied from environ on first use unless set before, and
 * searches such lists by name.
 */
#include "platform/environment.h"

#include <unistd.h>
#include <optional>

namespace cdonline {
namespace {
std::optional<std::vector<std::string>> g_entries;
}

const std::vector<std::string>& ProcessEnvironment() {
  if (!g_entries) {
    g_entries.emplace();
    for (char** entry = environ; *entry != nullptr; ++entry) g_entries->emplace_back(*entry);
  }
  return *g_entries;
}

// Pointers that LookUpEntry gave into the previous list dangle after this.
void SetProcessEnvironment(std::vector<std::string> entries) { g_entries = std::move(entries); }

const char* LookUpEntry(const std::vector<std::string>& entries, std::string_view name) {
  for (const std::string& entry : entries) {
    // The '=' test keeps HOME from matching HOMEDIR=/x; of duplicates the first wins.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.c_str() + name.size() + 1;
    }
  }
  return nullptr;
}

}  // namespace cdonline
