// The settings file's text (cdonline.conf) into its settings: a pure function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cdonline {

// One NAME=VALUE a line, as os-release(5) has them, so that a shell that sources the file
// reads the same values: the value as it stands, or in double quotes (where \$, \`, \" and
// \\ stand for $, `, " and \, and any other backslash for itself) or single quotes (every
// character as it stands). Blanks and tabs at a line's ends and around the = are trimmed; a CR
// just before the line's end is part of the line end. Blank lines and lines that start with #
// are comments. The names it may give are the variables that the programs read from the
// environment for the host's layout: COMSPEC and DOS_DRIVE_A to DOS_DRIVE_Z.
struct SettingsLineSkipped {
  int line;          // from 1
  std::string why;   // "not NAME=VALUE", "PATH is not a setting of this file ...", ...
  std::string name;  // the setting the line names, where it names one; else empty
};
struct ParsedSettings {
  std::vector<std::string> entries;  // NAME=VALUE, the value unquoted, each name once, in order
  std::vector<SettingsLineSkipped> skipped;
};

// Every other line is skipped and named in `skipped` with why: no `=` or no name, a leading
// `export`, a blank in the name, another name, a name given again, a NUL or another control
// byte, a quote left open or text after it, a $ or ` that a shell would expand inside double
// quotes, and outside quotes a blank or a character that a shell reads as more than itself.
// The rest of the file still counts.
ParsedSettings ParseSettings(std::string_view text);

}  // namespace cdonline
