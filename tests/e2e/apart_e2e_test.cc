// Root's terminal is never lent to another user: a run by root on nobody's MWORK, on a real
// pseudo-terminal read by libvterm, with an interpreter that looks at what it was given
// (descriptors, session, controlling terminal, environment, cdonline's own descriptors) and
// then runs the real doscmd; and Ctrl+C during the copy, named on standard error as the
// signal that ended the interpreter.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/emulated_terminal.h"
#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// Read as a stream: the files of /proc have no length.
std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& path) {
  std::istringstream text(Text(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

std::string LinkTarget(const std::string& path) {
  char target[256];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

dev_t DeviceOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_rdev : 0;
}

// A process the interpreter left behind, ended with the test whatever it found.
struct Lingering {
  ~Lingering() {
    std::ifstream in(pidFile);
    int pid = 0;
    in >> pid;
    if (pid > 0) kill(pid, SIGKILL);
  }
  std::string pidFile;
};

class AnotherUsersInterpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasTerminfoEntry("xterm")) GTEST_SKIP() << "no terminfo entry xterm on this machine";
    WriteDatabase(dir.path(), DiscsAllOffline());
  }
  // MWORK and the interpreter become nobody's; empty when such a run can be tried here.
  std::string AsNobody(const std::string& interpreter) {
    WriteScript(dir / "interpreter", interpreter);
    environment["COMSPEC"] = "C:\\interpreter";
    GiveToNobody(dir.path());
    return WhyNotAsNobody();
  }
  std::unique_ptr<EmulatedTerminal> Start(const std::string& term = "xterm") {
    std::vector<std::string> arguments = {"/bin/sh",         "-c", "exec \"$0\" \"$@\" 2>" + errors,
                                          CdonlineProgram(), "C:", "7"};
    return std::make_unique<EmulatedTerminal>(term, 80, 25, arguments, environment);
  }
  ScratchDir dir;
  ScratchDir elsewhere;  // root's own
  std::string errors = elsewhere / "errors";
  std::map<std::string, std::string> environment =
      WithChanges(JobEnvironment(dir.path()), {{"ROOTS_SECRET", "only root may read this"}});
};

TEST_F(AnotherUsersInterpreter, GetsATerminalAndSessionOfItsOwnAndOnlyWhatItNeeds) {
  std::string drive = dir.path();
  std::string why = AsNobody(
      "probe=\"$DOS_DRIVE_C/MWORK\"\n"
      "for fd in /proc/$$/fd/*; do printf '%s ' \"${fd##*/}\"; readlink \"$fd\"; done > "
      "\"$probe/descriptors\"\n"
      "cat /proc/$$/stat > \"$probe/stat\"\n"
      "tr '\\000' '\\n' < /proc/$$/environ > \"$probe/environment\"\n"
      "ls /proc/$PPID/fd > /dev/null 2> \"$probe/cdonlines-descriptors\"\n"
      "(trap '' HUP; exec sleep 1000) & echo $! > \"$probe/lingering\"\n"
      "printf 'type a word: '\n"
      "read word\n"
      "printf '%s\\n' \"$word\" > \"$probe/word\"\n"
      "\"" +
      DoscmdProgram() +
      "\" \"$@\"\n"
      "printf 'press Enter: '\n"
      "read word\n");
  if (!why.empty()) GTEST_SKIP() << why;
  Lingering lingering{dir / "MWORK/lingering"};
  std::unique_ptr<EmulatedTerminal> terminal = Start();
  ASSERT_TRUE(terminal->WaitForText("type a word:"));
  pid_t cdonline = terminal->ProgramPid();
  std::string rootsTerminal = LinkTarget("/proc/" + std::to_string(cdonline) + "/fd/1");
  ASSERT_TRUE(rootsTerminal.starts_with("/dev/pts/")) << rootsTerminal;

  // Its descriptors: its own terminal as 0 and 2 (1 is the list being written), its own
  // files, nothing of root's.
  std::map<int, std::string> descriptors;
  for (const std::string& line : Lines(dir / "MWORK/descriptors")) {
    descriptors[std::atoi(line.c_str())] = line.substr(line.find(' ') + 1);
  }
  std::string own = descriptors[0];
  EXPECT_TRUE(own.starts_with("/dev/pts/")) << own;
  EXPECT_NE(own, rootsTerminal);
  EXPECT_EQ(descriptors[2], own);
  for (const auto& [fd, target] : descriptors) {
    EXPECT_NE(target, rootsTerminal);
    // Empty: the listing's own descriptor, gone once the list was made.
    EXPECT_TRUE(target.empty() || target == own || target.starts_with(dir.path() + "/") ||
                target.starts_with("/proc/"))
        << "only its own: " << target;
  }
  // /proc/PID/stat: pid (comm) state ppid pgrp session tty_nr ...
  std::istringstream statLine(Text(dir / "MWORK/stat"));
  std::string pid, comm, state, ppid, group, session;
  unsigned long controlling = 0;
  statLine >> pid >> comm >> state >> ppid >> group >> session >> controlling;
  EXPECT_EQ(session, pid) << "a session of its own";
  EXPECT_EQ(controlling, DeviceOf(own)) << "its own terminal controls it";
  EXPECT_NE(controlling, DeviceOf(rootsTerminal));

  std::set<std::string> names;
  for (const std::string& entry : Lines(dir / "MWORK/environment")) {
    names.insert(entry.substr(0, entry.find('=')));
  }
  // With the mark that the settings were taken: as nobody it would read a file of its own.
  EXPECT_EQ(names, (std::set<std::string>{"CDONLINE_SETTINGS_TAKEN", "COMSPEC", "DOS_DRIVE_C",
                                          "PATH", "TERM"}));

  // cdonline, working as nobody, is not dumpable: the kernel gives its /proc entries to root,
  // and nobody cannot list its descriptors.
  passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::string status = Text("/proc/" + std::to_string(cdonline) + "/status");
  std::string uid = std::to_string(nobody->pw_uid);
  EXPECT_NE(status.find("\nUid:\t" + uid + "\t" + uid + "\t" + uid), std::string::npos) << status;
  struct stat fdDirectory {};
  ASSERT_EQ(stat(("/proc/" + std::to_string(cdonline) + "/fd").c_str(), &fdDirectory), 0);
  EXPECT_EQ(fdDirectory.st_uid, 0U) << "a dumpable process's entries belong to its user";
  EXPECT_NE(Text(dir / "MWORK/cdonlines-descriptors").find("Permission denied"), std::string::npos);

  // A key typed on root's terminal reaches it; its output shows below the announcement, and
  // the cursor follows it.
  terminal->Type("hello\r");
  ASSERT_TRUE(terminal->WaitForText("press Enter:"));
  EXPECT_EQ(Text(dir / "MWORK/word"), "hello\n");
  std::vector<std::string> rows = terminal->Rows();
  EXPECT_EQ(rows[11], "Please wait...");
  EXPECT_EQ(rows[12], "type a word: hello");
  EXPECT_EQ(rows[13], "        1 file(s) copied.");
  EXPECT_EQ(rows[14], "press Enter:");
  EXPECT_EQ(terminal->CursorRow(), 15);
  EXPECT_EQ(terminal->CursorCol(), 14);
  // The sleep it left behind holds its terminal: the run ends all the same.
  terminal->Type("\r");
  EXPECT_EQ(terminal->WaitForExit(), 0) << Text(errors);
  EXPECT_EQ(ReadBytes(drive + "/MWORK/FAREA.DAT"), DiscSevenOnline(DiscsAllOffline()));
}

// On the plain console, where the interpreter's output comes through a pipe: what it leaves
// behind, writing on and on, is read no further than a limit after the interpreter's end, and
// the run ends with the interpreter.
TEST_F(AnotherUsersInterpreter, EndsWithTheInterpreterNotWithWhatItLeftWriting) {
  std::string why = AsNobody(
      "(trap '' HUP; while :; do echo flood; done) &\n"
      "echo $! > \"$DOS_DRIVE_C/MWORK/writer\"\n"
      "exit 3\n");
  if (!why.empty()) GTEST_SKIP() << why;
  if (!HasTerminfoEntry("dumb")) GTEST_SKIP() << "no terminfo entry dumb here";
  Lingering writer{dir / "MWORK/writer"};
  std::unique_ptr<EmulatedTerminal> terminal = Start("dumb");
  EXPECT_GT(terminal->WaitForExit(), 0) << "the run waits for what the interpreter left behind";
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscsAllOffline());
}

// Root's own run, nobody's on a terminal, and nobody's on the plain console of a terminal
// (TERM=dumb: the terminal keeps its own Ctrl+C, which sends cdonline SIGINT).
enum class Whose { kRootsOwn, kNobodys, kNobodysOnAPlainConsole };

struct InterruptCase {
  const char* name;
  Whose whose;
  // The interpreter waits in a child of its own, which writes its pid to MWORK/child: the
  // break reaches the whole process group, as a terminal's does.
  bool inAChild = false;
};

class InterruptedCopy : public AnotherUsersInterpreter,
                        public ::testing::WithParamInterface<InterruptCase> {};

bool Gone(pid_t pid) {
  std::string stat = Text("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

// Root's own run hands the interpreter the terminal, whose Ctrl+C interrupts it; nobody's gets
// the key through the relay, on its own terminal, or as the break cdonline passes on.
TEST_P(InterruptedCopy, EndsWithTheLineNamingTheSignal) {
  std::string interpreter =
      GetParam().inAChild
          ? "printf 'copying\\n'\nsh -c 'echo $$ > \"$DOS_DRIVE_C/MWORK/child\"; exec sleep 300'\n"
          : "printf 'copying\\n'\nexec sleep 300\n";
  if (GetParam().whose == Whose::kRootsOwn) {
    WriteScript(dir / "interpreter", interpreter);
    environment["COMSPEC"] = "C:\\interpreter";
  } else {
    std::string why = AsNobody(interpreter);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  bool plain = GetParam().whose == Whose::kNobodysOnAPlainConsole;
  if (plain && !HasTerminfoEntry("dumb")) GTEST_SKIP() << "no terminfo entry dumb here";
  Lingering child{dir / "MWORK/child"};
  std::unique_ptr<EmulatedTerminal> terminal = Start(plain ? "dumb" : "xterm");
  ASSERT_TRUE(terminal->WaitForText("copying"));
  if (GetParam().inAChild) {
    ASSERT_TRUE(WaitUntil([&] { return !Text(child.pidFile).empty(); }));
  }
  terminal->Type("\x03");
  EXPECT_EQ(terminal->WaitForExit(), 53);
  EXPECT_TRUE(terminal->WaitForText("Error 53 at pgm-ctr: 12"));
  EXPECT_NE(Text(errors).find("no record was changed; the interpreter was ended by signal 2 "
                              "(SIGINT)"),
            std::string::npos)
      << Text(errors);
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscsAllOffline());
  if (GetParam().inAChild) {
    pid_t pid = std::atoi(Text(child.pidFile).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitUntil([&] { return Gone(pid); })) << "the interpreter's child runs on";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InterruptedCopy,
    ::testing::Values(InterruptCase{"RootsOwn", Whose::kRootsOwn},
                      InterruptCase{"Nobodys", Whose::kNobodys},
                      InterruptCase{"NobodysOnAPlainConsole", Whose::kNobodysOnAPlainConsole},
                      InterruptCase{"RootsOwnInAChild", Whose::kRootsOwn, true},
                      InterruptCase{"NobodysInAChild", Whose::kNobodys, true},
                      InterruptCase{"NobodysOnAPlainConsoleInAChild",
                                    Whose::kNobodysOnAPlainConsole, true}),
    testing::CaseName());

}  // namespace
}  // namespace cdonline::testing
