#include "platform/process/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <cerrno>
#include <csignal>

#include "platform/base/signals.h"
#include "platform/files/dos_path.h"
#include "platform/files/environment.h"
#include "platform/files/host_errors.h"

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

}  // namespace

DosStatus HostProgramRunner::Run(std::string_view dosPath,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment) {
  ResolvedPath program = ResolveDosPath(
      dosPath, [&environment](const char* name) { return LookUpEntry(environment, name); });
  if (program.dosCode != DosCode::kNone) return {program.dosCode};
  std::vector<std::string> argv = arguments;
  argv.insert(argv.begin(), program.hostPath);
  std::vector<char*> argvPointers = PointerList(argv);
  std::vector<char*> envPointers = PointerList(environment);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // What this program ignores for itself the program gets at the default, unless the caller
  // had it ignored (nohup, trap '' INT): then it stays ignored there too. Signals caught here
  // are back at their defaults in the program anyway.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signalNumber : {SIGINT, SIGQUIT, SIGPIPE}) {
    if (!WasIgnoredAtStart(signalNumber)) sigaddset(&defaults, signalNumber);
  }
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  if (terminal_ != nullptr) terminal_->HandOver();
  int error;
  {
    IgnoreBreaks ignoreBreaks;
    pid_t child = 0;
    error = posix_spawn(&child, program.hostPath.c_str(), nullptr, &attributes, argvPointers.data(),
                        envPointers.data());
    if (error == 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (terminal_ != nullptr) terminal_->TakeBack();
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return HostErrorStatus(error, HostCall::kStart);
  return {};
}

}  // namespace cdonline
