#include "platform/files/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/fd_io.h"
#include "platform/base/message_text.h"
#include "platform/base/shell_word.h"
#include "platform/files/directory_owner.h"
#include "platform/files/environment.h"
#include "platform/files/host_errors.h"
#include "platform/files/path_walk.h"
#include "platform/files/settings_text.h"
#include "platform/files/user_names.h"

namespace cdonline {
namespace {

constexpr const char* kTakenMark = "CDONLINE_SETTINGS_TAKEN";
// Far more than a host's drives and interpreter take: a larger file is not this one.
constexpr size_t kLongestFile = 64 * 1024;

std::string Mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why a user other than root can change the settings file (`info`, at `path`) and the command
// that stops it, or empty: it is root's, and no group, root's neither, and no other user can
// write it.
std::string WhoElseCanChange(const struct stat& info, const std::string& path) {
  if (info.st_uid != 0) {
    return "the file is owned by " + UserName(info.st_uid) + "; " +
           ShellCommand({"chown", "root", path});
  }
  bool group = (info.st_mode & S_IWGRP) != 0, others = (info.st_mode & S_IWOTH) != 0;
  if (group || others) {
    std::string bits = group && others ? "go-w" : group ? "g-w" : "o-w";
    return "the file can be written by its group or by every user (mode " + Mode(info.st_mode) +
           "); " + ShellCommand({"chmod", bits, path});
  }
  return {};
}

// For a run by root: why the open settings file `fd` is not to be trusted, or empty. The
// directories on the way to it pass the rule of the walk to MWORK; the walk must end at the
// file that was opened.
std::string WhyNotRootsOwn(int fd, const std::string& path) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return HostErrorWords(errno);
  std::string why = WhoElseCanChange(file, path);
  if (!why.empty()) return why;
  PathWalk walk = WalkPath(path);
  if (!walk.status.Ok() || walk.endInfo.st_dev != file.st_dev ||
      walk.endInfo.st_ino != file.st_ino) {
    return "the file was replaced while it was read";
  }
  return WhyOthersCanChangeTheWayOfSuperuser(walk, "give root settings of theirs");
}

// What this process took from the settings file, for the words of a variable it lacks.
enum class SettingsTaken { kNotLooked, kByTheCaller, kNoFile, kIgnored, kRead };
struct Taken {
  SettingsTaken state = SettingsTaken::kNotLooked;
  std::string why;                                   // for kIgnored
  std::vector<std::pair<std::string, int>> skipped;  // a setting's name and its line, for kRead
};
Taken g_taken;

std::string Line(const char* program, const std::string& text) {
  return std::string(program) + ": " + MessageText(text) + "\n";
}

}  // namespace

const char* SettingsFilePath() { return CDONLINE_SETTINGS_FILE; }

HostSettings TakeHostSettings(const char* program, const std::vector<std::string>& environment) {
  g_taken = {};
  if (LookUpEntry(environment, kTakenMark) != nullptr) {
    g_taken.state = SettingsTaken::kByTheCaller;
    return {};
  }
  HostSettings settings{{std::string(kTakenMark) + "=1"}, {}};
  const std::string path = SettingsFilePath();
  // Non-blocking, so that a pipe in its place cannot hang the program.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      std::string notRead = "not read (" + HostErrorWords(errno) + ")";
      g_taken = {SettingsTaken::kIgnored, notRead, {}};
      settings.notes = Line(program, path + ": " + notRead + "; its settings are not taken");
      return settings;
    }
    g_taken.state = SettingsTaken::kNoFile;
    return settings;
  }
  struct stat info {};
  std::string why;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (geteuid() == 0) {
    why = WhyNotRootsOwn(fd, path);
    if (!why.empty()) why = "a run by root takes no settings that another user can change: " + why;
  }
  std::string text;
  if (why.empty()) {
    char buffer[4096];
    ssize_t got;
    while ((got = ReadRetrying(fd, buffer, sizeof buffer)) > 0 && text.size() <= kLongestFile) {
      text.append(buffer, static_cast<size_t>(got));
    }
    if (got < 0) why = "not read (" + HostErrorWords(errno) + ")";
    if (text.size() > kLongestFile) why = "longer than 64 KiB, so not a settings file";
  }
  close(fd);
  if (!why.empty()) {
    g_taken = {SettingsTaken::kIgnored, why, {}};
    settings.notes = Line(program, path + ": ignored, " + why);
    return settings;
  }
  ParsedSettings parsed = ParseSettings(text);
  g_taken.state = SettingsTaken::kRead;
  for (const SettingsLineSkipped& line : parsed.skipped) {
    settings.notes +=
        Line(program, path + ":" + std::to_string(line.line) + ": skipped: " + line.why);
    if (!line.name.empty()) g_taken.skipped.emplace_back(line.name, line.line);
  }
  settings.entries.insert(settings.entries.end(), parsed.entries.begin(), parsed.entries.end());
  return settings;
}

std::string MissingVariableNote(const std::vector<std::string>& environment,
                                std::string_view variable) {
  const std::string file = std::string("settings file ") + SettingsFilePath();
  std::string note;
  switch (g_taken.state) {
    case SettingsTaken::kNotLooked:
      break;
    case SettingsTaken::kByTheCaller:
      note = " in the environment, and the " + file +
             " was not read: CDONLINE_SETTINGS_TAKEN says that the program that started this "
             "one took it";
      break;
    case SettingsTaken::kNoFile:
      note = " in the environment, and there is no " + file;
      break;
    case SettingsTaken::kIgnored:
      note = " in the environment, and the " + file + " was ignored: " + g_taken.why;
      break;
    case SettingsTaken::kRead:
      note = " in the environment or in the " + file;
      for (const auto& [name, line] : g_taken.skipped) {
        if (name != variable) continue;
        note += ", whose line " + std::to_string(line) + ", which gives it, was skipped";
        break;
      }
      break;
  }
  if (LookUpEntry(environment, "SUDO_USER") != nullptr) {
    std::string kept(variable);
    if (variable != "COMSPEC") kept += ",COMSPEC";
    note += "; sudo's env_reset drops " + std::string(variable) +
            " from the environment: keep it with sudo --preserve-env=" + kept +
            ", or give it in the settings file";
  }
  // The reason names paths, outside text.
  return MessageText(note);
}

}  // namespace cdonline
