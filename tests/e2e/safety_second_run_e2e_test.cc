// One run at a time: a second run, or another program's lock on the whole file, keeps the run
// out and changes nothing.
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

TEST(OneRunAtATime, SecondRunDuringTheFirstEndsWithASharingViolationAndChangesNothing) {
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  // The first run's interpreter says it has started, then waits for a go before copying.
  WriteScript(tree.dir / "interpreter",
              "touch \"$DOS_DRIVE_C/started\"\n"
              "while [ ! -e \"$DOS_DRIVE_C/go\" ]; do sleep 0.01; done\n"
              "cp \"$DOS_DRIVE_C/MWORK/FAREA.DAT\" \"$DOS_DRIVE_C/MWORK/FAREA.006\"");
  std::map<std::string, std::string> environment = tree.Environment();
  environment["COMSPEC"] = "C:\\interpreter";
  PlainRun first;
  std::thread firstRun([&] { first = RunPlain({CdonlineProgram(), "C:", "7"}, environment); });
  bool started = WaitUntil([&] { return FileExists(tree.dir / "started"); });
  PlainRun second = RunPlain({CdonlineProgram(), "C:", "7"}, tree.Environment());
  WriteBytes(tree.dir / "go", {});
  firstRun.join();
  ASSERT_TRUE(started);
  EXPECT_EQ(second.exitStatus, 70);
  EXPECT_TRUE(second.output.ends_with("\nError 70 at pgm-ctr: 65551\n")) << second.output;
  EXPECT_NE(second.errors.find("; another cdonline run is working on this database"),
            std::string::npos)
      << second.errors;
  EXPECT_EQ(first.exitStatus, 0) << first.output;
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(tree.before));
  EXPECT_EQ(ReadBytes(tree.BackupFile()), tree.before)
      << "the backup is the database before the run";
}

// A program that locks the whole file for itself (a classic fcntl lock, as lockf takes; this
// test's process is that program) keeps the run out as well, and is named as what it is.
TEST(OneRunAtATime, WholeFileLockOfAnotherProgramIsNamedAsSuch) {
  Tree tree;
  WriteDatabase(tree.dir.path(), tree.before);
  int fd = open(tree.DataFile().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from byte 0 to the end, however long the file grows
  ASSERT_EQ(fcntl(fd, F_SETLK, &whole), 0);
  PlainRun run = RunPlain({CdonlineProgram(), "C:", "7"}, tree.Environment(), "y");
  close(fd);  // lets the lock go
  EXPECT_EQ(run.exitStatus, 70);
  EXPECT_TRUE(run.output.ends_with("\nError 70 at pgm-ctr: 65551\n")) << run.output;
  EXPECT_NE(run.errors.find("; another program, not a cdonline run, holds a lock on this "
                            "database (process " +
                            std::to_string(getpid()) + ")"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("another cdonline run"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadBytes(tree.DataFile()), tree.before);
  EXPECT_FALSE(FileExists(tree.BackupFile()));
}

}  // namespace
}  // namespace cdonline::testing
