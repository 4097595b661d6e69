// The system log (syslog, which the journal also receives): one line per run that changed
// records or failed, so that a run from cron leaves a trace of what it did.
#pragma once

#include <string_view>

namespace cdonline {

enum class LogSeverity { kNotice, kError };

// Sends `line` to the system log under the name cdonline with the process id. Where no log
// daemon listens, the line is dropped without a word: the run's own report stands either way.
void WriteSystemLog(LogSeverity severity, std::string_view line);

}  // namespace cdonline
