/*
 * Runs whole command lines through RunDosCommand on real directories and checks the lines it
 * returns, its success flag and what is then on disk. The Copy fixture maps drive C: to a scratch
 * directory and D: to a subdirectory of it. Two parameterised suites build on that fixture: one
 * mounts a tmpfs at D: so that the bytes must cross file systems, the other gives commands that
 * must fail with a given message.
 */
#include "tools/doscmd/dos_command.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Stands in for the process environment: C: and D: are mapped, and nullptr for another name
    // leaves its drive unmapped, as the Q: case needs. The pointers stay valid because root and
    // other live as long as the fixture.
    return RunDosCommand(text, [this](const char* name) -> const char* {
      if (std::string(name) == "DOS_DRIVE_D") return other.c_str();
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
  // Declared first because root and other are initialised from it.
  ScratchDir dir;
  std::string root = dir.path();
  std::string other = dir / "d";  // drive D:
};

std::vector<std::uint8_t> Numbered(size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The second term shifts the pattern as it repeats, so a block written at the wrong offset shows
  // up: byte 0 is 0, byte 256 is 1792 + 1, stored as 1, and byte 65536 is stored as 5.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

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
  // The old file is longer than the source, so leftovers past byte 2 would show; its lower-case
  // name also has to be found by FAREA.006 and kept.
  WriteBytes(dir / "mwork/farea.006", std::vector<std::uint8_t>(5000, 9));
  EXPECT_TRUE(Run("COPY c:/MWORK/FAREA.DAT c:/mwork/FAREA.006").succeeded);
  EXPECT_EQ(ReadBytes(dir / "mwork/farea.006"), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(FileExists(dir / "mwork/FAREA.006"));
}

TEST_F(Copy, GivesTheCopyTheSourcesModeLessTheUmask) {
  WriteBytes(dir / "mwork/FAREA.DAT", {1, 2, 3});
  chmod((dir / "mwork/FAREA.DAT").c_str(), 0644);
  mode_t saved = umask(077);
  CommandOutcome outcome = Run("copy C:\\mwork\\farea.dat C:\\mwork\\farea.006");
  // The umask belongs to the whole process, so it is restored before an assertion can end the
  // test. The expected mode is 0644 with the bits of 077 cleared, 0600.
  umask(saved);
  EXPECT_TRUE(outcome.succeeded);
  struct stat info {};
  ASSERT_EQ(stat((dir / "mwork/FAREA.006").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);
}

// Drive D: on a tmpfs of its own: neither a clone nor an in-kernel copy crosses file systems,
// so the bytes go through read and write.
struct OtherFileSystemCase {
  const char* name;
  const char* size;  // of the tmpfs
  size_t bytes;      // of the source
  std::vector<std::string> lines;
};

class CopyToAnotherFileSystem : public Copy,
                                public ::testing::WithParamInterface<OtherFileSystemCase> {
 protected:
  // Unmounts before the ScratchDir member is destroyed, as a mount point cannot be removed; a
  // skipped test has mounted nothing.
  void TearDown() override {
    if (mounted) umount(other.c_str());
  }
  bool mounted = false;
};

TEST_P(CopyToAnotherFileSystem, CopiesWholeOrSaysWhyAndLeavesNothing) {
  const OtherFileSystemCase& c = GetParam();
  MakeDirectory(other);
  std::string options = std::string("size=") + c.size;
  if (geteuid() != 0 || mount("tmpfs", other.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "a tmpfs can be mounted only by root";
  }
  mounted = true;
  std::vector<std::uint8_t> bytes = Numbered(c.bytes);
  WriteBytes(dir / "mwork/FAREA.DAT", bytes);
  CommandOutcome outcome = Run("copy C:\\mwork\\farea.dat D:\\farea.006");
  EXPECT_EQ(outcome.lines, c.lines);
  bool copied = c.lines.back() == "        1 file(s) copied.";
  EXPECT_EQ(outcome.succeeded, copied);
  EXPECT_EQ(EntriesIn(other), copied ? 1U : 0U);
  if (copied) {
    EXPECT_EQ(ReadBytes(other + "/FAREA.006"), bytes);
  }
}

// 300000 bytes need several 64 KiB buffers and fit in 4 MiB; 1000000 bytes cannot fit in 64 KiB,
// so that copy fails part of the way through.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyToAnotherFileSystem,
    ::testing::Values(OtherFileSystemCase{"Fits", "4m", 300000, {"        1 file(s) copied."}},
                      OtherFileSystemCase{
                          "DoesNotFit",
                          "64k",
                          1000000,
                          {"Insufficient disk space", "        0 file(s) copied."}}),
    testing::CaseName());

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
  // A line that is not a copy command gets just its message, without the count of files.
  if (outcome.lines.size() > 1) {
    EXPECT_EQ(outcome.lines[1], "        0 file(s) copied.");
  }
  EXPECT_EQ(EntriesIn(dir / "mwork"), 1U);
}

// OntoItself differs from the source in letter case alone. In NoRedirection the > is one more
// word, which makes four where copy takes three, and NoVariables expects %COMSPEC% to come back
// unexpanded.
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
