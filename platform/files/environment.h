// The process environment as NAME=value entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cdonline {

// The entries of this process's environment, as NAME=value.
std::vector<std::string> EnvironmentOfThisProcess();

// The value of the entry named exactly `name`, or null.
const char* LookUpEntry(const std::vector<std::string>& entries, std::string_view name);

}  // namespace cdonline
