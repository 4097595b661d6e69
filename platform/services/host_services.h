// The part of the host the database work uses: the files, the run's identity, the program
// runner and the environment. The whole Host (platform/host/host.h) is one of these with the
// screen and the keyboard beside it; its scope puts both in force, so the database code
// reaches the services of the run without being able to reach its terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/files/dos_fs.h"
#include "platform/services/program_runner.h"
#include "platform/services/run_identity.h"

namespace cdonline {

struct HostServices {
  DosFileSystem& files;
  RunIdentity& identity;  // whom the run acts as: MWORK's owner, the interpreter's check
  ProgramRunner& runner;
  std::vector<std::string> environment;  // NAME=value, as the run was started with
};

// Makes `services` those of the run until the scope ends, on every path out. Scopes do not
// nest. HostScope holds one; nothing else needs to.
class HostServicesScope {
 public:
  explicit HostServicesScope(HostServices& services);
  ~HostServicesScope();
  HostServicesScope(const HostServicesScope&) = delete;
  HostServicesScope& operator=(const HostServicesScope&) = delete;
};

// The services of the scope in force. Asking outside of one is a fault of the program
// (std::logic_error).
HostServices& CurrentServices();

}  // namespace cdonline
