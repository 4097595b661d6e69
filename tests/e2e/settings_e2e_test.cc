// The host's settings file on the built programs. The test build reads it at a path under its
// build directory (CDONLINE_SETTINGS_FILE); each run here gets a mount namespace of its own in
// which that directory is the test's scratch directory, so what one test writes there no
// other program sees. Needs root and unshare; skipped otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

const std::string kSettingsFile = CDONLINE_SETTINGS_FILE;
const std::string kSettingsDirectory = kSettingsFile.substr(0, kSettingsFile.rfind('/'));
const std::map<std::string, std::string> kSystemPath = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};

// {C} in `text` as drive C:'s directory, {S} as the settings file's path, {D} as its
// directory's, {I} as doscmd's.
std::string Filled(std::string text, const std::string& driveC) {
  for (auto [mark, value] : {std::pair<std::string, std::string>{"{C}", driveC},
                             {"{S}", kSettingsFile},
                             {"{I}", DoscmdProgram()},
                             {"{D}", kSettingsDirectory}}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 3, value);
  }
  return text;
}

struct SettingsCase {
  const char* name;
  std::string settings;                  // the file's text; {C} and {I} as above
  mode_t mode;                           // the file's permission bits
  std::vector<std::string> environment;  // all the program is given (env -i); {C}, {I} as above
  std::vector<std::string> arguments;    // the program and its arguments; {C} as above
  int exitStatus;
  std::string errors;  // standard error, whole; {C}, {S} and {I} as above
  bool putOnline;      // FAREA.DAT with disc 7 online after the run, else unchanged
  std::vector<std::string> interpreterSees = {};  // entries of its environment; {C}, {I}
  mode_t directoryMode = 0755;                    // of the settings file's directory
  bool fileThere = true;                          // false: no settings file at all
};

class HostSettings : public ::testing::TestWithParam<SettingsCase> {};

// Why the settings tests cannot run here, or empty.
std::string WhyNoSettingsNamespace() {
  if (geteuid() != 0) return "a mount namespace for the settings file needs root";
  if (!kSettingsFile.ends_with("/tests/settings/cdonline.conf")) {
    return "this build reads the host's own settings file, " + kSettingsFile;
  }
  PlainRun probe = RunPlain({"/usr/bin/unshare", "--mount", "/bin/true"}, kSystemPath);
  if (probe.exitStatus != 0) return "no mount namespace here: " + probe.errors;
  return {};
}

// `program` (all its arguments given with it, under env -i) in a mount namespace of its own
// where the settings directory is `directory`.
std::vector<std::string> WithSettingsIn(const std::string& directory,
                                        const std::vector<std::string>& program) {
  std::vector<std::string> arguments = {"/usr/bin/unshare",
                                        "--mount",
                                        "--propagation",
                                        "private",
                                        "/bin/sh",
                                        "-c",
                                        "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"",
                                        directory,
                                        kSettingsDirectory,
                                        "/usr/bin/env",
                                        "-i"};
  arguments.insert(arguments.end(), program.begin(), program.end());
  return arguments;
}

TEST_P(HostSettings, GiveWhatTheEnvironmentLacksAndSayWhatTheySkip) {
  const SettingsCase& c = GetParam();
  if (std::string why = WhyNoSettingsNamespace(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  MakeDirectory(dir / "etc");
  std::string settings = Filled(c.settings, dir.path());
  if (c.fileThere) {
    WriteBytes(dir / "etc/cdonline.conf", {settings.begin(), settings.end()});
    ASSERT_EQ(chmod((dir / "etc/cdonline.conf").c_str(), c.mode), 0);
  }
  ASSERT_EQ(chmod((dir / "etc").c_str(), c.directoryMode), 0);
  // An interpreter that COMSPEC may name: it keeps its environment, then copies.
  WriteScript(dir / "interpreter", "env > \"$0.env\" && exec " + DoscmdProgram() + " \"$@\"");
  std::vector<std::string> program;
  for (const std::string& entry : c.environment) program.push_back(Filled(entry, dir.path()));
  for (const std::string& argument : c.arguments) program.push_back(Filled(argument, dir.path()));
  std::vector<std::string> arguments = WithSettingsIn(dir / "etc", program);
  PlainRun run = RunPlain(arguments, kSystemPath, "y");
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
  EXPECT_EQ(run.errors, Filled(c.errors, dir.path()));
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"),
            c.putOnline ? DiscSevenOnline(DiscsAllOffline()) : DiscsAllOffline());
  if (c.interpreterSees.empty()) return;
  std::vector<std::uint8_t> seen = ReadBytes(dir / "interpreter.env");
  std::string environment(seen.begin(), seen.end());
  for (const std::string& entry : c.interpreterSees) {
    EXPECT_NE(environment.find(Filled(entry, dir.path()) + "\n"), std::string::npos)
        << entry << " is not in:\n"
        << environment;
  }
}

const std::string kHostLayout =
    "# the host's layout\n"
    "\n"
    "DOS_DRIVE_C={C}\n"
    "COMSPEC={I}\n";

// A run by root on a settings file of `mode` in a directory of `directoryMode`, which it
// ignores because `what` can be written by another user than root, with the fix.
SettingsCase IgnoredByRoot(const char* name, mode_t mode, mode_t directoryMode,
                           const std::string& what, const std::string& shownMode,
                           const std::string& fix) {
  std::string why = "a run by root takes no settings that another user can change: " + what +
                    " can be written by its group or by every user (mode " + shownMode + "); " +
                    fix;
  return SettingsCase{name,
                      kHostLayout,
                      mode,
                      {},
                      {CdonlineProgram(), "C:", "7"},
                      68,
                      "cdonline: {S}: ignored, " + why +
                          "\n"
                          "cdonline: error 68 (invalid drive) at 65538: opening "
                          "C:\\MWORK\\FAREA.DAT; drive C: has no DOS_DRIVE_C variable in the "
                          "environment, and the settings file {S} was ignored: " +
                          why + "\n",
                      false,
                      {},
                      directoryMode};
}

// Why root ignores a file that others can write, and the fix.
const std::string kWritableFile =
    "a run by root takes no settings that another user can change: the file can be written by "
    "its group or by every user (mode 0666); chmod go-w {S}";
const std::string kWritableDirectory =
    "a run by root takes no settings that another user can change: its directory {D} can be "
    "written by its group or by every user (mode 0777); chmod go-w {D}";

// What the line says to do where there is no COMSPEC to start.
std::string ComspecAdvice() {
  return FileExists(CDONLINE_DOSCMD_PATH) ? "set it, for example COMSPEC=" CDONLINE_DOSCMD_PATH
                                          : "set it to the path of doscmd, the command interpreter";
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostSettings,
    ::testing::Values(
        // cron's small environment: the file alone gives the drive and the interpreter.
        SettingsCase{"RunFromCron",
                     kHostLayout,
                     0644,
                     {"PATH=/usr/bin:/bin", "HOME=/root", "LOGNAME=root"},
                     {CdonlineProgram(), "C:", "7"},
                     0,
                     "",
                     true},
        // As operators write it, on another system too: CR LF line ends, blanks around the =
        // and at the line's ends, values in quotes.
        SettingsCase{"QuotedWithBlanksAndCrLfLineEnds",
                     "# the host's layout\r\n\r\n DOS_DRIVE_C = \"{C}\"\r\n"
                     "\tCOMSPEC\t=\t'{C}/interpreter'  \r\n",
                     0644,
                     {"PATH=/usr/bin:/bin"},
                     {CdonlineProgram(), "C:", "7"},
                     0,
                     "",
                     true,
                     {"DOS_DRIVE_C={C}", "COMSPEC={C}/interpreter"}},
        // The environment wins: the file's drive is never looked at.
        SettingsCase{"EnvironmentWins",
                     "DOS_DRIVE_C=/nonexistent\nCOMSPEC=/nonexistent/doscmd\n",
                     0644,
                     {"DOS_DRIVE_C={C}", "COMSPEC={I}"},
                     {CdonlineProgram(), "C:", "7"},
                     0,
                     "",
                     true},
        // Lines that are not settings are named with their numbers; the rest still counts.
        SettingsCase{"OtherLinesAreNamedAndSkipped",
                     "PATH=/tmp\nexport DOS_DRIVE_C=/nonexistent\n" + kHostLayout +
                         "DOS_DRIVE_C=/nonexistent\ncopy everything\nDOS DRIVE_D=/d\n"
                         "DOS_DRIVE_E=\"/e\n",
                     0644,
                     {},
                     {CdonlineProgram(), "C:", "7"},
                     0,
                     "cdonline: {S}:1: skipped: PATH is not a setting of this file (only COMSPEC "
                     "and DOS_DRIVE_A to DOS_DRIVE_Z are)\n"
                     "cdonline: {S}:2: skipped: it starts with export, a shell command: a line of "
                     "this file is NAME=VALUE alone\n"
                     "cdonline: {S}:7: skipped: DOS_DRIVE_C is given again; the first value "
                     "stands\n"
                     "cdonline: {S}:8: skipped: not NAME=VALUE\n"
                     "cdonline: {S}:9: skipped: the name \"DOS DRIVE_D\" holds a blank: a name is "
                     "one word, as DOS_DRIVE_C\n"
                     "cdonline: {S}:10: skipped: the double quote that opens the value is not "
                     "closed on its line\n",
                     true},
        // A drive the run lacks: the line names the file that was read, and the line of it
        // that would have given the drive.
        SettingsCase{"MissingDriveNamesTheFileAndItsSkippedLine",
                     "COMSPEC={I}\nDOS_DRIVE_C={C}/my bbs\n",
                     0644,
                     {},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: {S}:2: skipped: the value holds a blank outside quotes, where a "
                     "shell would end it: quote it\n"
                     "cdonline: error 68 (invalid drive) at 65538: opening C:\\MWORK\\FAREA.DAT; "
                     "drive C: has no DOS_DRIVE_C variable in the environment or in the settings "
                     "file {S}, whose line 2, which gives it, was skipped\n",
                     false},
        // Under sudo, whose env_reset drops the drive: how to keep it.
        SettingsCase{"MissingDriveUnderSudoSaysHowToKeepIt",
                     "COMSPEC={I}\n",
                     0644,
                     {"SUDO_USER=operator"},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: error 68 (invalid drive) at 65538: opening C:\\MWORK\\FAREA.DAT; "
                     "drive C: has no DOS_DRIVE_C variable in the environment or in the settings "
                     "file {S}; sudo's env_reset drops DOS_DRIVE_C from the environment: keep it "
                     "with sudo --preserve-env=DOS_DRIVE_C,COMSPEC, or give it in the settings "
                     "file\n",
                     false},
        SettingsCase{"MissingDriveWithoutAFile",
                     "",
                     0644,
                     {"COMSPEC={I}"},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: error 68 (invalid drive) at 65538: opening C:\\MWORK\\FAREA.DAT; "
                     "drive C: has no DOS_DRIVE_C variable in the environment, and there is no "
                     "settings file {S}\n",
                     false,
                     {},
                     0755,
                     false},
        // An empty COMSPEC keeps its number and place, and is named as empty.
        SettingsCase{"EmptyComspecIsNamed",
                     "DOS_DRIVE_C={C}\nCOMSPEC=\"\"\n",
                     0644,
                     {},
                     {CdonlineProgram(), "C:", "7"},
                     75,
                     "cdonline: error 75 (path/file access error) at 11: starting the command "
                     "interpreter COMSPEC=; COMSPEC is empty; " +
                         ComspecAdvice() + "\n",
                     false},
        // Root takes nothing another user could have written, and says so.
        SettingsCase{"WritableByOthersIsIgnoredByRoot",
                     kHostLayout,
                     0666,
                     {},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: {S}: ignored, " + kWritableFile + "\n" +
                         "cdonline: error 68 (invalid drive) at 65538: opening "
                         "C:\\MWORK\\FAREA.DAT; drive C: has no DOS_DRIVE_C variable in the "
                         "environment, and the settings file {S} was ignored: " +
                         kWritableFile + "\n",
                     false},
        // Any write but the owner's: its group's alone, every user's alone.
        IgnoredByRoot("WritableByItsGroupIsIgnoredByRoot", 0664, 0755, "the file", "0664",
                      "chmod g-w {S}"),
        IgnoredByRoot("WritableByItsGroupAloneIsIgnoredByRoot", 0620, 0755, "the file", "0620",
                      "chmod g-w {S}"),
        IgnoredByRoot("WritableByEveryUserAloneIsIgnoredByRoot", 0646, 0755, "the file", "0646",
                      "chmod o-w {S}"),
        IgnoredByRoot("DirectoryWritableByItsGroupIsIgnoredByRoot", 0644, 0775, "its directory {D}",
                      "0775", "chmod g-w {D}"),
        // Where others could put another file in its place, as much as where they can write it.
        SettingsCase{"DirectoryWritableByOthersIsIgnoredByRoot",
                     kHostLayout,
                     0644,
                     {},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: {S}: ignored, " + kWritableDirectory + "\n" +
                         "cdonline: error 68 (invalid drive) at 65538: opening "
                         "C:\\MWORK\\FAREA.DAT; drive C: has no DOS_DRIVE_C variable in the "
                         "environment, and the settings file {S} was ignored: " +
                         kWritableDirectory + "\n",
                     false,
                     {},
                     0777},
        // The interpreter is handed the values the run took, and the mark that it took them,
        // so it reads no file of its own (as another user, it might take one root ignored).
        SettingsCase{"InterpreterIsHandedTheValuesTaken",
                     "DOS_DRIVE_C={C}\nCOMSPEC={C}/interpreter\n",
                     0644,
                     {},
                     {CdonlineProgram(), "C:", "7"},
                     0,
                     "",
                     true,
                     {"DOS_DRIVE_C={C}", "COMSPEC={C}/interpreter", "CDONLINE_SETTINGS_TAKEN=1"}},
        SettingsCase{"FareaTakesThem",
                     kHostLayout,
                     0644,
                     {},
                     {FareaProgram(), "C:", "--discs"},
                     0,
                     "",
                     false},
        SettingsCase{"DoscmdTakesThem",
                     kHostLayout,
                     0644,
                     {},
                     {DoscmdProgram(), "/C", "copy", "C:\\MWORK\\FAREA.DAT", "C:\\MWORK\\COPY.DAT"},
                     0,
                     "",
                     false},
        SettingsCase{"AMarkedEnvironmentReadsNoFile",
                     kHostLayout,
                     0644,
                     {"CDONLINE_SETTINGS_TAKEN=1"},
                     {FareaProgram(), "C:", "--discs"},
                     1,
                     "farea: C:\\MWORK\\FAREA.DAT: invalid drive (error 68); drive C: has no "
                     "DOS_DRIVE_C variable in the environment, and the settings file {S} was not "
                     "read: CDONLINE_SETTINGS_TAKEN says that the program that started this one "
                     "took it\n",
                     false}),
    CaseName());

// On the screen's own terminal, what the settings file's lines say would be drawn over by the
// screen: it comes after the run, with the line that says how the run ended.
TEST(HostSettingsOnATerminal, AreNamedAfterTheRunBelowTheScreen) {
  if (std::string why = WhyNoSettingsNamespace(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  MakeDirectory(dir / "etc");
  std::string settings = "nonsense\n" + Filled(kHostLayout, dir.path());
  WriteBytes(dir / "etc/cdonline.conf", {settings.begin(), settings.end()});
  TmuxSession terminal(200, 25,
                       WithSettingsIn(dir / "etc", {"TERM=xterm", CdonlineProgram(), "C:", "7"}),
                       kSystemPath);
  ASSERT_EQ(terminal.WaitForExit(), 0);
  std::vector<std::string> screen = terminal.Screen();
  std::string expected = "cdonline: " + kSettingsFile + ":1: skipped: not NAME=VALUE";
  ASSERT_GE(terminal.CursorRow(), 3);
  ASSERT_EQ(screen[static_cast<size_t>(terminal.CursorRow() - 3)], expected);
  // Then the line of the put-online, as standard error is the terminal.
  EXPECT_TRUE(screen[static_cast<size_t>(terminal.CursorRow() - 2)].starts_with(
      "cdonline: disc 7 is online in C:\\MWORK\\FAREA.DAT"));
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscSevenOnline(DiscsAllOffline()));
}

// The operator's guide, as its reader copies from it.
std::vector<std::string> GuideLines() {
  std::ifstream file(OPERATORS_GUIDE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The guide's cron line runs as written: under cron's small environment, with nothing but the
// settings file to name the drive and the interpreter, as the user the line names (nobody
// here, on nobody's MWORK, where the guide's host has bbs).
TEST(OperatorsGuide, CronLineRunsAsWrittenUnderCronsEnvironment) {
  if (std::string why = WhyNoSettingsNamespace(); !why.empty()) GTEST_SKIP() << why;
  if (std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
  const std::regex cronLine(R"(^    ([0-9*/,-]+ ){5}([a-z]+) (.*)$)");
  std::vector<std::string> commands;
  for (const std::string& line : GuideLines()) {
    std::smatch match;
    if (std::regex_match(line, match, cronLine)) commands.push_back(match[3]);
  }
  ASSERT_EQ(commands.size(), 1u) << "the guide has one cron line";
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  MakeDirectory(dir / "etc");
  MakeDirectory(dir / "bin");
  ASSERT_EQ(symlink(CdonlineProgram().c_str(), (dir / "bin/cdonline").c_str()), 0);
  std::string settings = Filled(kHostLayout, dir.path());
  WriteBytes(dir / "etc/cdonline.conf", {settings.begin(), settings.end()});
  GiveToNobody(dir.path());
  std::vector<std::string> asCronRunsIt = {"/usr/sbin/runuser",
                                           "-u",
                                           "nobody",
                                           "--",
                                           "/usr/bin/env",
                                           "-i",
                                           "SHELL=/bin/sh",
                                           "HOME=/",
                                           "LOGNAME=nobody",
                                           "PATH=" + (dir / "bin") + ":/usr/bin:/bin",
                                           "/bin/sh",
                                           "-c",
                                           commands.front()};
  PlainRun run = RunPlain(WithSettingsIn(dir / "etc", asCronRunsIt), kSystemPath);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscSevenOnline(DiscsAllOffline()));
}

// The guide's systemd units, each the indented block after the line that names its file, pass
// systemd-analyze verify (which needs no running systemd).
TEST(OperatorsGuide, SystemdUnitsPassVerify) {
  if (access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "no systemd-analyze here";
  const std::regex unitName(R"(`/etc/systemd/system/([A-Za-z0-9@._-]+)`:$)");
  std::vector<std::string> lines = GuideLines();
  ScratchDir dir;
  std::vector<std::string> verify = {"/usr/bin/systemd-analyze", "verify"};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (!std::regex_search(lines[i], match, unitName)) continue;
    std::string unit;
    size_t at = i + 1;
    while (at < lines.size() && lines[at].empty()) ++at;
    for (; at < lines.size() && (lines[at].empty() || lines[at].starts_with("    ")); ++at) {
      unit += lines[at].empty() ? "\n" : lines[at].substr(4) + "\n";
    }
    WriteBytes(dir / match[1].str(), {unit.begin(), unit.end()});
    verify.push_back(dir / match[1].str());
  }
  ASSERT_EQ(verify.size(), 4u) << "the guide has a service and a timer";
  PlainRun run = RunPlain(verify, kSystemPath);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace cdonline::testing
