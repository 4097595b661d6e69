// The process environment as NAME=value entries.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cdonline {

// The entries of this process's environment, as NAME=value.
std::vector<std::string> EnvironmentOfThisProcess();

// The value of the entry named exactly `name`, or null.
const char* LookUpEntry(const std::vector<std::string>& entries, std::string_view name);

// `environment` with each of `more` whose name it lacks added at its end: what `environment`
// sets wins.
std::vector<std::string> WithEntriesItLacks(std::vector<std::string> environment,
                                            const std::vector<std::string>& more);

// A lookup of names in `entries` (which must outlive it), as DOS paths look up their drives.
std::function<const char*(const char*)> LookUpIn(const std::vector<std::string>& entries);

}  // namespace cdonline
