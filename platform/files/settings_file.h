// The host's settings file, cdonline.conf in the system configuration directory: the values of
// DOS_DRIVE_X and COMSPEC for runs whose environment lacks them (sudo and cron start with a
// small one), set once for the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cdonline {

// Where the settings file is (CDONLINE_SETTINGS_FILE, fixed when the programs are built).
const char* SettingsFilePath();

// Reads the settings file and puts each of its values whose variable the environment does not
// set into this process's environment, so that the program and everything it starts see the
// same values: the environment wins. Gives the lines for standard error, each after `program`
// and with its line end, that name each line it skipped, or the file itself where it was
// ignored: the caller writes them where the operator will see them. A run by root ignores a
// file that a user other than root can change (the file, or its directory). Taking the settings
// marks the environment (CDONLINE_SETTINGS_TAKEN), so that a program started from here, such as the
// interpreter after a run by root has taken the ids of MWORK's owner, never reads a file that
// its caller ignored; a marked environment is left as it is.
std::string TakeHostSettings(const char* program);

// What a message that `variable` is missing from `environment` adds to "... has no VARIABLE
// variable": where this process's settings file stood (read without it, with the line that would
// give it skipped, missing, ignored and why, or left to the program that started this one), and
// under sudo (SUDO_USER set), that sudo's env_reset drops the variable and how to keep it.
// Empty where the settings were never taken and sudo is not in the environment.
std::string MissingVariableNote(const std::vector<std::string>& environment,
                                std::string_view variable);

}  // namespace cdonline
