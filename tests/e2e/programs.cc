#include "tests/e2e/programs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace cdonline::testing {
namespace {

// Builds the null-terminated array that posix_spawn takes. The pointers lead into the strings of
// `texts`, so that vector must stay alive and unchanged until the spawn is done.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Within single quotes the shell takes every character as it is except the quote itself, so a
// quote closes the string, adds an escaped quote and opens the string again: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for a condition, checking every 20 ms, for at most 20 s: long enough for a loaded
// machine, short enough that a hang fails the test instead of stalling the suite.
template <typename Condition>
bool Eventually(Condition condition) {
  // 1000 rounds of 20 ms make the 20 s. Time spent in the condition itself, such as a tmux call,
  // comes on top.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Everything `fd` gives until its end (or an error, such as a process gone from /proc).
std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  // On a pipe, read gives 0 only once every copy of the writing end is closed, so the caller must
  // have closed its own copy first or this loop never ends.
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// Starts `arguments` (program first) with exactly `environment` and the descriptors `actions`
// sets up; SIGPIPE at its default, as a shell starts a program, whatever the test ignores.
// The process id, or -1.
pid_t Spawn(const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment,
            const posix_spawn_file_actions_t& actions) {
  std::vector<std::string> argv = arguments;
  std::vector<std::string> envp;
  for (const auto& [name, value] : environment) envp.push_back(name + "=" + value);
  auto argvPointers = Pointers(argv);
  auto envPointers = Pointers(envp);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // A signal that is ignored stays ignored across exec, so the SIG_IGN set in RunPlain and
  // StartProgram would otherwise pass to the child.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  // posix_spawn does not search PATH, so the first argument must be the path of a file.
  if (posix_spawn(&child, argv[0].c_str(), &actions, &attributes, argvPointers.data(),
                  envPointers.data()) != 0) {
    child = -1;
  }
  posix_spawnattr_destroy(&attributes);
  return child;
}

// The processes of session `session` that have not ended (a zombie has done all it will do).
std::vector<pid_t> ProcessesOfSession(pid_t session) {
  std::vector<pid_t> processes;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    std::string text = ProcessStatText(pid);
    size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    char state = '?';
    pid_t parent = 0, group = 0, itsSession = 0;
    if (fields >> state >> parent >> group >> itsSession && itsSession == session && state != 'Z') {
      processes.push_back(pid);
    }
  }
  return processes;
}

// Every test here runs the built programs, and each program takes what the settings file it was
// built to read says. A build configured without a preset reads the host's own file: while that
// file exists, its settings would reach every run, so each test is skipped and says why.
class HostSettingsFileSkips : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    if (SETTINGS_FILE_OF_THE_BUILD || !std::filesystem::exists(CDONLINE_SETTINGS_FILE)) return;
    GTEST_SKIP() << "this build reads the host's settings file " << CDONLINE_SETTINGS_FILE
                 << ", which is there and would reach every run of the programs; a preset "
                    "that runs the tests (cmake --preset ci) reads one of the build's own";
  }
};
const bool g_skipsWithTheHostsSettings = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new HostSettingsFileSkips);
  return true;
}();

}  // namespace

bool SettingsFileOfTheBuild() { return SETTINGS_FILE_OF_THE_BUILD; }

bool WaitUntil(const std::function<bool()>& condition) { return Eventually(condition); }

std::string ProcessStatText(pid_t pid) {
  int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text = ReadAll(fd);
  close(fd);
  return text;
}

// The state follows the command name, which stands in parentheses and may itself hold spaces or
// parentheses, hence the search for the last ')'. In "42 (sh) S 1" that is index 6, and the letter
// is at index 8.
char ProcessState(pid_t pid) {
  std::string text = ProcessStatText(pid);
  size_t end = text.rfind(')');
  return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

std::string CdonlineProgram() { return CDONLINE_PROGRAM; }
std::string CdofflineProgram() { return CDOFFLINE_PROGRAM; }
std::string DoscmdProgram() { return DOSCMD_PROGRAM; }
std::string FareaProgram() { return FAREA_PROGRAM; }
std::string ExampleDatabase() { return EXAMPLE_DATABASE; }
std::string FaultPreload() { return FAULT_PRELOAD; }

std::map<std::string, std::string> JobEnvironment(const std::string& driveC) {
  return {{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", driveC}, {"COMSPEC", DoscmdProgram()}};
}

void WriteDatabase(const std::string& driveC, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(driveC + "/MWORK");
  std::ofstream out(driveC + "/MWORK/FAREA.DAT", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this check also covers a path that
  // could not be opened.
  if (!out) throw std::runtime_error("cannot write the database under " + driveC);
}

std::map<std::string, std::string> WithChanges(std::map<std::string, std::string> environment,
                                               const std::map<std::string, std::string>& changes) {
  for (const auto& [name, value] : changes) {
    if (value.empty()) {
      environment.erase(name);
    } else {
      environment[name] = value;
    }
  }
  return environment;
}

std::map<std::string, std::string> WithFaults(std::map<std::string, std::string> environment,
                                              const std::string& fault,
                                              const std::string& program) {
  environment["LD_PRELOAD"] = FaultPreload();
  environment["CDONLINE_FAULT"] = fault;
  environment["CDONLINE_FAULT_PROGRAM"] = program;
  // The sanitizers' runtime cannot come first in a process that preloads a library.
  std::string& sanitizer = environment["ASAN_OPTIONS"];
  // Options already there are kept: "handle_segv=0" becomes
  // "handle_segv=0:verify_asan_link_order=0".
  sanitizer += std::string(sanitizer.empty() ? "" : ":") + "verify_asan_link_order=0";
  return environment;
}

Hold::Hold(std::string fault, std::string program)
    : fault_(std::move(fault)), program_(std::move(program)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "cdonline-hold-XXXXXX").string();
  // mkdtemp replaces the six X in place, so `pattern` names the new directory only after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
}

Hold::~Hold() {
  Release();
  // The held program may still be going on; it has read the release by now or reads it soon,
  // and a directory it can no longer find is a release too.
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(directory_, ignored);
}

std::map<std::string, std::string> Hold::Environment(
    const std::map<std::string, std::string>& environment) const {
  std::map<std::string, std::string> held = WithFaults(environment, fault_, program_);
  // This directory is where both sides meet: the file `held` tells the test that the program
  // waits, and the file `release` lets it go on.
  held["CDONLINE_HOLD"] = directory_;
  return held;
}

bool Hold::WaitUntilHeld() const {
  // A file that exists but is still empty does not count, because HeldPid reads the process id
  // from its text.
  return Eventually([this] { return !ReadFile(directory_ + "/held").empty(); });
}

pid_t Hold::HeldPid() const {
  std::string pid = ReadFile(directory_ + "/held");
  return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
}

// The file's existence is the signal and it stays empty. A second call changes nothing, which
// matters because the destructor releases again.
void Hold::Release() const { std::ofstream release(directory_ + "/release"); }

PlainRun RunPlain(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child keeps only the copies at 0, 1 and 2. If it kept in[1], it would never see the end of
  // its own input. This relies on the test's own descriptors 0 to 2 being open, so that no pipe
  // end has one of those numbers.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  // A program that ends before it reads its input must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  pid_t child = Spawn(arguments, environment, actions);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies of these ends. With out[1] or err[1] still open here, ReadAll
  // would wait forever for an end that cannot come.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (child < 0) throw std::runtime_error("cannot start " + arguments[0]);
  // Input is small; a program that never reads it must not block the test.
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0 && errno != EPIPE) {
    throw std::runtime_error("write to the program failed");
  }
  close(in[1]);
  PlainRun run;
  run.output = ReadAll(out[0]);
  close(out[0]);
  // Standard error is read after standard output: the programs write at most a few lines there.
  run.errors = ReadAll(err[0]);
  close(err[0]);
  int status = 0;
  // Waiting comes after the draining: a child blocked on a full output pipe would never end if it
  // were waited for first.
  waitpid(child, &status, 0);
  // A death by signal is given as a shell gives it, 128 plus the number, so SIGTERM (15) gives 143
  // and plain runs compare with the status of a TmuxSession.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

Started StartProgram(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, Input input, int output,
                     int errors) {
  int in[2] = {-1, -1};
  if (input == Input::kPipe && pipe(in) != 0) return {};
  std::signal(SIGPIPE, SIG_IGN);  // input may be written after the program has ended
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input == Input::kPipe) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, 2);
  // The originals are closed only after both copies are made, since `output` and `errors` may be
  // the same descriptor, which is then closed once. Numbers up to 2 are left alone, being the
  // child's standard streams.
  if (output > 2) posix_spawn_file_actions_addclose(&actions, output);
  if (errors > 2 && errors != output) posix_spawn_file_actions_addclose(&actions, errors);
  Started started;
  started.pid = Spawn(arguments, environment, actions);
  posix_spawn_file_actions_destroy(&actions);
  if (input == Input::kPipe) {
    close(in[0]);
    started.input = in[1];
  }
  return started;
}

int WaitingInput(const std::string& tty) {
  // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal.
  int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int waiting = -1;
  if (ioctl(fd, TIOCINQ, &waiting) != 0) waiting = -1;
  close(fd);
  return waiting;
}

TmuxSession::TmuxSession(int width, int height, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment) {
  std::string pattern = (std::filesystem::temp_directory_path() / "cdonline-tmux-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  // The server's socket is in the session's own directory, not tmux's shared one, so that it
  // goes with the directory.
  socket_ = directory_ + "/socket";
  statusFile_ = directory_ + "/status";
  sttyFile_ = directory_ + "/stty";
  pidFile_ = directory_ + "/pid";
  std::string command = "env -i";
  for (const auto& [name, value] : environment) command += " " + ShellQuote(name + "=" + value);
  command += " TERM=\"$TERM\"";
  // The inner shell notes its pid and becomes the program, which so keeps that pid.
  command += " sh -c 'echo $$ > " + pidFile_ + "; exec \"$@\"' sh";
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  command += "; echo $? > " + statusFile_ + ".tmp; stty -a > " + sttyFile_ + "; mv " + statusFile_ +
             ".tmp " + statusFile_ + "; sleep 600";
  Tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(width), "-y",
        std::to_string(height), "sh", "-c", command});
  Eventually([this] { return !ReadFile(pidFile_).empty(); });
}

TmuxSession::~TmuxSession() {
  // The window's processes are the session its shell leads. The server's end hangs up their
  // terminal and they end, some writing as they go (a shell its history, perhaps into the
  // test's directory): the test's files and this directory go only once they have, and what
  // ignores the hangup is killed.
  pid_t leader = std::atoi(Tmux({"display-message", "-p", "-t", "0", "#{pane_pid}"}).c_str());
  Tmux({"kill-server"});
  if (leader > 0 && !Eventually([leader] { return ProcessesOfSession(leader).empty(); })) {
    for (pid_t pid : ProcessesOfSession(leader)) kill(pid, SIGKILL);
    Eventually([leader] { return ProcessesOfSession(leader).empty(); });
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"/usr/bin/tmux", "-u", "-S", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::map<std::string, std::string> environment = {
      {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"TERM", "xterm-256color"}};
  return RunPlain(argv, environment).output;
}

std::vector<std::string> TmuxSession::Screen() const { return Captured(false); }

std::vector<std::string> TmuxSession::Lines() const { return Captured(true); }

std::vector<std::string> TmuxSession::Captured(bool joined) const {
  std::string text = Tmux(joined ? std::vector<std::string>{"capture-pane", "-p", "-J", "-t", "0"}
                                 : std::vector<std::string>{"capture-pane", "-p", "-t", "0"});
  std::vector<std::string> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

int TmuxSession::CursorRow() const {
  // tmux counts from 0. With no answer from the server, stoi throws.
  return std::stoi(Tmux({"display-message", "-p", "-t", "0", "#{cursor_y}"})) + 1;
}

int TmuxSession::CursorCol() const {
  return std::stoi(Tmux({"display-message", "-p", "-t", "0", "#{cursor_x}"})) + 1;
}

void TmuxSession::SendKeys(const std::string& keys) const { Tmux({"send-keys", "-t", "0", keys}); }

bool TmuxSession::WaitForText(const std::string& text) const {
  // Rows are searched one at a time, so a text that wraps in the window is never found; callers
  // pass a piece that fits in one row.
  return Eventually([&] {
    for (const std::string& row : Screen()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

int TmuxSession::WaitForExit() const {
  if (!Eventually([this] { return !ReadFile(statusFile_).empty(); })) return -1;
  return std::stoi(ReadFile(statusFile_));
}

// Complete only after WaitForExit has given a status; before that the text may be empty or
// partial.
std::string TmuxSession::TerminalModeAfterExit() const { return ReadFile(sttyFile_); }

int TmuxSession::ProgramPid() const { return std::stoi(ReadFile(pidFile_)); }

std::string TmuxSession::PaneTty() const {
  std::string tty = Tmux({"display-message", "-p", "-t", "0", "#{pane_tty}"});
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

}  // namespace cdonline::testing
