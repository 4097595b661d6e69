#include "tools/doscmd/dos_copy.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include "tests/support/case_name.h"

#include "tests/support/scratch_dir.h"

namespace cdonline {
namespace {

using testing::FileExists;
using testing::MakeDirectory;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

class Copy : public ::testing::Test {
 protected:
  void SetUp() override { MakeDirectory(dir / "mwork"); }
  CommandOutcome Run(const std::string& text) {
    return RunDosCommand(text, [this](const char* name) -> const char* {
      return std::string(name) == "DOS_DRIVE_C" ? root.c_str() : nullptr;
    });
  }
  size_t EntriesIn(const std::string& path) {
    size_t count = 0;
    DIR* listing = opendir(path.c_str());
    while (dirent* entry = readdir(listing)) count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(listing);
    return count;
  }
  ScratchDir dir;
  std::string root = dir.path();
};

TEST_F(Copy, CopiesBytesToANewUpperCaseName) {
  std::vector<std::uint8_t> bytes(10000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  WriteBytes(dir / "mwork/FAREA.DAT", bytes);
  CommandOutcome outcome = Run("copy C:\\mwork\\farea.dat C:\\mwork\\farea.006");
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.lines, std::vector<std::string>{"        1 file(s) copied."});
  EXPECT_EQ(ReadBytes(dir / "mwork/FAREA.006"), bytes);
  EXPECT_EQ(EntriesIn(dir / "mwork"), 2U) << "no temporary file is left";
}

TEST_F(Copy, ReplacesAnExistingDestinationWhole) {
  WriteBytes(dir / "mwork/FAREA.DAT", {1, 2});
  WriteBytes(dir / "mwork/farea.006", std::vector<std::uint8_t>(5000, 9));
  EXPECT_TRUE(Run("COPY c:/MWORK/FAREA.DAT c:/mwork/FAREA.006").succeeded);
  EXPECT_EQ(ReadBytes(dir / "mwork/farea.006"), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(FileExists(dir / "mwork/FAREA.006"));
}

struct FailureCase {
  const char* name;
  const char* command;
  const char* message;
};

class CopyFailure : public Copy, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CopyFailure, SaysWhyAndCopiesNothing) {
  WriteBytes(dir / "mwork/FAREA.DAT", {1});
  CommandOutcome outcome = Run(GetParam().command);
  EXPECT_FALSE(outcome.succeeded);
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines[0], GetParam().message);
  if (outcome.lines.size() > 1) {
    EXPECT_EQ(outcome.lines[1], "        0 file(s) copied.");
  }
  EXPECT_EQ(EntriesIn(dir / "mwork"), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFailure,
    ::testing::Values(
        FailureCase{"MissingSource", "copy C:\\mwork\\nothing C:\\mwork\\x",
                    "File not found - C:\\mwork\\nothing"},
        FailureCase{"MissingDestinationDirectory", "copy C:\\mwork\\farea.dat C:\\none\\x",
                    "The system cannot find the path specified."},
        FailureCase{"OntoItself", "copy C:\\mwork\\farea.dat C:\\MWORK\\FAREA.DAT",
                    "File cannot be copied onto itself"},
        FailureCase{"UnmappedDrive", "copy Q:\\a C:\\b", "Invalid drive - Q:\\a"},
        FailureCase{"OneName", "copy C:\\mwork\\farea.dat",
                    "The syntax of the command is incorrect."},
        FailureCase{"OtherCommand", "del C:\\mwork\\farea.dat", "Bad command or file name"},
        FailureCase{"NoRedirection", "copy C:\\mwork\\farea.dat > C:\\mwork\\x",
                    "The syntax of the command is incorrect."},
        FailureCase{"NoVariables", "copy %COMSPEC% C:\\mwork\\x", "File not found - %COMSPEC%"}),
    testing::CaseName());

}  // namespace
}  // namespace cdonline
