// The host's settings file, cdonline.conf in the system configuration directory: the values of
// DOS_DRIVE_X and COMSPEC for runs whose environment lacks them (sudo and cron start with a
// small one), given once for the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cdonline {

// Where the settings file is (CDONLINE_SETTINGS_FILE, fixed when the programs are built).
const char* SettingsFilePath();

// What a program took from the settings file.
struct HostSettings {
  // NAME=value: the file's values and the mark that they were taken (CDONLINE_SETTINGS_TAKEN),
  // for the environment the program builds and hands to what it starts, where that lacks them
  // (WithEntriesItLacks: the environment wins). None where the environment was marked.
  std::vector<std::string> entries;
  // The lines for standard error, each after the program's name and with its line end, that
  // name each line skipped, or the file itself where it was ignored: the caller writes them
  // where the operator will see them.
  std::string notes;
};

// Reads the settings file for `program`, whose environment is `environment`; nothing changes
// this process's own environment. A run by root ignores a file that a user other than root can
// change: the file itself, written by anyone but its owner root, or any directory on the way
// to it from / (as path_walk walks it and directory_owner judges it). A marked environment
// (CDONLINE_SETTINGS_TAKEN) reads no file: the program that started this one took it, and the
// interpreter after a run by root has taken the ids of MWORK's owner must never read a file
// that its caller ignored.
HostSettings TakeHostSettings(const char* program, const std::vector<std::string>& environment);

// What a message that `variable` is missing from `environment` adds to "... has no VARIABLE
// variable": where this process's settings file stood (read without it, with the line that would
// give it skipped, missing, ignored and why, or left to the program that started this one), and
// under sudo (SUDO_USER set), that sudo's env_reset drops the variable and how to keep it.
// Empty where the settings were never taken and sudo is not in the environment.
std::string MissingVariableNote(const std::vector<std::string>& environment,
                                std::string_view variable);

}  // namespace cdonline
