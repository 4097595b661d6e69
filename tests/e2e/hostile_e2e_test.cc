// Hostile file systems and command lines: each ends with its failure report and changes nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <filesystem>

#include "tests/e2e/programs.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// One hostile setup and the error it must end with. prepare is a plain function pointer, so the
// lambdas in the table can capture nothing and Database below can be named directly.
struct HostileCase {
  const char* name;
  // Lays out the scratch directory `root`; returns the drive prefix to run with.
  std::string (*prepare)(const std::string& root);
  // Expected both as the exit status and as the number in the report.
  int errorNumber;
  // Entries here replace those of the job environment that have the same name.
  std::map<std::string, std::string> environment = {};
};

// Lays out a valid database for the cases whose fault lies elsewhere, in the prefix or in COMSPEC.
// The qualified call reaches the builder of the same name outside the unnamed namespace, since the
// plain name would find this function.
std::string Database(const std::string& root) {
  MakeDirectory(root + "/MWORK");
  WriteBytes(root + "/MWORK/FAREA.DAT", testing::Database({OfflineCdArea(7, "seven")}));
  return "C:";
}

// bind creates the socket file, and the file stays after close, with nothing listening on it. At
// most one byte less than the size of sun_path is copied, so the zeroed address keeps its
// terminator. The path has to fit in that space.
void BindSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  close(fd);
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

// Every entry under `root` with its size, modification time and (for a small file) bytes, so
// that "nothing changed" can be checked.
std::map<std::string, std::vector<std::uint8_t>> Snapshot(const std::string& root) {
  std::map<std::string, std::vector<std::uint8_t>> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    // lstat describes a symbolic link itself. stat would fail on the link that points to itself.
    lstat(entry.path().c_str(), &info);
    // The mode includes the file type, so a FIFO or socket replaced by a regular file shows as a
    // change. The modification time also reveals a file rewritten with the same bytes.
    std::string summary = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                          std::to_string(info.st_mtim.tv_sec) + "." +
                          std::to_string(info.st_mtim.tv_nsec);
    std::vector<std::uint8_t> state(summary.begin(), summary.end());
    // Only regular files are read, because opening a FIFO for reading can wait for a writer. The
    // size limit spares reading the sparse file, which is compared by its summary alone.
    if (S_ISREG(info.st_mode) && info.st_size < 1024 * 1024) {
      std::vector<std::uint8_t> bytes = ReadBytes(entry.path().string());
      state.insert(state.end(), bytes.begin(), bytes.end());
    }
    entries[entry.path().string()] = state;
  }
  return entries;
}

TEST_P(Hostile, EndsWithItsReportAndChangesNothing) {
  ScratchDir dir;
  std::string prefix = GetParam().prepare(dir.path());
  // Taken after the setup, so that only what the run does can make a difference.
  auto before = Snapshot(dir.path());
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  for (const auto& [name, value] : GetParam().environment) environment[name] = value;
  PlainRun run = RunPlain({CdonlineProgram(), prefix, "7"}, environment, "y");
  EXPECT_EQ(run.exitStatus, GetParam().errorNumber) << run.output;
  std::string report = "Error " + std::to_string(GetParam().errorNumber) + " at pgm-ctr: ";
  // Only the error number is fixed here. The step after pgm-ctr may vary with the case.
  EXPECT_NE(run.output.rfind(report), std::string::npos) << run.output;
  // Comparing the maps also catches entries added or removed, such as a backup left behind.
  EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hostile,
    ::testing::Values(HostileCase{"DatabaseIsADirectory",
                                  [](const std::string& root) {
                                    // Makes MWORK as well, with a directory where the database
                                    // file should be.
                                    MakeDirectory(root + "/MWORK/FAREA.DAT");
                                    return std::string("C:");
                                  },
                                  75},
                      HostileCase{"DatabaseIsAFifo",
                                  [](const std::string& root) {
                                    MakeDirectory(root + "/MWORK");
                                    // A plain open of a FIFO can block until the other end is
                                    // opened. The run has to end with its report instead of
                                    // waiting.
                                    mkfifo((root + "/MWORK/FAREA.DAT").c_str(), 0644);
                                    return std::string("C:");
                                  },
                                  54},
                      HostileCase{"DatabaseIsASocket",
                                  [](const std::string& root) {
                                    MakeDirectory(root + "/MWORK");
                                    BindSocket(root + "/MWORK/FAREA.DAT");
                                    return std::string("C:");
                                  },
                                  71},
                      HostileCase{"SymbolicLinkLoop",
                                  [](const std::string& root) {
                                    MakeDirectory(root + "/MWORK");
                                    // The target is relative to the link's own directory, so the
                                    // link names itself and following it never reaches a file.
                                    symlink("FAREA.DAT", (root + "/MWORK/FAREA.DAT").c_str());
                                    return std::string("C:");
                                  },
                                  76},
                      HostileCase{"SparseFileOf40000Records",
                                  [](const std::string& root) {
                                    MakeDirectory(root + "/MWORK");
                                    WriteBytes(root + "/MWORK/FAREA.DAT", {1});
                                    // Extends the one-byte file to 40000 * 4096 = 163840000 bytes.
                                    // The added part is a hole that reads as zeros and needs
                                    // hardly any disk space.
                                    truncate((root + "/MWORK/FAREA.DAT").c_str(), 40000LL * 4096);
                                    return std::string("C:");
                                  },
                                  6,
                                  // A read past the first fails: the count alone must end the run.
                                  {{"LD_PRELOAD", FaultPreload()},
                                   {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                                   {"CDONLINE_FAULT", "pread:2:5"}}},
                      HostileCase{"PrefixOf200Characters",
                                  [](const std::string& root) {
                                    // The return value is dropped, as only the layout is wanted.
                                    // With a valid database in place, the prefix is what makes the
                                    // run fail.
                                    Database(root);
                                    // "C:\" has 3 characters, and 197 more make 200.
                                    return "C:\\" + std::string(197, 'p');
                                  },
                                  76},
                      HostileCase{"PrefixClimbingAboveTheDrive",
                                  [](const std::string& root) {
                                    Database(root);
                                    return std::string(
                                        "C:\\..\\..\\..\\..\\..\\..\\..\\..\\nowhere");
                                  },
                                  76},
                      HostileCase{"ComspecIsADirectory", Database, 75, {{"COMSPEC", "C:\\MWORK"}}},
                      HostileCase{"ComspecIsNotExecutable",
                                  [](const std::string& root) {
                                    WriteBytes(root + "/COMMAND.COM",
                                               {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
                                    // The content is a proper script, so the missing execute
                                    // permission is what stops it. This holds for root too, which
                                    // cannot execute a file that has no execute bit at all.
                                    chmod((root + "/COMMAND.COM").c_str(), 0644);
                                    return Database(root);
                                  },
                                  75,
                                  {{"COMSPEC", "C:\\COMMAND.COM"}}},
                      HostileCase{
                          "ComspecWithAPipeCharacter", Database, 64, {{"COMSPEC", "C:\\a|b"}}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace cdonline::testing
