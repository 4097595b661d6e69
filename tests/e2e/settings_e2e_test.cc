// The host's settings file on the built programs. The presets that run the tests have them
// read one under the build directory (CDONLINE_SETTINGS_FILE); each run here gets a mount
// namespace of its own in which that directory is the test's scratch directory, so what one
// test writes there no other program sees. Needs root and unshare; skipped otherwise.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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

// A group that is not root's, for a directory its members can write.
constexpr gid_t kOtherGroup = 65534;

// That group as a message names it.
std::string OtherGroupName() {
  group* entry = getgrgid(kOtherGroup);
  std::string number = "gid " + std::to_string(kOtherGroup);
  return entry != nullptr ? std::string(entry->gr_name) + " (" + number + ")" : number;
}

// {C} in `text` as drive C:'s directory, {S} as the settings file's path, {D} as its
// directory's, {I} as doscmd's, {G} as the other group's name.
std::string Filled(std::string text, const std::string& driveC) {
  for (auto [mark, value] : {std::pair<std::string, std::string>{"{C}", driveC},
                             {"{S}", kSettingsFile},
                             {"{I}", DoscmdProgram()},
                             {"{D}", kSettingsDirectory},
                             {"{G}", OtherGroupName()}}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 3, value);
  }
  return text;
}

// A directory made under the test's scratch directory before the run.
struct MadeDirectory {
  std::string path;  // relative to the scratch directory
  mode_t mode;
  uid_t owner = 0;
};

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
  gid_t directoryGroup = 0;                       // of the settings file's directory
  std::vector<MadeDirectory> directories = {};    // made first, in their order
  // Where not empty, the settings file is a symbolic link to this path ({C}, {S}), and the
  // file's text and mode are there.
  std::string linkTo = {};
  // MWORK belongs to nobody, so that the run by root works as nobody and runs the interpreter
  // apart, in a reduced environment; its script is the one in MWORK.
  bool mworkOfNobody = false;
  bool directoryInItsPlace = false;  // a directory where the file would be
};

class HostSettings : public ::testing::TestWithParam<SettingsCase> {};

// Why the settings tests cannot run here, or empty.
std::string WhyNoSettingsNamespace() {
  if (geteuid() != 0) return "a mount namespace for the settings file needs root";
  if (!SettingsFileOfTheBuild()) {
    return "this build reads the host's own settings file, " + kSettingsFile;
  }
  PlainRun probe = RunPlain({"/usr/bin/unshare", "--mount", "/bin/true"}, kSystemPath);
  if (probe.exitStatus != 0) return "no mount namespace here: " + probe.errors;
  return {};
}

// `program` (all its arguments given with it, under env -i) in a mount namespace of its own
// where the settings directory is `directory`, and each directory of `binds` (a source and the
// place it is mounted on) is in its place as well.
std::vector<std::string> WithSettingsIn(
    const std::string& directory, const std::vector<std::string>& program,
    const std::vector<std::pair<std::string, std::string>>& binds = {}) {
  std::vector<std::string> arguments = {
      "/usr/bin/unshare",
      "--mount",
      "--propagation",
      "private",
      "/bin/sh",
      "-c",
      "while [ \"$1\" != -- ]; do mount --bind \"$1\" \"$2\" || exit 125; shift 2; done; "
      "shift && exec \"$@\"",
      "sh",
      directory,
      kSettingsDirectory};
  for (const auto& [source, target] : binds) {
    arguments.push_back(source);
    arguments.push_back(target);
  }
  arguments.insert(arguments.end(), {"--", "/usr/bin/env", "-i"});
  arguments.insert(arguments.end(), program.begin(), program.end());
  return arguments;
}

TEST_P(HostSettings, GiveWhatTheEnvironmentLacksAndSayWhatTheySkip) {
  const SettingsCase& c = GetParam();
  if (std::string why = WhyNoSettingsNamespace(); !why.empty()) GTEST_SKIP() << why;
  if (std::string why = WhyNotAsNobody(); c.mworkOfNobody && !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  MakeDirectory(dir / "etc");
  for (const MadeDirectory& made : c.directories) {
    MakeDirectory(dir / made.path);
    ASSERT_EQ(chmod((dir / made.path).c_str(), made.mode), 0);
    ASSERT_EQ(chown((dir / made.path).c_str(), made.owner, 0), 0);
  }
  std::string settings = Filled(c.settings, dir.path());
  std::string file = dir / "etc/cdonline.conf";
  if (!c.linkTo.empty()) {
    ASSERT_EQ(symlink(Filled(c.linkTo, dir.path()).c_str(), file.c_str()), 0);
    file = Filled(c.linkTo, dir.path());
  }
  if (c.fileThere) {
    WriteBytes(file, {settings.begin(), settings.end()});
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
  }
  // An interpreter that COMSPEC may name: it keeps its environment, then copies.
  std::string interpreter = c.mworkOfNobody ? dir / "MWORK/interpreter" : dir / "interpreter";
  WriteScript(interpreter, "env > \"$0.env\" && exec " + DoscmdProgram() + " \"$@\"");
  if (c.mworkOfNobody) {
    GiveToNobody(dir.path());
    ASSERT_EQ(lchown(file.c_str(), 0, 0), 0);
  }
  if (c.directoryInItsPlace) MakeDirectory(dir / "etc/cdonline.conf");
  ASSERT_EQ(chmod((dir / "etc").c_str(), c.directoryMode), 0);
  ASSERT_EQ(chown((dir / "etc").c_str(), 0, c.directoryGroup), 0);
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
  std::vector<std::uint8_t> seen = ReadBytes(interpreter + ".env");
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

// A run by root that ignores the settings file, and says `why`.
SettingsCase IgnoredByRootBecause(const char* name, const std::string& why) {
  return SettingsCase{name,
                      kHostLayout,
                      0644,
                      {},
                      {CdonlineProgram(), "C:", "7"},
                      68,
                      "cdonline: {S}: ignored, a run by root takes no settings that another user "
                      "can change: " +
                          why +
                          "\n"
                          "cdonline: error 68 (invalid drive) at 65538: opening "
                          "C:\\MWORK\\FAREA.DAT; drive C: has no DOS_DRIVE_C variable in the "
                          "environment, and the settings file {S} was ignored: a run by root "
                          "takes no settings that another user can change: " +
                          why + "\n",
                      false};
}

// A run by root that takes the settings file where `why` is empty, or ignores it with `why`.
SettingsCase TakenOrIgnoredByRoot(const char* name, const std::string& why) {
  if (!why.empty()) return IgnoredByRootBecause(name, why);
  return SettingsCase{name, kHostLayout, 0644, {}, {CdonlineProgram(), "C:", "7"}, 0, "", true};
}

// A settings file that is a symbolic link to `linkTo`, reached through `directories`: taken
// by root, or ignored with `why`.
SettingsCase ThroughALink(const char* name, std::vector<MadeDirectory> directories,
                          const std::string& linkTo, const std::string& why) {
  SettingsCase c = TakenOrIgnoredByRoot(name, why);
  c.directories = std::move(directories);
  c.linkTo = linkTo;
  return c;
}

// A run by root on a settings file whose own directory (`directoryMode`, its group
// `directoryGroup`) is taken, or ignored with `why`.
SettingsCase InADirectoryOf(const char* name, mode_t directoryMode, gid_t directoryGroup,
                            const std::string& why) {
  SettingsCase c = TakenOrIgnoredByRoot(name, why);
  c.directoryMode = directoryMode;
  c.directoryGroup = directoryGroup;
  return c;
}

// Why root ignores a file that others can write, and the fix.
const std::string kWritableFile =
    "a run by root takes no settings that another user can change: the file can be written by "
    "its group or by every user (mode 0666); chmod go-w {S}";
const std::string kWritableDirectory =
    "a run by root takes no settings that another user can change: {D} can be written by every "
    "user, who could give root settings of theirs; chmod o-w {D}";

// `text`, then a comment line that brings the file to `size` bytes.
std::string PaddedTo(size_t size, const std::string& text) {
  return text + "#" + std::string(size - text.size() - 2, '-') + "\n";
}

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
        // Every directory on the way to the file as on the way to MWORK: root's group may write
        // one, another group may not.
        InADirectoryOf("DirectoryWritableByItsGroupIsIgnoredByRoot", 0775, kOtherGroup,
                       "{D} can be written by group {G}, who could give root settings of theirs; "
                       "chmod g-w {D}"),
        InADirectoryOf("DirectoryWritableByRootsGroupIsTakenByRoot", 0775, 0, ""),
        // A sticky directory keeps others from replacing root's file in it.
        InADirectoryOf("StickyDirectoryIsTakenByRoot", 01777, 0, ""),
        // Through a symbolic link, every directory the file is really reached through, from /.
        ThroughALink("DirectoryAboveWritableByOthersIsIgnoredByRoot",
                     {{"open", 0777}, {"open/inner", 0755}}, "{C}/open/inner/cdonline.conf",
                     "{C}/open can be written by every user, who could give root settings of "
                     "theirs; chmod o-w {C}/open"),
        ThroughALink("StickyDirectoryAboveWithRootsEntryIsTakenByRoot",
                     {{"sticky", 01777}, {"sticky/inner", 0755}}, "{C}/sticky/inner/cdonline.conf",
                     ""),
        ThroughALink("StickyDirectoryAboveWithAnotherUsersEntryIsIgnoredByRoot",
                     {{"sticky", 01777}, {"sticky/inner", 0755, 65534}},
                     "{C}/sticky/inner/cdonline.conf",
                     "{C}/sticky/inner can be written by its owner, nobody (uid 65534), who could "
                     "give root settings of theirs; chown root {C}/sticky/inner"),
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
        // A file that cannot be opened, named with the errno's C-locale words.
        SettingsCase{"NotReadIsNamedInTheHostsWords",
                     kHostLayout,
                     0644,
                     {},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: {S}: not read (ELOOP, Too many levels of symbolic links); its "
                     "settings are not taken\n"
                     "cdonline: error 68 (invalid drive) at 65538: opening C:\\MWORK\\FAREA.DAT; "
                     "drive C: has no DOS_DRIVE_C variable in the environment, and the settings "
                     "file {S} was ignored: not read (ELOOP, Too many levels of symbolic links)\n",
                     false,
                     {},
                     0755,
                     false,
                     0,
                     {},
                     "{S}"},
        // Run apart as MWORK's owner, the interpreter checks nothing: the mark keeps it from
        // reading a file of its own, which the run by root may have ignored.
        SettingsCase{
            "InterpreterAsAnotherUserIsHandedTheMark",
            "DOS_DRIVE_C={C}\nCOMSPEC={C}/MWORK/interpreter\n",
            0644,
            {},
            {CdonlineProgram(), "C:", "7"},
            0,
            "",
            true,
            {"DOS_DRIVE_C={C}", "COMSPEC={C}/MWORK/interpreter", "CDONLINE_SETTINGS_TAKEN=1"},
            0755,
            true,
            0,
            {},
            "",
            true},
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
        // They name the lines they skip too, each with its own name.
        SettingsCase{"FareaNamesWhatItSkips",
                     "nonsense\n" + kHostLayout,
                     0644,
                     {},
                     {FareaProgram(), "C:", "--discs"},
                     0,
                     "farea: {S}:1: skipped: not NAME=VALUE\n",
                     false},
        SettingsCase{"DoscmdNamesWhatItSkips",
                     "nonsense\n" + kHostLayout,
                     0644,
                     {},
                     {DoscmdProgram(), "/C", "copy", "C:\\MWORK\\FAREA.DAT", "C:\\MWORK\\COPY.DAT"},
                     0,
                     "doscmd: {S}:1: skipped: not NAME=VALUE\n",
                     false},
        // A file of 64 KiB is read to its end, its last line taken; one byte more and it is not a
        // settings file.
        SettingsCase{"AFileOf64KiBIsReadToItsEnd",
                     PaddedTo(64 * 1024 - ("COMSPEC=" + DoscmdProgram() + "\n").size(), "") +
                         "COMSPEC=" + DoscmdProgram() + "\n",
                     0644,
                     {"DOS_DRIVE_C={C}"},
                     {CdonlineProgram(), "C:", "7"},
                     0,
                     "",
                     true},
        SettingsCase{"AFileOneByteLongerThan64KiBIsIgnored",
                     PaddedTo(64 * 1024 + 1, "DOS_DRIVE_C=/nonexistent\n"),
                     0644,
                     {"COMSPEC={I}"},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: {S}: ignored, longer than 64 KiB, so not a settings file\n"
                     "cdonline: error 68 (invalid drive) at 65538: opening C:\\MWORK\\FAREA.DAT; "
                     "drive C: has no DOS_DRIVE_C variable in the environment, and the settings "
                     "file {S} was ignored: longer than 64 KiB, so not a settings file\n",
                     false},
        SettingsCase{"ADirectoryInItsPlaceIsIgnored",
                     "",
                     0644,
                     {"COMSPEC={I}"},
                     {CdonlineProgram(), "C:", "7"},
                     68,
                     "cdonline: {S}: ignored, not a regular file\n"
                     "cdonline: error 68 (invalid drive) at 65538: opening C:\\MWORK\\FAREA.DAT; "
                     "drive C: has no DOS_DRIVE_C variable in the environment, and the settings "
                     "file {S} was ignored: not a regular file\n",
                     false,
                     {},
                     0755,
                     false,
                     0,
                     {},
                     {},
                     false,
                     true},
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

// The guide's files, each the indented block after the line that names it ("`/etc/...`:"),
// by the path it names.
std::map<std::string, std::string> GuideFiles() {
  const std::regex fileName(R"(`(/etc/[A-Za-z0-9@._/-]+)`:$)");
  std::vector<std::string> lines = GuideLines();
  std::map<std::string, std::string> files;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    if (!std::regex_search(lines[i], match, fileName)) continue;
    std::string text;
    size_t at = i + 1;
    while (at < lines.size() && lines[at].empty()) ++at;
    for (; at < lines.size() && (lines[at].empty() || lines[at].starts_with("    ")); ++at) {
      text += lines[at].empty() ? "\n" : lines[at].substr(4) + "\n";
    }
    while (text.ends_with("\n\n")) text.pop_back();
    files[match[1].str()] = text;
  }
  return files;
}

// The guide's cron lines (five time fields, the user, the command), each with its command.
std::vector<std::string> GuideCronCommands() {
  const std::regex cronLine(R"(^    ([0-9*/,-]+ ){5}([a-z]+) (.*)$)");
  std::vector<std::string> commands;
  for (const std::string& line : GuideLines()) {
    std::smatch match;
    if (std::regex_match(line, match, cronLine)) commands.push_back(match[3]);
  }
  return commands;
}

std::string TextOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The files of the guide's scheduled swap are those the package installs with its examples,
// byte for byte.
TEST(OperatorsGuide, ShowsTheExampleFilesAsTheyAreInstalled) {
  const std::map<std::string, std::string> examples = {
      {"/etc/cron.d/cdonline", "cdonline.cron"},
      {"/etc/systemd/system/cdonline-swap.service", "cdonline-swap.service"},
      {"/etc/systemd/system/cdonline-swap.timer", "cdonline-swap.timer"}};
  std::map<std::string, std::string> files = GuideFiles();
  for (const auto& [path, example] : examples) {
    ASSERT_EQ(files.count(path), 1u) << "the guide shows no " << path;
    EXPECT_EQ(files[path], TextOf(ReadBytes(std::string(EXAMPLES_SOURCE) + "/" + example))) << path;
  }
}

// The tree a scheduled swap runs on: FAREA.DAT with one online CD-ROM area (the disc in the
// drive, 12) and disc 7 offline, the settings file, and the programs in a directory that
// stands for /usr/local/bin; all of it nobody's, as the guide's host has it bbs's.
struct SwapTree {
  SwapTree() {
    WriteDatabase(dir.path(), DiscsWithOneOnline());
    MakeDirectory(dir / "etc");
    MakeDirectory(dir / "bin");
    for (const std::string& program : {CdonlineProgram(), CdofflineProgram()}) {
      std::string name = program.substr(program.rfind('/') + 1);
      EXPECT_EQ(symlink(program.c_str(), (dir / "bin/" + name).c_str()), 0);
    }
    // A stand-in for logger(1): what it is given goes to a file, not to the host's log.
    WriteBytes(dir / "logged", {});
    WriteScript(dir / "bin/logger",
                "printf '%s\\n' \"$*\" >> " + (dir / "logged") + " && cat >> " + (dir / "logged"));
    std::string settings = Filled(kHostLayout, dir.path());
    WriteBytes(dir / "etc/cdonline.conf", {settings.begin(), settings.end()});
    GiveToNobody(dir.path());
  }

  // The command, run by /bin/sh as nobody with only `environment`, with the settings file
  // and the programs in /usr/local/bin.
  PlainRun Run(const std::vector<std::string>& environment,
               const std::vector<std::string>& command) {
    std::vector<std::string> asNobody = {"/usr/sbin/runuser", "-u", "nobody", "--",
                                         "/usr/bin/env",      "-i"};
    asNobody.insert(asNobody.end(), environment.begin(), environment.end());
    asNobody.insert(asNobody.end(), command.begin(), command.end());
    return RunPlain(WithSettingsIn(dir / "etc", asNobody, {{dir / "bin", "/usr/local/bin"}}),
                    kSystemPath);
  }

  std::vector<std::uint8_t> Database() { return ReadBytes(dir / "MWORK/FAREA.DAT"); }

  ScratchDir dir;
};

// The database after the swap: the area that was online is offline as disc 12, disc 7 online.
std::vector<std::uint8_t> SwappedTwelveForSeven() {
  return DiscSevenOnline(
      Database({OfflineCdArea(7, "seven a"), OfflineCdArea(12, "online"), OfflineCdArea(3, "three"),
                LocalArea(0, "local"), OfflineCdArea(7, "seven b")}));
}

// What the second run of a swap says, its end: cdoffline's --yes declined, the number in use.
const std::string kNumberInUse =
    "and --yes does not answer whether to put more areas offline under a number in use: choose "
    "another number, or answer the question without --yes; nothing changed\n";

// Why the guide's scheduled swap cannot be run here, or empty.
std::string WhyNoSwap() {
  if (std::string why = WhyNoSettingsNamespace(); !why.empty()) return why;
  if (std::string why = WhyNotAsNobody(); !why.empty()) return why;
  if (access("/usr/local/bin", F_OK) != 0) return "no /usr/local/bin to mount the programs on";
  return {};
}

// The guide's cron lines run as written, twice in a row: under cron's small environment (with
// the PATH its cron file sets, but for a line that names the programs by their full paths,
// which has cron's own), with nothing but the settings file to name the drive and the
// interpreter, the programs in /usr/local/bin, as the user the line names (nobody here, on
// nobody's MWORK, where the guide's host has bbs). The first run swaps the discs; the second
// changes nothing, ends 1 and says why, in the output or in what logger was given.
TEST(OperatorsGuide, ScheduledSwapFromCronIsRightEveryTimeItRuns) {
  if (std::string why = WhyNoSwap(); !why.empty()) GTEST_SKIP() << why;
  std::string cronFile = GuideFiles()["/etc/cron.d/cdonline"];
  std::smatch path;
  ASSERT_TRUE(std::regex_search(cronFile, path, std::regex("^PATH=.*$", std::regex::multiline)))
      << "the guide's cron file sets no PATH";
  std::vector<std::string> commands = GuideCronCommands();
  ASSERT_EQ(commands.size(), 3u)
      << "the guide has the swap's line, the same by full paths and the same through logger";
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    SwapTree tree;
    std::vector<std::string> asCronRunsIt = {
        "SHELL=/bin/sh", "HOME=/", "LOGNAME=nobody",
        command.starts_with("/") ? "PATH=/usr/bin:/bin" : path.str()};
    bool throughLogger = command.find("| logger") != std::string::npos;
    PlainRun first = tree.Run(asCronRunsIt, {"/bin/sh", "-c", command});
    EXPECT_EQ(first.exitStatus, 0) << first.output << first.errors;
    std::vector<std::uint8_t> swapped = tree.Database();
    EXPECT_EQ(swapped, SwappedTwelveForSeven());
    PlainRun second = tree.Run(asCronRunsIt, {"/bin/sh", "-c", command});
    EXPECT_EQ(second.exitStatus, throughLogger ? 0 : 1) << second.output << second.errors;
    EXPECT_EQ(tree.Database(), swapped) << "the second run changed FAREA.DAT";
    std::string said = throughLogger ? TextOf(ReadBytes(tree.dir / "logged")) : second.errors;
    EXPECT_NE(said.find(kNumberInUse), std::string::npos) << said;
    if (throughLogger) {
      EXPECT_EQ(said.rfind("-t cdonline-swap\n", 0), 0u) << said;
    }
  }
}

// The guide's service, run as systemd runs a oneshot service: its ExecStart commands in turn,
// each while the one before ended 0, as its User, in the environment systemd gives a system
// service, the programs found by name in /usr/local/bin. Started twice in a row, the first
// swaps the discs and the second changes nothing and ends 1, saying why.
TEST(OperatorsGuide, ScheduledSwapFromTheServiceIsRightEveryTimeItRuns) {
  if (std::string why = WhyNoSwap(); !why.empty()) GTEST_SKIP() << why;
  std::istringstream unit(GuideFiles()["/etc/systemd/system/cdonline-swap.service"]);
  std::vector<std::vector<std::string>> commands;
  for (std::string line; std::getline(unit, line);) {
    if (!line.starts_with("ExecStart=")) continue;
    std::istringstream words(line.substr(10));
    commands.emplace_back(std::istream_iterator<std::string>(words),
                          std::istream_iterator<std::string>());
  }
  ASSERT_EQ(commands.size(), 2u) << "the service has cdoffline's and cdonline's commands";
  SwapTree tree;
  auto start = [&tree, &commands] {
    PlainRun last;
    for (const std::vector<std::string>& command : commands) {
      last =
          tree.Run({"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"}, command);
      if (last.exitStatus != 0) break;
    }
    return last;
  };
  PlainRun first = start();
  EXPECT_EQ(first.exitStatus, 0) << first.output << first.errors;
  std::vector<std::uint8_t> swapped = tree.Database();
  EXPECT_EQ(swapped, SwappedTwelveForSeven());
  PlainRun second = start();
  EXPECT_EQ(second.exitStatus, 1) << second.output << second.errors;
  EXPECT_EQ(tree.Database(), swapped) << "the second start changed FAREA.DAT";
  EXPECT_NE(second.errors.find(kNumberInUse), std::string::npos) << second.errors;
}

// The guide's systemd units pass systemd-analyze verify (which needs no running systemd), the
// programs they name found in /usr/local/bin as systemd finds them.
TEST(OperatorsGuide, SystemdUnitsPassVerify) {
  if (access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "no systemd-analyze here";
  if (std::string why = WhyNoSwap(); !why.empty()) GTEST_SKIP() << why;
  SwapTree tree;
  std::vector<std::string> verify = {"/usr/bin/systemd-analyze", "verify"};
  for (const auto& [path, text] : GuideFiles()) {
    if (!path.starts_with("/etc/systemd/system/")) continue;
    std::string file = tree.dir / path.substr(path.rfind('/') + 1);
    WriteBytes(file, {text.begin(), text.end()});
    verify.push_back(file);
  }
  ASSERT_EQ(verify.size(), 4u) << "the guide has a service and a timer";
  PlainRun run =
      RunPlain(WithSettingsIn(tree.dir / "etc", verify, {{tree.dir / "bin", "/usr/local/bin"}}),
               kSystemPath);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
}

// The guide's restore gives FAREA.DAT the backup's bytes and keeps its own mode, though a run
// under umask 077 made the backup 0600; run as written, with its /srv/bbs the test's tree.
TEST(OperatorsGuide, RestoreKeepsTheDatabasesMode) {
  if (std::string why = WhyNoSettingsNamespace(); !why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> restores;
  for (const std::string& line : GuideLines()) {
    if (line.starts_with("    cp ") && line.find("FAREA.006") != std::string::npos) {
      restores.push_back(line.substr(4));
    }
  }
  ASSERT_EQ(restores.size(), 1u) << "the guide has one restore";
  ScratchDir dir;
  std::string bbs = dir / "srv/bbs";
  MakeDirectory(dir / "srv");
  MakeDirectory(bbs);
  WriteDatabase(bbs, DiscsAllOffline());
  ASSERT_EQ(chmod((bbs + "/MWORK/FAREA.DAT").c_str(), 0664), 0);
  PlainRun run = RunPlain({"/bin/sh", "-c", "umask 077 && exec \"$0\" C: 7", CdonlineProgram()},
                          JobEnvironment(bbs));
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  struct stat backup {};
  ASSERT_EQ(stat((bbs + "/MWORK/FAREA.006").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_mode & 07777, 0600u) << "the backup is as narrow as the run's umask";
  MakeDirectory(dir / "etc");
  PlainRun restore = RunPlain(
      WithSettingsIn(dir / "etc",
                     {"PATH=/usr/bin:/bin", "/bin/sh", "-c", "umask 077 && " + restores.front()},
                     {{dir / "srv", "/srv"}}),
      kSystemPath);
  EXPECT_EQ(restore.exitStatus, 0) << restore.output << restore.errors;
  EXPECT_EQ(ReadBytes(bbs + "/MWORK/FAREA.DAT"), DiscsAllOffline());
  struct stat database {};
  ASSERT_EQ(stat((bbs + "/MWORK/FAREA.DAT").c_str(), &database), 0);
  EXPECT_EQ(database.st_mode & 07777, 0664u);
}

}  // namespace
}  // namespace cdonline::testing
