// The terminal across stops, hangups and typed keys: the question redrawn after a stop (a
// table of the ways to stop and resume, a piped run's among them), the suspend key typed
// ahead, a hangup the caller ignores, plain mode's one key and its mode given back.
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

std::string ModeOf(const std::string& tty) {
  return RunPlain({"/bin/stty", "-F", tty, "-a"}, {{"PATH", "/usr/bin:/bin"}}).output;
}

bool HasSetting(const std::string& mode, const std::string& setting) {
  return (" " + mode + " ").find(" " + setting + " ") != std::string::npos ||
         mode.find(" " + setting + "\n") != std::string::npos ||
         mode.find("\n" + setting + " ") != std::string::npos;
}

// The first child of `pid`, or 0.
pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

enum class StopBy { kSignal, kSuspendKey };

// How the operator stops the run at the question and brings it back.
struct StopCase {
  const char* name;
  // kill -TSTP, or the terminal's suspend character (Ctrl+Z), which raw mode delivers as a key.
  StopBy stop = StopBy::kSignal;
  // Continued in the background (`bg`) before `fg`: bash's `fg` of a job it thinks is running
  // sends no continue, so the job must have stopped itself there.
  bool background = false;
  // `cdonline C: 7 | cat`: plain mode, its answer one key from the terminal; the suspend key
  // stops the whole job, and nothing is drawn again.
  bool piped = false;
};

class StopAtTheQuestion : public ::testing::TestWithParam<StopCase> {};

// In an interactive shell: only there is the stop not dropped by the system, and only there
// does the shell take the terminal in between.
TEST_P(StopAtTheQuestion, FgRedrawsTheQuestionWhichTakesKeysInRawMode) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  std::map<std::string, std::string> environment = tree.Environment();
  environment["PS1"] = "shell$ ";
  TmuxSession terminal(80, 25, {"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  // Job changes are reported as they happen, not only before the next prompt.
  terminal.SendKeys("set -b; clear; " + CdonlineProgram() + " C: 7" +
                    (GetParam().piped ? " | cat" : ""));
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  std::vector<std::string> question = terminal.Screen();
  pid_t program = ChildOf(terminal.ProgramPid());
  ASSERT_GT(program, 0);
  if (GetParam().stop == StopBy::kSignal) {
    ASSERT_EQ(kill(program, SIGTSTP), 0);
  } else {
    terminal.SendKeys("C-z");
  }
  ASSERT_TRUE(terminal.WaitForText("Stopped"));
  EXPECT_EQ(ProcessState(program), 'T');
  if (GetParam().background) {
    terminal.SendKeys("bg");
    terminal.SendKeys("Enter");
    // Continued without the terminal, it stops itself as a job that wants the terminal does,
    // and the shell says so a second time.
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<std::string> rows = terminal.Screen();
      return std::count_if(rows.begin(), rows.end(), [](const std::string& row) {
               return row.find("Stopped") != std::string::npos;
             }) == 2;
    })) << "not stopped again";
    EXPECT_EQ(ProcessState(program), 'T');
  }
  terminal.SendKeys("fg");
  terminal.SendKeys("Enter");
  auto keysAtATime = [&] {
    std::string mode = ModeOf(terminal.PaneTty());
    return HasSetting(mode, "-icanon") && HasSetting(mode, "-echo");
  };
  if (GetParam().piped) {
    EXPECT_TRUE(WaitUntil(keysAtATime)) << ModeOf(terminal.PaneTty());
  } else {
    EXPECT_TRUE(WaitUntil([&] { return terminal.Screen() == question; })) << "not redrawn";
    EXPECT_TRUE(keysAtATime()) << ModeOf(terminal.PaneTty());
  }
  terminal.SendKeys("y");
  EXPECT_TRUE(terminal.WaitForText("Processing File Area # 5"));
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadBytes(tree.DataFile()) == DiscSevenOnline(DiscsWithOneOnline()); }));
  terminal.SendKeys("exit");
  terminal.SendKeys("Enter");
  EXPECT_EQ(terminal.WaitForExit(), 0) << "the run's status, as the shell's last";
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, StopAtTheQuestion,
    ::testing::Values(StopCase{"StopThenFg"}, StopCase{"StopThenBgThenFg", StopBy::kSignal, true},
                      StopCase{"SuspendKeyThenFg", StopBy::kSuspendKey},
                      StopCase{"SuspendKeyThenBgThenFg", StopBy::kSuspendKey, true},
                      StopCase{"PipedSuspendKeyThenFg", StopBy::kSuspendKey, false, true}),
    testing::CaseName());

// The terminal's suspend character stops the run at the question only where the terminal's
// mode has one and lets it stop a program (ISIG); anywhere else Ctrl+Z is a key like any other
// and answers the question (not Y: declined). Either way the run ends declined: a stop is
// followed by fg and n.
struct SuspendCase {
  const char* name;
  const char* mode;  // stty's settings for the run
  const char* key;   // typed at the question, as tmux names it
  bool stops;
};

class SuspendCharacter : public ::testing::TestWithParam<SuspendCase> {};

TEST_P(SuspendCharacter, StopsTheRunOnlyWhereTheTerminalsModeSaysSo) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  std::map<std::string, std::string> environment = tree.Environment();
  environment["PS1"] = "shell$ ";
  TmuxSession terminal(80, 25, {"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  terminal.SendKeys("set -b; clear; stty " + std::string(GetParam().mode) + "; " +
                    CdonlineProgram() + " C: 7");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  std::vector<std::string> question = terminal.Screen();
  terminal.SendKeys(GetParam().key);
  if (GetParam().stops) {
    ASSERT_TRUE(terminal.WaitForText("Stopped"));
    terminal.SendKeys("fg");
    terminal.SendKeys("Enter");
    ASSERT_TRUE(WaitUntil([&] { return terminal.Screen() == question; })) << "not redrawn";
    terminal.SendKeys("n");
  }
  // The shell's prompt once the run has ended, or (where it must not stop) a stop.
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<std::string> rows = terminal.Screen();
    return std::find(rows.begin(), rows.end(), "shell$") != rows.end() ||
           (!GetParam().stops && std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
             return row.find("Stopped") != std::string::npos;
           }));
  })) << "the question is still waiting";
  if (!GetParam().stops) {
    for (const std::string& row : terminal.Screen()) {
      ASSERT_EQ(row.find("Stopped"), std::string::npos) << "stopped by a key it cannot stop";
    }
  }
  terminal.SendKeys("exit");
  terminal.SendKeys("Enter");
  EXPECT_EQ(terminal.WaitForExit(), 1) << "declined";
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscsWithOneOnline());
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, SuspendCharacter,
    ::testing::Values(SuspendCase{"SignalKeysOff", "-isig", "C-z", false},
                      SuspendCase{"SuspendCharacterUndefined", "susp undef", "C-z", false},
                      SuspendCase{"SuspendCharacterMovedElsewhere", "susp ^X", "C-z", false},
                      SuspendCase{"SuspendCharacterMovedThere", "susp ^X", "C-x", true}),
    testing::CaseName());

// The suspend character typed while the first pass runs is a key typed ahead: the question
// discards it with the rest, so it neither stops the run nor answers.
TEST(Terminal, SuspendKeyTypedDuringAPassIsDiscarded) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  Hold firstPass("pread:2:hold", "cdonline");
  std::map<std::string, std::string> environment = firstPass.Environment(tree.Environment());
  environment["PS1"] = "shell$ ";
  TmuxSession terminal(80, 25, {"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  terminal.SendKeys("set -b; clear; " + CdonlineProgram() + " C: 7");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(firstPass.WaitUntilHeld());
  terminal.SendKeys("C-z");
  ASSERT_TRUE(WaitUntil([&] { return WaitingInput(terminal.PaneTty()) > 0; }));
  firstPass.Release();
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  terminal.SendKeys("n");
  // The screen was cleared for the run: a prompt is the shell's after it.
  ASSERT_TRUE(WaitUntil([&] {
    std::vector<std::string> rows = terminal.Screen();
    return std::find(rows.begin(), rows.end(), "shell$") != rows.end();
  })) << "no prompt after the run";
  for (const std::string& row : terminal.Screen()) {
    EXPECT_EQ(row.find("Stopped"), std::string::npos) << "stopped by the key typed ahead";
  }
  terminal.SendKeys("exit");
  terminal.SendKeys("Enter");
  EXPECT_EQ(terminal.WaitForExit(), 1) << "declined by the n, not by the early key";
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscsWithOneOnline());
}

TEST(Terminal, HangupIgnoredByTheCallerStaysIgnored) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  TmuxSession terminal(80, 25,
                       {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" C: 7", CdonlineProgram()},
                       tree.Environment());
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  ASSERT_EQ(kill(terminal.ProgramPid(), SIGHUP), 0);
  terminal.SendKeys("y");  // a hangup would be delivered before this key is read
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(DiscsWithOneOnline()));
}

TEST(Terminal, PlainModeTakesOneKeyAndLeavesWhatFollowsToTheShell) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  // Standard output is a pipe (plain mode), standard input the terminal; what is typed after
  // the answer is the next reader's.
  TmuxSession terminal(
      80, 25,
      {"/bin/sh", "-c", "\"$0\" C: 7 | cat; IFS= read -r rest; echo \"left:[$rest]\"",
       CdonlineProgram()},
      tree.Environment());
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  terminal.SendKeys("y");
  ASSERT_TRUE(terminal.WaitForText("Processing File Area # 5"));
  terminal.SendKeys("next");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("left:["));
  EXPECT_TRUE(terminal.WaitForText("left:[next]"));
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(DiscsWithOneOnline()));
}

// Plain mode (TERM=dumb) with the terminal on standard input takes the answer key without
// echo, and gives the terminal back as it found it over a stop and at the end. The shell is dash,
// which leaves the terminal's mode alone when a job stops, so the mode seen meanwhile is the
// one the stopped program left.
TEST(Terminal, PlainModeReadsTheAnswerWithoutEchoAndGivesEchoBackOverAStop) {
  Tree tree;
  WriteDatabase(tree.dir.path(), DiscsWithOneOnline());
  std::map<std::string, std::string> environment = tree.Environment();
  environment["PS1"] = "shell$ ";
  TmuxSession terminal(80, 50, {"/bin/dash", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  terminal.SendKeys("clear; /usr/bin/env TERM=dumb " + CdonlineProgram() + " C: 7");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("online, anyway?"));
  auto echoes = [&] { return HasSetting(ModeOf(terminal.PaneTty()), "echo"); };
  ASSERT_TRUE(WaitUntil([&] { return !echoes(); })) << "the answer is read with echo";
  pid_t program = ChildOf(terminal.ProgramPid());
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(program) == 'T'; }));
  EXPECT_TRUE(echoes()) << "stopped with the terminal not echoing";
  terminal.SendKeys("fg");
  terminal.SendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return !echoes(); })) << "continued reading with echo";
  terminal.SendKeys("y");
  ASSERT_TRUE(terminal.WaitForText("Processing File Area # 5"));
  for (const std::string& row : terminal.Screen()) EXPECT_NE(row, "y") << "the answer was echoed";
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(program) == '?'; }));
  EXPECT_TRUE(echoes()) << "the run ended with the terminal not echoing";
  EXPECT_EQ(ReadBytes(tree.DataFile()), DiscSevenOnline(DiscsWithOneOnline()));
}

}  // namespace
}  // namespace cdonline::testing
