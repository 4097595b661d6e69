/*
 * Lets tests started by root run the programs as the user nobody. WhyNotAsNobody is the check to
 * make first: an empty result means that such runs can work, and other text says why not.
 * GiveToNobody then hands over what lies below a directory, and AsNobody wraps a command line to
 * run under that user.
 */
#include "tests/e2e/other_users.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/programs.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {

bool IsRoot() { return geteuid() == 0; }

void GiveToNobody(const std::string& root) {
  passwd* nobody = getpwnam("nobody");
  // Without such a user, nothing is changed.
  if (nobody == nullptr) return;
  // The directory itself keeps its owner, so this mode lets nobody enter it but not add entries
  // directly in it.
  chmod(root.c_str(), 0755);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // lchown changes a symbolic link itself, not its target.
    lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
  }
}

std::string WhyNotAsNobody() {
  if (!IsRoot()) return "runs as nobody need root to start them";
  for (const std::string& program : {CdonlineProgram(), DoscmdProgram()}) {
    PlainRun run =
        RunPlain({"/usr/sbin/runuser", "-u", "nobody", "--", "/usr/bin/test", "-x", program},
                 {{"PATH", "/usr/bin:/bin"}});
    if (run.exitStatus != 0) return "nobody cannot reach " + program + " here";
  }
  return {};
}

std::vector<std::string> AsNobody(const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& environment) {
  // env sets the variables after the change of user, so they do not depend on what runuser passes
  // on.
  std::vector<std::string> command = {"/usr/sbin/runuser", "-u", "nobody", "--", "/usr/bin/env"};
  for (const auto& [name, value] : environment) command.push_back(name + "=" + value);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

void WriteScript(const std::string& path, const std::string& body) {
  std::string text = "#!/bin/sh\n" + body + "\n";
  WriteBytes(path, {text.begin(), text.end()});
  chmod(path.c_str(), 0755);
}

}  // namespace cdonline::testing
