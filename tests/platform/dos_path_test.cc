/*
 * Resolves DOS paths against small directory trees made on the real file system, and checks the
 * host path, the DOS code and what is kept for messages. The fixture maps drive C to a fresh
 * scratch directory and leaves the other drives unmapped. A test first creates the entries it
 * needs, then calls Resolve, because the outcome depends on which names exist and in which case.
 */
#include "platform/files/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <cerrno>

#include "platform/files/dos_fs.h"
#include "tests/support/scratch_dir.h"

namespace cdonline {
namespace {

using testing::MakeDirectory;
using testing::ScratchDir;
using testing::WriteBytes;

class Paths : public ::testing::Test {
 protected:
  ResolvedPath Resolve(const std::string& dosPath) {
    // Plays the environment lookup: null means the variable is not set. The pointer it returns
    // belongs to root, which outlives the call.
    return ResolveDosPath(dosPath, [this](const char* name) -> const char* {
      return std::string(name) == "DOS_DRIVE_C" ? root.c_str() : nullptr;
    });
  }
  ScratchDir dir;
  // Initialized from dir, so it must stay declared after it.
  std::string root = dir.path();
};

TEST_F(Paths, DriveLetterStandsForItsDirectoryInEitherCase) {
  MakeDirectory(dir / "MWORK");
  EXPECT_EQ(Resolve("C:\\MWORK").hostPath, root + "/MWORK");
  EXPECT_EQ(Resolve("c:/mwork").hostPath, root + "/MWORK");
  EXPECT_EQ(Resolve("C:").hostPath, root);
}

TEST_F(Paths, UnmappedDriveIsInvalid) {
  EXPECT_EQ(Resolve("D:\\MWORK").dosCode, DosCode::kInvalidDrive);
}

TEST_F(Paths, NamesThatDifferOnlyInCaseAreAmbiguousHoweverAskedFor) {
  MakeDirectory(dir / "MWORK");
  MakeDirectory(dir / "mwork");
  // Even a spelling that matches one of the two directories exactly is refused. The clash is in
  // the directory, so it counts before the file, which does not exist, is looked for.
  for (const char* asked : {"C:\\MWORK\\FAREA.DAT", "C:\\mwork\\farea.dat", "C:\\MWork"}) {
    EXPECT_EQ(Resolve(asked).dosCode, DosCode::kAccessDenied) << asked;
  }
}

TEST_F(Paths, OneMatchIsFoundInAnyCase) {
  MakeDirectory(dir / "MWork");
  WriteBytes(dir / "MWork/Farea.Dat", {1});
  EXPECT_EQ(Resolve("C:\\MWORK\\FAREA.DAT").hostPath, root + "/MWork/Farea.Dat");
  EXPECT_EQ(Resolve("C:\\mwork\\farea.dat").hostPath, root + "/MWork/Farea.Dat");
}

// The path for messages is the one the lookup found, in its case on disk, and past a missing
// directory the rest as asked; a failure keeps the host's errno and the path it concerns.
TEST_F(Paths, ShownPathIsWhatTheLookupFoundAndAFailureKeepsTheHostsErrno) {
  MakeDirectory(dir / "MWork");
  WriteBytes(dir / "MWork/FAREA.DAT", {1});
  EXPECT_EQ(Resolve("C:\\MWORK\\FAREA.DAT").shownPath, root + "/MWork/FAREA.DAT");
  ResolvedPath missingFile = Resolve("C:\\MWORK\\FAREA.006");
  EXPECT_EQ(missingFile.shownPath, root + "/MWork/FAREA.006");
  EXPECT_EQ(missingFile.hostError, ENOENT);
  EXPECT_EQ(missingFile.failedPath, root + "/MWork/FAREA.006");
  // The lookup stops at the first missing name: failedPath ends at Bbs, while shownPath goes on
  // with MWORK/FAREA.DAT.
  ResolvedPath missingDirectory = Resolve("C:\\Bbs\\MWORK\\FAREA.DAT");
  EXPECT_EQ(missingDirectory.dosCode, DosCode::kPathNotFound);
  EXPECT_EQ(missingDirectory.shownPath, root + "/Bbs/MWORK/FAREA.DAT");
  EXPECT_EQ(missingDirectory.hostError, ENOENT);
  EXPECT_EQ(missingDirectory.failedPath, root + "/Bbs");
  // A plain file in the place of a directory gives the same DOS code as a missing one; only the
  // errno, ENOTDIR against ENOENT, tells them apart.
  WriteBytes(dir / "plain", {1});
  ResolvedPath throughAFile = Resolve("C:\\plain\\FAREA.DAT");
  EXPECT_EQ(throughAFile.dosCode, DosCode::kPathNotFound);
  EXPECT_EQ(throughAFile.hostError, ENOTDIR);
  EXPECT_EQ(throughAFile.failedPath, root + "/plain");
  // Without a mapped drive there is no host directory to show a path under.
  EXPECT_EQ(Resolve("D:\\MWORK").shownPath, "");
}

TEST_F(Paths, MissingLastComponentGivesTheUpperCaseNameToCreate) {
  MakeDirectory(dir / "mwork");
  ResolvedPath path = Resolve("C:\\mwork\\farea.006");
  EXPECT_EQ(path.dosCode, DosCode::kFileNotFound);
  // Only the name to create is put in upper case; the directory exists and keeps its lower case
  // from the disk.
  EXPECT_EQ(path.hostPath, root + "/mwork/FAREA.006");
}

TEST_F(Paths, MissingOrFileDirectoryIsPathNotFound) {
  WriteBytes(dir / "plain", {1});
  EXPECT_EQ(Resolve("C:\\nowhere\\FAREA.DAT").dosCode, DosCode::kPathNotFound);
  EXPECT_EQ(Resolve("C:\\plain\\FAREA.DAT").dosCode, DosCode::kPathNotFound);
}

TEST_F(Paths, DotsMeanWhatTheyMean) {
  MakeDirectory(dir / "a/b");
  // The dots stay in the host path instead of being folded away, so the host itself resolves them.
  EXPECT_EQ(Resolve("C:\\a\\.\\b\\..\\b").hostPath, root + "/a/./b/../b");
  EXPECT_EQ(Resolve("C:\\a\\..\\A\\B").dosCode, DosCode::kNone);
}

TEST_F(Paths, HostPathsWithoutDrive) {
  MakeDirectory(dir / "Srv/BBS");
  // Slash and backslash separate names alike, and the case-blind match also works in a path that
  // starts at the host's root.
  EXPECT_EQ(Resolve(root + "/SRV\\bbs").hostPath, root + "/Srv/BBS");
  EXPECT_EQ(Resolve(".").dosCode, DosCode::kNone);
}

TEST_F(Paths, BadNameCharactersAreInvalidNames) {
  // None of these names exists, so the code also shows that the characters are judged before a
  // missing file is reported. The last one holds a tab, a control character.
  for (const char* bad : {"C:\\a*", "C:\\a?", "C:\\\"a", "C:\\<", "C:\\>", "C:\\a|b", "C:\\a\tb"}) {
    EXPECT_EQ(Resolve(bad).dosCode, DosCode::kInvalidName) << bad;
  }
}

TEST_F(Paths, SymbolicLinkLoopIsPathNotFoundWhenDescending) {
  // The link's target is its own name, so following it never reaches a directory.
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  EXPECT_EQ(Resolve("C:\\loop\\FAREA.DAT").dosCode, DosCode::kPathNotFound);
}

}  // namespace
}  // namespace cdonline
