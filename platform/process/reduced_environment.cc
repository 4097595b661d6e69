#include "platform/process/reduced_environment.h"

#include <string_view>

namespace cdonline {
namespace {

bool Needed(std::string_view entry) {
  size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view name = entry.substr(0, equals);
  // The mark that the settings were taken, so that the interpreter, as another user, reads no
  // settings file that the run by root ignored.
  for (std::string_view exact :
       {"COMSPEC", "PATH", "TERM", "LANG", "LANGUAGE", "CDONLINE_SETTINGS_TAKEN"}) {
    if (name == exact) return true;
  }
  return (name.starts_with("DOS_DRIVE_") && name.size() > 10) || name.starts_with("LC_");
}

}  // namespace

std::vector<std::string> ReducedEnvironment(const std::vector<std::string>& environment) {
  std::vector<std::string> reduced;
  for (const std::string& entry : environment) {
    if (Needed(entry)) reduced.push_back(entry);
  }
  return reduced;
}

}  // namespace cdonline
