#include "platform/process/process.h"
#include "platform/process/output_tail.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include "platform/base/signals.h"
#include "platform/process/reduced_environment.h"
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
  void Show(std::string_view bytes) override {
    if (text.empty() && !slowUntilTheEndOf.empty()) WaitForTheEnd();
    text += bytes;
    if (!shownMark.empty()) WriteBytes(shownMark, {text.begin(), text.end()});
  }
  // A reader as slow as a serial line: its first show takes until the program (its pid in
  // the file `slowUntilTheEndOf`) has ended, so the rest is read after the end.
  void WaitForTheEnd() const {
    std::vector<std::uint8_t> pid = ReadBytes(slowUntilTheEndOf);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(std::atoi(std::string(pid.begin(), pid.end()).c_str())), &info,
           WEXITED | WNOWAIT);
  }
  std::string text;
  std::string slowUntilTheEndOf;  // a file naming the program's pid
  std::string shownMark;          // holds what was shown so far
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
  WriteScript(
      dir / "leave.sh",
      "#!/bin/sh\nsleep 60 &\necho $! > \"$0.pid\"\nprintf 'before the end'\nkill -INT $$\n", 0755);
  ProgramResult result = apart.Run("C:\\leave.sh", {}, Environment());
  std::vector<std::uint8_t> pid = ReadBytes(dir / "leave.sh.pid");
  kill(std::atoi(std::string(pid.begin(), pid.end()).c_str()), SIGKILL);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.end.signalNumber, SIGINT);
  EXPECT_EQ(output.text, "before the end");
  EXPECT_TRUE(result.end.outputSeen);
  EXPECT_EQ(result.end.lastLines, std::vector<std::string>{"before the end"});
}

// Whatever it wrote before its end is shown, up to what a pipe holds, whether or not it left
// a process behind that keeps its output open.
struct DrainCase {
  const char* name;
  size_t bytes;
  bool leavesAProcess;
};

class OutputBeforeTheEnd : public ApartPrograms, public ::testing::WithParamInterface<DrainCase> {};

TEST_P(OutputBeforeTheEnd, IsShownWholeToASlowReader) {
  std::vector<std::uint8_t> text;
  for (size_t n = 0; text.size() < GetParam().bytes; ++n) {
    std::string line = "line " + std::to_string(n) + "\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  text.resize(GetParam().bytes);
  WriteBytes(dir / "write.sh.text", text);
  std::string leave = GetParam().leavesAProcess ? "sleep 60 &\necho $! > \"$0.left\"\n" : "";
  WriteScript(dir / "write.sh",
              "#!/bin/sh\n" + leave + "echo $$ > \"$0.pid\"\nexec cat \"$0.text\"\n", 0755);
  output.slowUntilTheEndOf = dir / "write.sh.pid";
  ProgramResult result = apart.Run("C:\\write.sh", {}, Environment());
  if (GetParam().leavesAProcess) {
    std::vector<std::uint8_t> left = ReadBytes(dir / "write.sh.left");
    kill(std::atoi(std::string(left.begin(), left.end()).c_str()), SIGKILL);
  }
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.end.exitCode, 0);
  EXPECT_EQ(output.text.size(), text.size());
  EXPECT_TRUE(output.text == std::string(text.begin(), text.end())) << "not the text written";
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutputBeforeTheEnd,
                         ::testing::Values(DrainCase{"ALine", 7, false},
                                           DrainCase{"ALineLeavingAProcess", 7, true},
                                           DrainCase{"SixReads", 24000, false},
                                           DrainCase{"SixReadsLeavingAProcess", 24000, true},
                                           DrainCase{"APipeFull", 65536, false},
                                           DrainCase{"APipeFullLeavingAProcess", 65536, true}),
                         testing::CaseName());

// Only a break that a terminal sent is passed on to a program run apart: one sent by kill,
// by anyone, is ignored as it is while nothing runs. The program sends it once the relay
// has shown its first word, and goes on once its second is shown: a break passed on would
// have reached it by then. SIGINT and SIGQUIT are ignored here as cdonline ignores them.
class BreakSentByKill : public ApartPrograms, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { ignored_.emplace(IgnoringAction(), false); }
  void TearDown() override { ignored_.reset(); }

 private:
  std::optional<BreaksHandled> ignored_;
};

TEST_P(BreakSentByKill, IsNotPassedOn) {
  std::string shown = "until grep -q \"$1\" \"$0.shown\" 2> /dev/null; do sleep 0.01; done\n";
  WriteScript(dir / "break.sh",
              "#!/bin/sh\nprintf ready\nset -- ready\n" + shown + "kill -" + GetParam() +
                  " $PPID\nprintf sent\nset -- sent\n" + shown,
              0755);
  output.shownMark = dir / "break.sh.shown";
  ProgramResult result = apart.Run("C:\\break.sh", {}, Environment());
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.end.signalNumber, 0);
  EXPECT_EQ(result.end.exitCode, 0);
  EXPECT_EQ(output.text, "readysent");
}

INSTANTIATE_TEST_SUITE_P(Breaks, BreakSentByKill, ::testing::Values("INT", "QUIT"),
                         [](const auto& param) { return std::string(param.param); });

// The interpreter run apart gets only the exact names it needs: COMSPEC, PATH, TERM, LANG,
// LANGUAGE, the DOS_DRIVE_ letters and the LC_ locale; a name that only begins like one is
// the caller's own (a token, a password) and stays behind.
struct EnvironmentCase {
  const char* name;
  const char* entry;
  bool kept;
};

class ReducedEnvironmentOf : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(ReducedEnvironmentOf, KeepsOnlyTheExactNamesItNeeds) {
  std::vector<std::string> kept = ReducedEnvironment({"MARK=before", GetParam().entry, "X=after"});
  EXPECT_EQ(kept, GetParam().kept ? std::vector<std::string>{GetParam().entry}
                                  : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReducedEnvironmentOf,
    ::testing::Values(EnvironmentCase{"Comspec", "COMSPEC=C:\\COMMAND.COM", true},
                      EnvironmentCase{"Path", "PATH=/usr/bin:/bin", true},
                      EnvironmentCase{"Term", "TERM=xterm", true},
                      EnvironmentCase{"Lang", "LANG=C.UTF-8", true},
                      EnvironmentCase{"Language", "LANGUAGE=de", true},
                      EnvironmentCase{"Drive", "DOS_DRIVE_C=/srv/c", true},
                      EnvironmentCase{"LocaleCategory", "LC_ALL=C", true},
                      EnvironmentCase{"EmptyValue", "TERM=", true},
                      // So that the interpreter reads no settings file the run ignored.
                      EnvironmentCase{"SettingsTaken", "CDONLINE_SETTINGS_TAKEN=1", true},
                      EnvironmentCase{"ComspecAndMore", "COMSPEC_PASSWORD=hunter2", false},
                      EnvironmentCase{"PathAndMore", "PATH_TO_ROOTS_KEYS=/root/.ssh", false},
                      EnvironmentCase{"TermAndMore", "TERMINAL_TOKEN=secret", false},
                      EnvironmentCase{"TermcapIsNotTerm", "TERMCAP=xterm", false},
                      EnvironmentCase{"LangAndMore", "LANG_TOKEN=secret", false},
                      EnvironmentCase{"LanguageAndMore", "LANGUAGE_SERVER_TOKEN=abc", false},
                      EnvironmentCase{"EndsLikeOne", "XPATH=/x", false},
                      EnvironmentCase{"PartOfOne", "PAT=/x", false},
                      EnvironmentCase{"LowerCase", "path=/usr/bin", false},
                      EnvironmentCase{"DrivePrefixAlone", "DOS_DRIVE_=/srv", false},
                      EnvironmentCase{"NoValue", "COMSPEC", false}),
    testing::CaseName());

// In plain mode with standard output a file: the program's output reaches it byte for byte
// through the run, which keeps its last lines; the run waits for the program, not for a
// process it leaves holding the output. Standard error, another file, is not taken.
TEST_F(Programs, PlainTranscriptPassesThroughUnchangedWithItsLastLinesKept) {
  WriteScript(dir / "talk.sh",
              "#!/bin/sh\nprintf 'one\\n\\ttwo  \\r\\nthree'\nprintf 'err\\n' >&2\n"
              "sleep 60 &\necho $! > \"$0.pid\"\nexit 5\n",
              0755);
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int transcript = open((dir / "transcript").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(transcript, STDOUT_FILENO);
  close(transcript);
  ProgramResult result = runner.Run("C:\\talk.sh", {}, Environment());
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::vector<std::uint8_t> pid = ReadBytes(dir / "talk.sh.pid");
  kill(std::atoi(std::string(pid.begin(), pid.end()).c_str()), SIGKILL);
  ASSERT_TRUE(result.Ok());
  EXPECT_EQ(result.end.exitCode, 5);
  std::vector<std::uint8_t> bytes = ReadBytes(dir / "transcript");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one\n\ttwo  \r\nthree");
  EXPECT_TRUE(result.end.outputSeen);
  EXPECT_EQ(result.end.lastLines, (std::vector<std::string>{"two", "three"}));
}

// In plain mode, with standard output a file the run relays to, as on the terminal: the program
// stays in the caller's session and process group, where the terminal's keys and the job
// control of the caller's shell reach it as they reach the run.
TEST_F(Programs, PlainProgramStaysInTheCallersSessionAndProcessGroup) {
  WriteScript(dir / "ids.sh",
              "#!/bin/sh\nset -- $(cat /proc/$$/stat)\necho \"$5 $6\" > \"$0.ids\"\n", 0755);
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int transcript = open((dir / "transcript").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(transcript, STDOUT_FILENO);
  close(transcript);
  ProgramResult result = runner.Run("C:\\ids.sh", {}, Environment());
  dup2(saved, STDOUT_FILENO);
  close(saved);
  ASSERT_TRUE(result.Ok());
  std::vector<std::uint8_t> ids = ReadBytes(dir / "ids.sh.ids");
  EXPECT_EQ(std::string(ids.begin(), ids.end()),
            std::to_string(getpgrp()) + " " + std::to_string(getsid(0)) + "\n");
}

struct TailCase {
  const char* name;
  std::vector<std::string> pieces;  // fed one after another
  std::vector<std::string> lines;
};

class Tail : public ::testing::TestWithParam<TailCase> {};

TEST_P(Tail, KeepsTheLastLinesThatSaySomething) {
  OutputTail tail;
  for (const std::string& piece : GetParam().pieces) tail.Feed(piece);
  EXPECT_EQ(tail.Lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Output, Tail,
    ::testing::Values(
        TailCase{"Nothing", {}, {}}, TailCase{"BlanksOnly", {"  \n\t\n\n"}, {}},
        TailCase{"LastTwoOfMany", {"a\nb\n\n  c  \n\n"}, {"b", "c"}},
        TailCase{"LineSplitBetweenReads",
                 {"Insufficient di", "sk space\n  0 file(s)", " copied.\n"},
                 {"Insufficient disk space", "0 file(s) copied."}},
        // A terminal's output: CR LF line ends, colours, a line written again after a CR.
        TailCase{"TerminalOutput",
                 {"\x1b[1mbold\x1b[0m\r\n", "50%\r100%\r\n\x1b",
                  "]0;title\x07"
                  "done"},
                 {"100%", "done"}},
        TailCase{"LongLineCut",
                 {std::string(300, 'x') + "\n"},
                 {std::string(OutputTail::kLineBytes, 'x') + "..."}},
        TailCase{"ControlsDropped",
                 {"a\x01"
                  "b\x7f"
                  "\x1b[31mc\n"},
                 {"abc"}}),
    testing::CaseName());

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
