// The system log (syslog, which the journal also receives): one line per run that reached the
// database, so that a run from cron leaves a trace of what it did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace cdonline {

// A run that changed nothing logs at kInfo, a change at kNotice, a failure at kError.
enum class LogSeverity { kInfo, kNotice, kError };

// Sends `line` to the system log (/dev/log, the user facility) under the name `program` with the
// process id, as syslog(3) would, but never waits: where no log daemon listens or its queue is
// full, the line is dropped without a word. The run's own report stands either way.
void WriteSystemLog(std::string_view program, LogSeverity severity, std::string_view line);

// Who ran the job, noted when the program starts, before a run by root may take the ids of
// MWORK's owner: the real user, and the user sudo says it was started for (SUDO_USER, which
// only the environment claims: anyone can set it).
class JobUsers {
 public:
  static JobUsers AtStart(const std::vector<std::string>& environment);
  // "run by root (uid 0), SUDO_USER=bbs as the environment claims, acting as bbs (uid 1000)":
  // the user the process acts as when this is asked.
  std::string Describe() const;

 private:
  uid_t realUser_ = 0;
  std::string sudoUser_;  // empty where SUDO_USER is not set
};

}  // namespace cdonline
