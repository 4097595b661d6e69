// The tree a safety test runs on: a drive directory with MWORK/FAREA.DAT of every disc
// offline, its backup's path, and the job's environment.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/programs.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

class Tree {
 public:
  std::string Work() const { return dir / "MWORK"; }
  std::string DataFile() const { return Work() + "/FAREA.DAT"; }
  std::string BackupFile() const { return Work() + "/FAREA.006"; }
  std::map<std::string, std::string> Environment() const { return JobEnvironment(dir.path()); }

  ScratchDir dir;
  std::vector<std::uint8_t> before = DiscsAllOffline();
};

}  // namespace cdonline::testing
