/*
 * Starts real shell scripts through HostProgramRunner and checks the DOS status, the way they
 * ended and what they wrote. The base fixture points drive C at a scratch directory through
 * DOS_DRIVE_C, so a script written there is started by its DOS path. One derived fixture adds a
 * runner that relays output to a collector; another compares the codes of programs that cannot
 * start. Scripts report what they saw in files named after their own path, read once the run has
 * returned.
 */
#include "platform/process/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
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
  // Set separately because the umask can take bits from a new file's mode, and the failure cases
  // depend on the exact mode.
  chmod(path.c_str(), mode);
}

class Programs : public ::testing::Test {
 protected:
  std::vector<std::string> Environment() const {
    return {"DOS_DRIVE_C=" + dir.path(), "PATH=/usr/bin:/bin", "MARK=kept"};
  }
  // Gives only whether the program could be run: a script that exits with 3 still counts as Ok
  // here.
  DosStatus Run(const std::string& program, std::vector<std::string> arguments = {}) {
    return runner.Run(program, arguments, Environment()).status;
  }
  ScratchDir dir;
  // No terminal to hand over: the run is in plain mode.
  HostProgramRunner runner{nullptr, nullptr};
};

TEST_F(Programs, StartsWithArgumentsAndEnvironmentAndWaits) {
  // The output file appears only after the sleep, so a run that did not wait would miss it. The
  // file's capital R also checks that the DOS name is matched without regard to case.
  WriteScript(dir / "Record.sh",
              "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" \"$MARK\" > \"$0.out\"\n", 0755);
  EXPECT_TRUE(Run("c:\\record.sh", {"/C", "copy a b"}).Ok());
  std::vector<std::uint8_t> out = ReadBytes(dir / "Record.sh.out");
  // printf repeats its format for each argument, so "copy a b" between two bars shows it arrived
  // as one argument.
  EXPECT_EQ(std::string(out.begin(), out.end()), "/C|copy a b|kept|");
}

TEST_F(Programs, HowItEndedIsToldAndNoFailure) {
  WriteScript(dir / "fail.sh", "#!/bin/sh\nexit 3\n", 0755);
  WriteScript(dir / "killed.sh", "#!/bin/sh\nkill -TERM $$\n", 0755);
  ProgramResult failed = runner.Run("C:\\fail.sh", {}, Environment());
  EXPECT_TRUE(failed.Ok());
  EXPECT_EQ(failed.end.exitCode, 3);
  EXPECT_EQ(failed.end.signalNumber, 0);
  ProgramResult killed = runner.Run("C:\\killed.sh", {}, Environment());
  EXPECT_TRUE(killed.Ok());
  EXPECT_EQ(killed.end.signalNumber, SIGTERM);
}

// What a program run apart writes, as the relay passes it on.
struct CollectedOutput : ProgramOutput {
  void Show(std::string_view bytes) override { text += bytes; }
  std::string text;
};

class ApartPrograms : public Programs {
 protected:
  CollectedOutput output;
  HostProgramRunner apart{nullptr, &output, KeepApart::kAlways};
};

TEST_F(ApartPrograms, RunInASessionOfTheirOwnWithOnlyWhatTheyNeed) {
  // Fields 1 and 6 of the stat line are process and session id; they are equal, as in "812 812",
  // only for a session's leader.
  WriteScript(dir / "probe.sh",
              "#!/bin/sh\nprintf 'out %s\\n' \"$MARK\"\nprintf 'err\\n' >&2\n"
              "cut -d' ' -f1,6 /proc/$$/stat > \"$0.session\"\n"
              "readlink /proc/$$/fd/0 > \"$0.input\"\n"
              "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > \"$0.fds\"\nexit 4\n",
              0755);
  // A descriptor of this process that a program on the terminal handed over would inherit.
  WriteBytes(dir / "ours", {});
  // Opened without O_CLOEXEC, so it would survive an exec, and kept open until the run is over.
  int ours = open((dir / "ours").c_str(), O_RDONLY);
  ProgramResult result = apart.Run("C:\\probe.sh", {},
                                   {"DOS_DRIVE_C=" + dir.path(), "PATH=/usr/bin:/bin",
                                    "MARK=not passed", "LC_ALL=C", "COMSPEC=C:\\probe.sh"});
  close(ours);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.end.exitCode, 4);
  EXPECT_EQ(output.text, "out \nerr\n") << "MARK is not among what it needs";
  std::vector<std::uint8_t> session = ReadBytes(dir / "probe.sh.session");
  std::string ids(session.begin(), session.end());
  EXPECT_EQ(ids.substr(0, ids.find(' ')) + "\n", ids.substr(ids.find(' ') + 1)) << ids;
  std::vector<std::uint8_t> input = ReadBytes(dir / "probe.sh.input");
  EXPECT_EQ(std::string(input.begin(), input.end()), "/dev/null\n");
  std::vector<std::uint8_t> fds = ReadBytes(dir / "probe.sh.fds");
  std::string targets(fds.begin(), fds.end());
  EXPECT_EQ(targets.find(dir / "ours"), std::string::npos) << targets;
  // Also shows that the list was really written; an empty one would pass the check before.
  EXPECT_NE(targets.find("pipe:"), std::string::npos) << targets;
}

TEST_F(ApartPrograms, EndWithTheProgramNotWithItsOutput) {
  // The background sleep inherits the output pipe and holds it open, so waiting for end of file
  // would take a minute.
  WriteScript(
      dir / "leave.sh",
      "#!/bin/sh\nsleep 60 &\necho $! > \"$0.pid\"\nprintf 'before the end'\nkill -INT $$\n", 0755);
  ProgramResult result = apart.Run("C:\\leave.sh", {}, Environment());
  std::vector<std::uint8_t> pid = ReadBytes(dir / "leave.sh.pid");
  // Comes before the assertions, since a failed ASSERT returns and would leave the sleep running.
  kill(std::atoi(std::string(pid.begin(), pid.end()).c_str()), SIGKILL);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.end.signalNumber, SIGINT);
  EXPECT_EQ(output.text, "before the end");
}

TEST_F(Programs, BreakSentToTheWaitingUtilityDoesNotStopIt) {
  // PPID is the process that started the script; the last sleep keeps it waiting while the signals
  // arrive.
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
    // Executable, but with neither a "#!" line nor a binary header, so the kernel refuses its
    // format.
    WriteScript(dir / "garbage", "this is no program\n", 0755);
  }
};

TEST_P(StartFailures, AreDosCodes) {
  EXPECT_EQ(Run(GetParam().program).dosCode, GetParam().dosCode);
}

// A missing last name and a missing directory before it give different codes; Q: fails because the
// environment maps only C.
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
