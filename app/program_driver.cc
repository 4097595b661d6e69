#include "app/program_driver.h"

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/command_options.h"
#include "app/console.h"
#include "app/end_text.h"
#include "app/procedure_steps.h"
#include "app/run_scope.h"
#include "app/termination.h"
#include "areadb/area_file.h"
#include "areadb/backup.h"
#include "platform/base/fd_io.h"
#include "platform/base/message_text.h"
#include "platform/base/own_rights.h"
#include "platform/base/signals.h"
#include "platform/files/environment.h"
#include "platform/files/host_dos_fs.h"
#include "platform/files/settings_file.h"
#include "platform/files/standard_descriptors.h"
#include "platform/files/standard_output.h"
#include "platform/files/system_log.h"
#include "platform/host/host.h"
#include "platform/process/process.h"
#include "platform/services/host_run_identity.h"
#include "platform/terminal/no_screen.h"
#include "platform/terminal/plain_console.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"

namespace {

// Whether standard error shows on the same terminal as standard output.
bool ErrorsShareTheScreen() {
  struct stat out {
  }, err{};
  return isatty(STDERR_FILENO) != 0 && fstat(STDOUT_FILENO, &out) == 0 &&
         fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

// After the run, with the terminal given back: the line that says how the run ended (for a
// put-online or put-offline only where standard error is a terminal), the run's line in the
// system log, and word of a transcript that was lost.
// `notes` are lines for standard error that waited for the terminal to be given back.
int AfterTheRun(const cdonline::Program& program, const cdonline::RunEnded& end, bool onTerminal,
                bool dryRun, const cdonline::Display& display, const cdonline::JobUsers& users,
                const std::string& notes) {
  using namespace cdonline;
  int status = ReportRunEnd(end);
  // A dry run's findings come before the line that says how it ended, and they count: a
  // finding that could not be written fails the run.
  if (dryRun && !FinishStandardOutput(program.name) && status == 0) status = 1;
  std::string explanation = notes + StandardErrorLines(program.name, end);
  if (isatty(STDERR_FILENO) != 0) explanation += DoneLine(program.name, end, RecordsChanged);
  const ConsoleState& console = CurrentConsoleState();
  bool lineOnTheScreen = !explanation.empty() && onTerminal && ErrorsShareTheScreen();
  if (lineOnTheScreen && (console.col != 1 || console.pendingWrap)) {
    // On the screen's own terminal the line starts a row of its own, below the report.
    std::fputs("\r\n", stderr);
  } else if (onTerminal && console.pendingWrap) {
    // The last cell was written and the scroll waits for the next output: it is done now, so
    // that the shell's prompt does not take the place of the report's last character.
    WriteAll(STDOUT_FILENO, "\r\n");
  }
  std::fputs(explanation.c_str(), stderr);
  std::string logLine =
      dryRun ? std::string() : LogLine(program.name, end, RecordsChanged, users.Describe());
  if (!logLine.empty()) {
    // An end that changed nothing is logged below a change, a failure above it.
    LogSeverity severity = end.IsFailure()          ? LogSeverity::kError
                           : ExitStatusOf(end) == 0 ? LogSeverity::kNotice
                                                    : LogSeverity::kInfo;
    WriteSystemLog(program.name, severity, logLine);
  }
  if (display.OutputLost()) {
    std::fprintf(stderr, "%s: cannot write standard output: the transcript is incomplete\n",
                 program.name);
  }
  return status;
}

// Where TERM asks for the screen and the terminal cannot give it (`why`, after "TERM=name"):
// the line that names TERM and the plain mode the run falls back to.
std::string PlainModeNote(const char* program, const std::string& why) {
  std::string line = std::string(program) + ": TERM=" + std::getenv("TERM") + " " + why +
                     ", so the run is in plain mode (the screen's rows as lines, the answer one "
                     "key from " +
                     (isatty(STDIN_FILENO) != 0 ? "the terminal" : "standard input") +
                     "); set TERM to a type with an entry, or install one, for the full screen";
  return cdonline::MessageText(line) + "\n";
}

bool WantsTerminal() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) != 0 && term != nullptr && term[0] != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

}  // namespace

namespace cdonline {

int RunProgram(const Program& program, int argc, char** argv) {
  const char* name = program.name;
  // Before anything is opened or shown: only the caller's own rights.
  StartWithOwnRights(name);
  // Before anything is opened: a closed descriptor 1 must not become FAREA.DAT.
  if (!OpenClosedStandardDescriptors()) return NumberOf(ErrorNumber::kOutOfMemory);
  // Before this program ignores any itself: what the caller ignored, the interpreter ignores.
  NoteSignalsIgnoredAtStart();
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  // Before anything is read or shown: a refused option, help and version take no screen.
  CommandOptions options = TakeOptions(joined);
  if (!options.refused.empty()) {
    RunEnded refused{ErrorNumber::kNone, 0, options.refused, RunOutcome::kOptionRefused};
    std::fputs(StandardErrorLines(name, refused).c_str(), stderr);
    return ExitStatusOf(refused);
  }
  if (options.help) {
    std::fputs(program.usage, stdout);
    return FinishStandardOutput(name) ? 0 : 1;
  }
  if (options.version) {
    std::printf("%s %s\n", name, CDONLINE_VERSION);
    return FinishStandardOutput(name) ? 0 : 1;
  }
  bool dryRun = options.run.dryRun;
  // Before anything looks at a drive or COMSPEC: the run's environment, the settings file's
  // values where it lacks them, is the one the drive lookups, the messages and the
  // interpreter see.
  std::vector<std::string> environment = EnvironmentOfThisProcess();
  HostSettings settings = TakeHostSettings(name, environment);
  environment = WithEntriesItLacks(std::move(environment), settings.entries);
  std::string settingsNotes = std::move(settings.notes);
  // Break keys do not stop the run, a closed output pipe must not kill it mid-update, and a
  // write past the file-size limit fails with its report (61) instead of killing it.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  try {
    // A dry run reports in lines on standard output: neither the terminal nor a transcript.
    std::string whyPlain;
    if (!dryRun && WantsTerminal()) terminal = Terminal::Open(STDOUT_FILENO, &whyPlain);
    if (!whyPlain.empty()) settingsNotes += PlainModeNote(name, whyPlain);
    if (dryRun) {
      display = std::make_unique<NoScreen>();
    } else if (terminal) {
      const char* noColour = std::getenv("NO_COLOR");
      display = std::make_unique<TerminalDisplay>(
          *terminal, TerminalOptions{noColour == nullptr || noColour[0] == '\0'});
      if (isatty(STDIN_FILENO) != 0) {
        keyboard = std::make_unique<TerminalKeyboard>(*terminal, STDIN_FILENO, *display);
      }
    } else {
      display = std::make_unique<PlainDisplay>(STDOUT_FILENO);
    }
    if (!keyboard) keyboard = std::make_unique<PlainKeyboard>(STDIN_FILENO);
  } catch (const std::bad_alloc&) {
    // No screen to report on yet: the terminal is given back and the number is the status.
    display.reset();
    terminal.reset();
    std::fprintf(stderr, "%s: out of memory\n", name);
    return NumberOf(ErrorNumber::kOutOfMemory);
  }

  // What the settings file's lines say shows now, unless the screen would draw over it: then
  // it comes with the line that says how the run ended.
  if (!(terminal && ErrorsShareTheScreen())) {
    std::fputs(settingsNotes.c_str(), stderr);
    settingsNotes.clear();
  }
  // Drive letters are the run's own environment's, as the interpreter and the messages see it.
  HostDosFileSystem files(
      [](const char* variable) { return LookUpEntry(CurrentHost().environment, variable); });
  HostRunIdentity identity(
      [](const char* variable) { return LookUpEntry(CurrentHost().environment, variable); });
  // A program run apart from the terminal shows its output through the console.
  ConsoleProgramOutput programOutput;
  HostProgramRunner runner(terminal.get(), &programOutput);
  Host host{{files, identity, runner, std::move(environment)}, *display, *keyboard};
  // Before the run may take the ids of MWORK's owner.
  JobUsers users = JobUsers::AtStart(host.environment);
  RunScope run(host);
  bool onTerminal = terminal != nullptr;
  try {
    if (dryRun) {
      program.dryRun(options.commandText, options.run, [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
      });
    }
    program.procedure(options.commandText, options.run);
  } catch (const RunEnded& end) {
    return AfterTheRun(program, end, onTerminal, dryRun, *display, users, settingsNotes);
  } catch (const std::bad_alloc&) {
    RunEnded end = RunEnded::Failure(ErrorNumber::kOutOfMemory, 0);
    return AfterTheRun(program, end, onTerminal, dryRun, *display, users, settingsNotes);
  }
  std::abort();  // not reached: every path of a procedure ends in a RunEnded
}

}  // namespace cdonline
