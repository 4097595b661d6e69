// The system log (syslog, which the journal also receives): one line per run that changed
// records or failed, so that a run from cron leaves a trace of what it did.
#pragma once

#include <string_view>

namespace cdonline {

enum class LogSeverity { kNotice, kError };

// Sends `line` to the system log (/dev/log, the user facility) under the name cdonline with the
// process id, as syslog(3) would, but never waits: where no log daemon listens or its queue is
// full, the line is dropped without a word. The run's own report stands either way.
void WriteSystemLog(LogSeverity severity, std::string_view line);

}  // namespace cdonline
