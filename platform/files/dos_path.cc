#include "platform/files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/ascii_case.h"
#include "platform/files/dos_fs.h"
#include "platform/files/host_errors.h"

namespace cdonline {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string joined = directory;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The name under `directory` that `component` stands for, or the failure.
struct Lookup {
  DosStatus status;
  std::string name;
};

bool EntryExists(const std::string& directory, std::string_view name) {
  struct stat info {};
  return lstat(Join(directory, name).c_str(), &info) == 0;
}

// No entry of that name: what the host would say of the path.
Lookup NoSuchEntry(const std::string& directory, std::string_view component) {
  return {HostErrorStatus(ENOENT, HostCall::kLookup, Join(directory, component)), {}};
}

// In a directory that cannot be listed, only names can be tried: the name as written, in upper
// case and in lower case. More than one of them existing is as ambiguous as in a listing.
Lookup ProbeUnlistable(const std::string& directory, std::string_view component, DosStatus listed) {
  std::vector<std::string> found;
  for (const std::string& candidate :
       {std::string(component), AsciiUpperText(component), AsciiLowerText(component)}) {
    bool seen = std::find(found.begin(), found.end(), candidate) != found.end();
    if (!seen && EntryExists(directory, candidate)) found.push_back(candidate);
  }
  if (found.size() > 1) return {{DosCode::kAccessDenied}, {}};
  if (found.size() == 1) return {{}, found.front()};
  return {std::move(listed), {}};
}

// Every entry that matches without regard to case is looked at, so the answer never depends on
// the case in which the name was asked for: one match is the entry, two or more are ambiguous.
Lookup FindEntry(const std::string& directory, std::string_view component) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) {
    DosStatus listed = LastHostErrorStatus(HostCall::kList, directory);
    // A directory that may not be listed may still be searched.
    if (listed.Is(DosCode::kAccessDenied)) {
      return ProbeUnlistable(directory, component, std::move(listed));
    }
    return {std::move(listed), {}};
  }
  std::optional<std::string> match;
  bool ambiguous = false;
  while (dirent* entry = readdir(listing)) {
    std::string_view name = entry->d_name;
    if (!SameIgnoringAsciiCase(name, component)) continue;
    if (match) ambiguous = true;
    match = name;
  }
  closedir(listing);
  if (ambiguous) return {{DosCode::kAccessDenied}, {}};
  if (!match) return NoSuchEntry(directory, component);
  return {{}, *match};
}

// `shown` and the components from `from` on, as asked: the rest of a path the lookup did not
// reach.
std::string ShownRest(std::string shown, const std::vector<std::string_view>& parts, size_t from) {
  for (size_t i = from; i < parts.size(); ++i) {
    shown = shown.empty() ? std::string(parts[i]) : Join(shown, parts[i]);
  }
  return shown;
}

}  // namespace

bool HasBadNameCharacter(std::string_view dosPath) {
  for (char c : dosPath) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
      return true;
    }
  }
  return false;
}

char DriveLetterOf(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return 0;
  char letter = AsciiUpper(dosPath[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

std::string DriveVariable(char letter) { return std::string("DOS_DRIVE_") + letter; }

DosStatus LookupStatus(const ResolvedPath& path) {
  return {path.dosCode, std::nullopt, path.hostError, path.failedPath};
}

ResolvedPath ResolveDosPath(std::string_view dosPath, const EnvironmentLookup& environment) {
  if (HasBadNameCharacter(dosPath)) return {DosCode::kInvalidName, {}};
  std::string current;
  std::string shown;  // as `current`, but a relative path without the leading "./"
  std::string_view rest = dosPath;
  if (char letter = DriveLetterOf(rest); letter != 0) {
    const char* root = environment(DriveVariable(letter).c_str());
    if (root == nullptr || root[0] == '\0') return {DosCode::kInvalidDrive, {}};
    current = root;
    shown = root;
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsSeparator(rest[0])) {
    current = shown = "/";
  } else {
    current = ".";
  }
  auto step = [&shown](std::string_view name) {
    shown = shown.empty() ? std::string(name) : Join(shown, name);
  };
  std::vector<std::string_view> parts = Components(rest);
  std::vector<std::string> searched;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (parts[i] == "." || parts[i] == "..") {
      current = Join(current, parts[i]);
      step(parts[i]);
      continue;
    }
    searched.push_back(current);
    Lookup found = FindEntry(current, parts[i]);
    DosCode code = found.status.dosCode;
    ResolvedPath failed{code, {}, {}, found.status.hostError, std::move(found.status.hostPath)};
    if (code == DosCode::kFileNotFound && last) {
      std::string name = AsciiUpperText(parts[i]);
      step(name);
      failed.hostPath = Join(current, name);
      failed.searched = std::move(searched);
      failed.shownPath = shown;
      return failed;
    }
    failed.shownPath = ShownRest(shown, parts, i);
    if (code == DosCode::kFileNotFound || code == DosCode::kPathNotFound) {
      failed.dosCode = DosCode::kPathNotFound;
      failed.searched = std::move(searched);
      return failed;
    }
    if (code != DosCode::kNone) return failed;
    current = Join(current, found.name);
    step(found.name);
  }
  return {DosCode::kNone, current, std::move(searched), 0, {}, shown.empty() ? current : shown};
}

}  // namespace cdonline
