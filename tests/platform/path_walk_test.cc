/*
 * Walks paths through real directories and symbolic links and compares the end with the kernel's
 * answer from realpath. It also looks through the recorded steps for directories that the walk
 * must have stood in, and checks the status and last step when a name is missing or a link loops.
 */
#include "platform/files/path_walk.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace cdonline {
namespace {

using testing::MakeDirectory;
using testing::ScratchDir;

// The kernel's own answer for where `path` leads.
std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the answer, so it is freed here. On failure "(none)" is
  // returned, which equals no absolute path.
  char* real = realpath(path.c_str(), nullptr);
  std::string answer = real != nullptr ? real : "(none)";
  free(real);
  return answer;
}

bool Stood(const PathWalk& walk, const std::string& directory) {
  // Compares spellings, not the directories themselves, so the caller has to give a path free of
  // links.
  return std::any_of(walk.steps.begin(), walk.steps.end(),
                     [&](const WalkStep& step) { return step.directory == directory; });
}

// Links absolute and relative, chained, followed by .., and a relative path: the walk ends where
// the kernel does, and stands in every directory above each link's target on the way.
TEST(WalkPath, EndsWhereTheKernelDoesThroughEveryDirectoryOnTheWay) {
  ScratchDir dir;
  // The scratch directory may itself lie behind a link. Resolved first, root is spelled as the
  // walk spells it.
  std::string root = RealPath(dir.path());
  MakeDirectory(root + "/far/deep/MWORK");
  MakeDirectory(root + "/near");
  std::filesystem::create_symlink(root + "/far/deep", root + "/near/absolute");
  // A relative target starts from the directory that holds the link, near, and not from the
  // working directory.
  std::filesystem::create_symlink("../far/deep/MWORK", root + "/near/relative");
  std::filesystem::create_symlink("relative", root + "/near/chained");
  struct Case {
    std::string path;
    std::string through;  // a directory the walk must stand in
  };
  // In the third case .. applies after the link is followed: absolute leads to far/deep, its
  // parent is far, and deep/MWORK is found there. Folding the text first would give near/deep,
  // which does not exist.
  for (const Case& c : {Case{root + "/near/absolute/MWORK", root + "/far"},
                        Case{root + "/near/chained", root + "/far/deep"},
                        Case{root + "/near/absolute/../deep/./MWORK", root + "/far"},
                        Case{root + "/near//relative/..", root + "/far"}}) {
    PathWalk walk = WalkPath(c.path);
    EXPECT_TRUE(walk.status.Ok()) << c.path;
    EXPECT_EQ(walk.end, RealPath(c.path)) << c.path;
    EXPECT_TRUE(Stood(walk, "/")) << c.path;
    EXPECT_TRUE(Stood(walk, c.through)) << c.path;
  }
  std::string working = std::filesystem::current_path();
  std::filesystem::current_path(root + "/near");
  PathWalk relative = WalkPath("absolute/MWORK");
  // The working directory belongs to the whole process, so it is put back before the checks.
  std::filesystem::current_path(working);
  EXPECT_EQ(relative.end, root + "/far/deep/MWORK");
  EXPECT_TRUE(Stood(relative, root)) << "the working directory's own path is on the way";
}

TEST(WalkPath, NamesWhatIsMissingAndStopsAtALoop) {
  ScratchDir dir;
  std::string root = RealPath(dir.path());
  MakeDirectory(root + "/MWORK");
  std::filesystem::create_symlink("loop", root + "/loop");
  PathWalk missingFile = WalkPath(root + "/MWORK/FAREA.DAT");
  EXPECT_TRUE(missingFile.status.Is(DosCode::kFileNotFound));
  // Guards the calls to back() below, which need at least one step.
  ASSERT_FALSE(missingFile.steps.empty());
  EXPECT_EQ(missingFile.steps.back().directory, root + "/MWORK");
  EXPECT_FALSE(missingFile.steps.back().entryInfo) << "the missing entry is where it stopped";
  // A missing name with more path behind it is a missing path; only the last name counts as a
  // missing file.
  EXPECT_TRUE(WalkPath(root + "/none/FAREA.DAT").status.Is(DosCode::kPathNotFound));
  EXPECT_TRUE(WalkPath(root + "/loop/x").status.Is(DosCode::kPathNotFound));
}

}  // namespace
}  // namespace cdonline
