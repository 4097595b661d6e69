// Runs of the built programs as another user than the test's own (nobody), and the small
// fixtures those runs need.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cdonline::testing {

bool IsRoot();

// Gives everything under `root` (not `root` itself, which becomes 0755) to nobody, so that a
// run as nobody meets the permissions set on it, or a run by root meets another user's MWORK.
void GiveToNobody(const std::string& root);

// Why a run as nobody cannot be tried here, or empty: it needs root to start it, and the built
// programs must be reachable by nobody (not under a home directory of mode 0700).
std::string WhyNotAsNobody();

// The command line as nobody, its environment passed on.
std::vector<std::string> AsNobody(const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& environment);

// An executable shell script at `path` doing `body`.
void WriteScript(const std::string& path, const std::string& body);

}  // namespace cdonline::testing
