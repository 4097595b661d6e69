#include "platform/files/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/fd_io.h"
#include "platform/base/message_text.h"
#include "platform/files/environment.h"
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

// Why a user other than root can change `info` (what `what` names), or empty. A sticky
// directory that others can write still keeps them from replacing root's file in it.
std::string WhoElseCanChange(const struct stat& info, const std::string& what, bool directory) {
  if (info.st_uid != 0) return what + " is owned by " + UserName(info.st_uid);
  bool sticky = directory && (info.st_mode & S_ISVTX) != 0;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky) {
    return what + " can be written by its group or by every user (mode " + Mode(info.st_mode) + ")";
  }
  return {};
}

// For a run by root: why the open settings file `fd` is not to be trusted, or empty.
std::string WhyNotRootsOwn(int fd, const char* path) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return std::strerror(errno);
  std::string why = WhoElseCanChange(file, "the file", false);
  if (!why.empty()) return why;
  // The directory the file is really in, where a link leads elsewhere; it must still be the
  // file that was opened.
  char* real = realpath(path, nullptr);
  if (real == nullptr) return std::strerror(errno);
  std::string resolved = real;
  std::free(real);
  struct stat again {};
  if (stat(resolved.c_str(), &again) != 0 || again.st_dev != file.st_dev ||
      again.st_ino != file.st_ino) {
    return "the file was replaced while it was read";
  }
  size_t slash = resolved.find_last_of('/');
  std::string directory = slash == 0 ? std::string(1, '/') : resolved.substr(0, slash);
  struct stat parent {};
  if (stat(directory.c_str(), &parent) != 0) return std::strerror(errno);
  return WhoElseCanChange(parent, "its directory " + directory, true);
}

std::string Line(const char* program, const std::string& text) {
  return std::string(program) + ": " + MessageText(text) + "\n";
}

}  // namespace

const char* SettingsFilePath() { return CDONLINE_SETTINGS_FILE; }

std::string TakeHostSettings(const char* program) {
  if (std::getenv(kTakenMark) != nullptr) return {};
  setenv(kTakenMark, "1", 1);
  const std::string path = SettingsFilePath();
  // Non-blocking, so that a pipe in its place cannot hang the program.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      return Line(program,
                  path + ": not read (" + std::strerror(errno) + "); its settings are not taken");
    }
    return {};
  }
  struct stat info {};
  std::string why;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (geteuid() == 0) {
    why = WhyNotRootsOwn(fd, path.c_str());
    if (!why.empty()) why = "a run by root takes no settings that another user can change: " + why;
  }
  std::string text;
  if (why.empty()) {
    char buffer[4096];
    ssize_t got;
    while ((got = ReadRetrying(fd, buffer, sizeof buffer)) > 0 && text.size() <= kLongestFile) {
      text.append(buffer, static_cast<size_t>(got));
    }
    if (got < 0) why = std::string("not read (") + std::strerror(errno) + ")";
    if (text.size() > kLongestFile) why = "longer than 64 KiB, so not a settings file";
  }
  close(fd);
  if (!why.empty()) return Line(program, path + ": ignored, " + why);
  ParsedSettings settings = ParseSettings(text);
  std::string lines;
  for (const SettingsLineSkipped& line : settings.skipped) {
    lines += Line(program, path + ":" + std::to_string(line.line) + ": skipped: " + line.why);
  }
  for (const std::string& entry : settings.entries) {
    size_t equals = entry.find('=');
    setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 0);
  }
  return lines;
}

}  // namespace cdonline
