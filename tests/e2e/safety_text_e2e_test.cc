// Outside text and huge files: control bytes of arguments escaped in messages, and a huge
// sparse FAREA.DAT listed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/e2e/safety_tree.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// The argument is the terminal sequence that sets a window title, ESC ]0; up to BEL, so printing
// it raw would act on the terminal instead of showing it.
TEST(Farea, ControlBytesOfAnArgumentAreEscapedInItsMessage) {
  PlainRun run = RunPlain({FareaProgram(), "\x1b]0;owned\x07"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find('\x07'), std::string::npos) << run.errors;
  // The doubled backslashes look for the escapes spelled out as text. Without this check, an empty
  // message would pass the two searches above.
  EXPECT_NE(run.errors.find("\\x1b]0;owned\\x07"), std::string::npos) << run.errors;
}

TEST(Cdonline, ControlBytesOfThePrefixAreEscapedInTheExplanation) {
  PlainRun run =
      RunPlain({CdonlineProgram(), "\x1b]0;owned\x07", "7"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << run.errors;
  // The prefix shows up inside a path built from it, so the escaping has to cover text joined to
  // /MWORK too.
  EXPECT_NE(run.errors.find("naming \\x1b]0;owned\\x07/MWORK"), std::string::npos) << run.errors;
}

// Its memory for such a file is a figure of the benchmark (bench/run); here it must list it.
TEST(Farea, HugeSparseFileIsListed) {
  Tree tree;
  MakeDirectory(tree.Work());
  { std::ofstream data(tree.DataFile(), std::ios::binary); }
  // truncate needs the file to exist, hence the empty stream above. It extends the file without
  // writing data, and the LL keeps 2 << 30 from overflowing an int.
  ASSERT_EQ(truncate(tree.DataFile().c_str(), 2LL << 30), 0);
  PlainRun run = RunPlain({FareaProgram(), "C:", "--disc", "5"},
                          {{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", tree.dir.path()}});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  // 2,147,483,648 bytes over 524288 areas is 4096 bytes each; the holes read as zeros, and none of
  // those areas counts as disc 5.
  EXPECT_NE(run.output.find("\n0 areas shown (disc 5 only); the lines below are of the whole "
                            "database (524288 areas).\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace cdonline::testing
