// The process environment as NAME=value entries.
#pragma once

#include <string>
#include <vector>

#include "platform/dos_path.h"

namespace cdonline {

// The entries the run was started with (taken once from the process), or those a test set.
const std::vector<std::string>& ProcessEnvironment();
void SetProcessEnvironment(std::vector<std::string> entries);

// The value of the entry named exactly `name`, or null.
const char* LookUpEntry(const std::vector<std::string>& entries, std::string_view name);

}  // namespace cdonline
