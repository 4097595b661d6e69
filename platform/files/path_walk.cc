/*
 * Keeps a queue of names still to take and the directory reached so far. Each turn takes the front
 * name, records a step for it unless it is . or .., and then moves into the entry or, for a
 * symbolic link, puts the target's names at the front of the queue. A failure inside the loop
 * returns the steps recorded so far and leaves `end` empty.
 */
#include "platform/files/path_walk.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include "platform/files/host_errors.h"

namespace cdonline {
namespace {

const std::string kRoot = "/";

// As many links as the kernel follows in one lookup before it calls it a loop.
constexpr int kMostLinks = 40;

// Leading, doubled and trailing slashes give no names: "//a/b/" gives a and b. The index runs one
// past the last character so that the last name is stored too.
std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) names.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return names;
}

std::string Below(const std::string& directory, const std::string& name) {
  std::string below = directory;
  if (below.back() != '/') below += '/';
  below += name;
  return below;
}

// "/a/b" gives "/a"; "/a" and "/" both give "/", so .. never climbs past the root.
std::string Above(const std::string& directory) {
  size_t slash = directory.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : directory.substr(0, slash);
}

std::optional<std::string> WorkingDirectory() {
  std::vector<char> buffer(PATH_MAX);
  if (getcwd(buffer.data(), buffer.size()) == nullptr || buffer[0] != '/') return std::nullopt;
  return std::string(buffer.data());
}

std::optional<std::string> LinkTarget(const std::string& link, const struct stat& info) {
  // The spare byte shows a cut target: for size 5 the buffer holds 6, and a result of 6 is
  // refused.
  std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
  ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
  // A target longer than its status said was changed under the walk: read it again.
  if (length < 0 || static_cast<size_t>(length) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

PathWalk WalkPath(const std::string& hostPath) {
  PathWalk walk;
  std::string path = hostPath;
  if (path.empty() || path[0] != '/') {
    std::optional<std::string> working = WorkingDirectory();
    if (!working) return {LastHostErrorStatus(HostCall::kLookup)};
    path = Below(*working, path);
  }
  std::deque<std::string> names = Names(path);
  std::string current = kRoot;
  struct stat currentInfo {};
  if (lstat(current.c_str(), &currentInfo) != 0) {
    return {LastHostErrorStatus(HostCall::kLookup, current)};
  }
  int links = 0;
  while (!names.empty()) {
    std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      // The directory above is the one the walk came down from: checked on the way down.
      current = Above(current);
      if (lstat(current.c_str(), &currentInfo) != 0) {
        walk.status = LastHostErrorStatus(HostCall::kLookup, current);
        return walk;
      }
      continue;
    }
    WalkStep step{current, currentInfo, Below(current, name), std::nullopt};
    struct stat entry {};
    // For /a/b, a missing b gives kFileNotFound; a missing a gives kPathNotFound, because b is
    // still queued.
    if (lstat(step.entryPath.c_str(), &entry) != 0) {
      // The entry looked up last is the file; one before it, a directory on the way.
      walk.status =
          LastHostErrorStatus(names.empty() ? HostCall::kLookup : HostCall::kList, step.entryPath);
      walk.steps.push_back(step);
      return walk;
    }
    step.entryInfo = entry;
    walk.steps.push_back(step);
    if (S_ISLNK(entry.st_mode)) {
      std::optional<std::string> target = LinkTarget(step.entryPath, entry);
      // The count runs over the whole walk, so the 41st link ends it.
      if (++links > kMostLinks || !target) {
        walk.status = {DosCode::kPathNotFound};
        return walk;
      }
      std::deque<std::string> targetNames = Names(*target);
      // The target goes ahead of what is left: in /x/l/c with l leading to ../d, the queue becomes
      // .., d, c, taken from /x because `current` has not moved.
      names.insert(names.begin(), targetNames.begin(), targetNames.end());
      if (!target->empty() && (*target)[0] == '/') {
        current = kRoot;
        if (lstat(current.c_str(), &currentInfo) != 0) {
          walk.status = LastHostErrorStatus(HostCall::kLookup, current);
          return walk;
        }
      }
      continue;
    }
    if (!names.empty() && !S_ISDIR(entry.st_mode)) {
      walk.status = {DosCode::kPathNotFound};
      return walk;
    }
    current = step.entryPath;
    currentInfo = entry;
  }
  walk.end = current;
  walk.endInfo = currentInfo;
  return walk;
}

}  // namespace cdonline
