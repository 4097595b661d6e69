#include "platform/files/system_log.h"

#include <syslog.h>

#include <string>

namespace cdonline {

void WriteSystemLog(LogSeverity severity, std::string_view line) {
  // No LOG_CONS: a missing log daemon must not put the line on the system console.
  openlog("cdonline", LOG_PID, LOG_USER);
  std::string text(line);
  syslog(severity == LogSeverity::kError ? LOG_ERR : LOG_NOTICE, "%s", text.c_str());
  closelog();
}

}  // namespace cdonline
