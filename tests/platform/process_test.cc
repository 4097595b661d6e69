#include "platform/process/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "tests/support/case_name.h"

#include "tests/doubles/memory_console.h"
#include "tests/support/scratch_dir.h"

namespace cdonline {
namespace {

using testing::MakeDirectory;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

void WriteScript(const std::string& path, const std::string& text, mode_t mode) {
  WriteBytes(path, {text.begin(), text.end()});
  chmod(path.c_str(), mode);
}

class Programs : public ::testing::Test {
 protected:
  std::vector<std::string> Environment() const {
    return {"DOS_DRIVE_C=" + dir.path(), "PATH=/usr/bin:/bin", "MARK=kept"};
  }
  DosStatus Run(const std::string& program, std::vector<std::string> arguments = {}) {
    return runner.Run(program, arguments, Environment()).status;
  }
  ScratchDir dir;
  // No terminal to hand over: the run is in plain mode.
  HostProgramRunner runner{nullptr, nullptr};
};

TEST_F(Programs, StartsWithArgumentsAndEnvironmentAndWaits) {
  WriteScript(dir / "Record.sh",
              "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" \"$MARK\" > \"$0.out\"\n", 0755);
  EXPECT_TRUE(Run("c:\\record.sh", {"/C", "copy a b"}).Ok());
  std::vector<std::uint8_t> out = ReadBytes(dir / "Record.sh.out");
  EXPECT_EQ(std::string(out.begin(), out.end()), "/C|copy a b|kept|");
}

TEST_F(Programs, ExitCodeIsNotReported) {
  WriteScript(dir / "fail.sh", "#!/bin/sh\nexit 3\n", 0755);
  EXPECT_TRUE(Run("C:\\fail.sh").Ok());
}

TEST_F(Programs, BreakSentToTheWaitingUtilityDoesNotStopIt) {
  WriteScript(dir / "break.sh", "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nsleep 0.1\n", 0755);
  EXPECT_TRUE(Run("C:\\break.sh").Ok());
}

struct StartCase {
  const char* name;
  const char* program;
  DosCode dosCode;
};

class StartFailures : public Programs, public ::testing::WithParamInterface<StartCase> {
 protected:
  void SetUp() override {
    MakeDirectory(dir / "dir");
    WriteScript(dir / "noexec", "#!/bin/sh\n", 0644);
    WriteScript(dir / "garbage", "this is no program\n", 0755);
  }
};

TEST_P(StartFailures, AreDosCodes) {
  EXPECT_EQ(Run(GetParam().program).dosCode, GetParam().dosCode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailures,
    ::testing::Values(StartCase{"MissingFile", "C:\\nothing.exe", DosCode::kFileNotFound},
                      StartCase{"MissingDirectory", "C:\\nodir\\command.com",
                                DosCode::kPathNotFound},
                      StartCase{"NotExecutable", "C:\\noexec", DosCode::kAccessDenied},
                      StartCase{"Directory", "C:\\dir", DosCode::kAccessDenied},
                      StartCase{"NotAProgram", "C:\\garbage", DosCode::kBadFormat},
                      StartCase{"UnmappedDrive", "Q:\\command.com", DosCode::kInvalidDrive}),
    testing::CaseName());

}  // namespace
}  // namespace cdonline
