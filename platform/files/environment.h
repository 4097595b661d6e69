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

// A lookup of names in `entries` (which must outlive it), as DOS paths look up their drives.
std::function<const char*(const char*)> LookUpIn(const std::vector<std::string>& entries);

// The host's settings file (cdonline.conf) as text: one NAME=VALUE a line, the value the rest of
// the line as it stands (no quoting, no blanks trimmed); blank lines and lines that start with #
// are comments. The names it may give are the variables that the programs read from the
// environment for the host's layout: COMSPEC and DOS_DRIVE_A to DOS_DRIVE_Z.
struct SettingsLineSkipped {
  int line;         // from 1
  std::string why;  // "not NAME=VALUE", "PATH is not a setting of this file", ...
};
struct ParsedSettings {
  std::vector<std::string> entries;  // NAME=VALUE, in the order of the file, each name once
  std::vector<SettingsLineSkipped> skipped;
};

// Every other line (no `=`, an empty name, another name, a name given again, a NUL byte) is
// skipped and named in `skipped`, and the rest of the file still counts.
ParsedSettings ParseSettings(std::string_view text);

}  // namespace cdonline
