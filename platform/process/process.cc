#include "platform/process/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/base/signals.h"
#include "platform/files/directory_owner.h"
#include "platform/files/dos_path.h"
#include "platform/files/environment.h"
#include "platform/files/host_errors.h"
#include "platform/process/apart_run.h"
#include "platform/process/reduced_environment.h"

namespace cdonline {
namespace {

std::vector<char*> PointerList(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Ignores SIGINT and SIGQUIT for its lifetime, as system(3) does while it waits.
class IgnoreBreaks {
 public:
  IgnoreBreaks() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInterrupt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~IgnoreBreaks() {
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  IgnoreBreaks(const IgnoreBreaks&) = delete;
  IgnoreBreaks& operator=(const IgnoreBreaks&) = delete;

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

// The spawn attributes every program gets, freed on every way out.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(bool sessionOfItsOwn) {
    posix_spawnattr_init(&attributes_);
    // What this program ignores for itself (the breaks while it waits, a closed pipe, the
    // file-size limit's signal) the program gets at the default, unless the caller had it
    // ignored (nohup, trap '' INT): then it stays ignored there too. Signals caught here are
    // back at their defaults in the program anyway.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
      if (!WasIgnoredAtStart(signalNumber)) sigaddset(&defaults, signalNumber);
    }
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &noneBlocked);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (sessionOfItsOwn) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// On the terminal handed over: the program shares this process's session and descriptors.
ProgramResult RunOnTheTerminal(Terminal* terminal, const std::string& path, char* const* argv,
                               char* const* envp) {
  SpawnAttributes attributes(false);
  if (terminal != nullptr) terminal->HandOver();
  int error;
  int status = 0;
  {
    IgnoreBreaks ignoreBreaks;
    pid_t child = 0;
    error = posix_spawn(&child, path.c_str(), nullptr, attributes.Get(), argv, envp);
    if (error == 0) {
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (terminal != nullptr) terminal->TakeBack();
  if (error != 0) return {HostErrorStatus(error, HostCall::kStart, path), {}};
  return {{}, EndOf(status)};
}

}  // namespace

ProgramEnd EndOf(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return {0, WTERMSIG(waitStatus)};
  return {WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 0, 0};
}

ProgramResult HostProgramRunner::Run(std::string_view dosPath,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment) {
  ResolvedPath program = ResolveDosPath(
      dosPath, [&environment](const char* name) { return LookUpEntry(environment, name); });
  if (program.dosCode != DosCode::kNone) return {LookupStatus(program), {}};
  std::vector<std::string> argv = arguments;
  argv.insert(argv.begin(), program.hostPath);
  std::vector<char*> argvPointers = PointerList(argv);
  // Another user's program must not get this run's terminal, descriptors or secrets.
  bool apart = apart_ == KeepApart::kAlways || WorksAsAnotherUser();
  if (!apart) {
    std::vector<char*> envPointers = PointerList(environment);
    return RunOnTheTerminal(terminal_, program.hostPath, argvPointers.data(), envPointers.data());
  }
  std::vector<std::string> reduced = ReducedEnvironment(environment);
  std::vector<char*> envPointers = PointerList(reduced);
  SpawnAttributes attributes(true);
  return RunApart({program.hostPath, argvPointers.data(), envPointers.data(), attributes.Get()},
                  terminal_, output_);
}

DosStatus HostProgramRunner::CheckStart(std::string_view dosPath,
                                        const std::vector<std::string>& environment) {
  ResolvedPath program = ResolveDosPath(
      dosPath, [&environment](const char* name) { return LookUpEntry(environment, name); });
  if (program.dosCode != DosCode::kNone) return LookupStatus(program);
  struct stat status {};
  if (stat(program.hostPath.c_str(), &status) != 0) {
    return HostErrorStatus(errno, HostCall::kStart, program.hostPath);
  }
  // A directory cannot be started, whatever its execute bits say.
  if (S_ISDIR(status.st_mode)) return HostErrorStatus(EACCES, HostCall::kStart, program.hostPath);
  if (faccessat(AT_FDCWD, program.hostPath.c_str(), X_OK, AT_EACCESS) != 0) {
    return HostErrorStatus(errno, HostCall::kStart, program.hostPath);
  }
  return {};
}

std::string SignalName(int signalNumber) {
  const char* abbreviation = sigabbrev_np(signalNumber);
  if (abbreviation == nullptr) return "signal " + std::to_string(signalNumber);
  return std::string("SIG") + abbreviation;
}

}  // namespace cdonline
