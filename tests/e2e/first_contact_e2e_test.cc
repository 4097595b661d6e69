// What a new user meets first, on the built programs: the help, write errors on standard
// output, a failure explained on standard error, and farea's views of the discs and of what
// the last run changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "platform/files/user_names.h"
#include "tests/e2e/programs.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// Passed as the environment of runs that name no drive letter. FullOutput copies it and adds
// DOS_DRIVE_C, since two of its cases read drive C:.
const std::map<std::string, std::string> kPath = {{"PATH", "/usr/bin:/bin"}};

// Splits at newlines and drops them. A final newline gives no extra entry, but an empty line in
// the middle is kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Because Lines ignores the final newline, "x\ny\n" gives "y". Empty text gives an empty string,
// as back() must not be called on an empty vector.
std::string LastLine(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  return lines.empty() ? std::string() : lines.back();
}

TEST(Help, FitsEightyColumnsInEveryProgram) {
  for (const std::string& program : {CdonlineProgram(), DoscmdProgram(), FareaProgram()}) {
    PlainRun run = RunPlain({program, "--help"}, kPath);
    EXPECT_EQ(run.exitStatus, 0) << program;
    for (const std::string& line : Lines(run.output)) {
      // size() counts bytes, so a character outside ASCII would count for more than one column.
      // The offending line is printed with its program.
      EXPECT_LE(line.size(), 80U) << program << ": " << line;
    }
  }
}

// One run of a program whose standard output cannot be written. FullOutput turns it into a shell
// command and an expected message.
struct FullCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program
  // Used twice: to choose the binary and as the prefix of the expected message, so it has to be
  // spelled as the program names itself on standard error.
  std::string program;                 // "cdonline", "doscmd" or "farea"
};

class FullOutput : public ::testing::TestWithParam<FullCase> {};

// Standard output on /dev/full: a one-line message and exit status 1.
TEST_P(FullOutput, SaysSoAndFails) {
  const FullCase& c = GetParam();
  // A name other than "cdonline" and "doscmd" falls through to farea, so a misspelt name in a case
  // runs farea and fails on the message prefix.
  std::string program = c.program == "cdonline" ? CdonlineProgram()
                        : c.program == "doscmd" ? DoscmdProgram()
                                                : FareaProgram();
  // With sh -c, the argument after the command text becomes $0 and those after it "$@". The case
  // {"C:", "--discs"} thus runs farea C: --discs. The exec replaces the shell, so the exit status
  // and standard error are the program's own, and quoting keeps each argument whole.
  std::string command = "exec \"$0\" \"$@\" > /dev/full";
  std::vector<std::string> arguments = {"/bin/sh", "-c", command, program};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  std::map<std::string, std::string> environment = kPath;
  // The farea cases that print the table and the discs open the database through C:. The help and
  // version cases take no drive.
  environment["DOS_DRIVE_C"] = ExampleDatabase();
  PlainRun run = RunPlain(arguments, environment);
  EXPECT_EQ(run.exitStatus, 1);
  // Compares the whole of standard error, so a second line or a repeated message fails the test
  // too. The words after the last colon are the system's text for ENOSPC, which writes to
  // /dev/full return.
  EXPECT_EQ(run.errors, c.program + ": cannot write standard output: No space left on device\n");
}

// Covers short fixed texts as well as output built from a database, so that a failed write is
// noticed in each of these ways of printing.
INSTANTIATE_TEST_SUITE_P(Programs, FullOutput,
                         ::testing::Values(FullCase{"CdonlineHelp", {"--help"}, "cdonline"},
                                           FullCase{"CdonlineVersion", {"--version"}, "cdonline"},
                                           FullCase{"DoscmdHelp", {"--help"}, "doscmd"},
                                           FullCase{"FareaHelp", {"--help"}, "farea"},
                                           FullCase{"FareaTable", {"C:"}, "farea"},
                                           FullCase{"FareaDiscs", {"C:", "--discs"}, "farea"}),
                         testing::CaseName());

TEST(Doscmd, UsageErrorIsTwo) {
  // The command comes without the /C that the usage line asks for. Status 2 keeps a wrong command
  // line apart from the 1 that FullOutput expects for a failed write.
  PlainRun run = RunPlain({DoscmdProgram(), "copy", "a", "b"}, kPath);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(run.errors.starts_with("Usage: doscmd /C COMMANDTEXT")) << run.errors;
}

// A run whose transcript goes to a full disk still does its job; the loss is reported.
TEST(Cdonline, TranscriptToAFullDiskIsReportedAndTheRunKeepsItsStatus) {
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  // The redirection affects standard output alone, so the message about the loss can still be read
  // from run.errors.
  PlainRun run = RunPlain({"/bin/sh", "-c", "exec \"$0\" C: 7 > /dev/full", CdonlineProgram()},
                          JobEnvironment(dir.path()));
  EXPECT_EQ(run.exitStatus, 0);
  // Searches instead of comparing the whole text, so other lines on standard error do not fail
  // this test.
  EXPECT_NE(run.errors.find("cdonline: cannot write standard output"), std::string::npos)
      << run.errors;
  // Exit status 0 alone would not prove that the work was done. The file must equal, byte for
  // byte, the starting database with disc 7 brought online.
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscSevenOnline(DiscsAllOffline()));
}

// One failing run of cdonline C: 7: how the directory and environment are prepared, then what each
// output stream must say. The fields with defaults come last, so that a case can leave them out.
struct ExplainedCase {
  const char* name;
  std::map<std::string, std::string> environment;  // replaced; "" removes
  bool withWorkDirectory;
  // Has to begin with "Error " and the error number, because the test also reads the expected exit
  // status from this text.
  std::string report;       // the last line of the transcript
  // Written without its newline, which the test adds. It may hold the marks {C} and {U}, replaced
  // before the comparison, for values known only when the test runs.
  std::string explanation;  // the line on standard error
  // Needed where COMSPEC is a bare name, since that is resolved against the working directory.
  bool fromDriveC = false;  // run with drive C:'s directory as the working directory
  // The name of MWORK on disk, where it is not in upper case; faults for cdonline.
  std::string workDirectory = "MWORK";
  // Empty means that the run gets no injected fault. Otherwise the text goes to WithFaults as it
  // stands.
  std::string fault = {};
  // As 0 means "leave the mode alone", a file with no permission bits at all cannot be asked for
  // here.
  mode_t dataFileMode = 0;  // FAREA.DAT's permission bits; 0: as written
};

// The hints name the installed interpreter only where this host has that file.
std::string InstalledInterpreterHint() {
  // The macro is joined to the text before it by the compiler, so it must be a string literal. The
  // result starts with "; " or is empty, so the cases can append it without a condition.
  return FileExists(CDONLINE_DOSCMD_PATH) ? "; the installed interpreter is " CDONLINE_DOSCMD_PATH
                                          : "";
}

// The expected advice also depends on the host: an example with the installed path where that file
// exists, else a description of what to set.
std::string NoComspecAdvice() {
  return FileExists(CDONLINE_DOSCMD_PATH) ? "set it, for example COMSPEC=" CDONLINE_DOSCMD_PATH
                                          : "set it to the path of doscmd, the command interpreter";
}

// Shared by the two cases whose COMSPEC is a bare name. It starts with its own separator, and in
// the expected line it stands before InstalledInterpreterHint().
const std::string kBareNameHint =
    "; COMSPEC names the interpreter by its path: a bare name is taken from the working "
    "directory, not looked up in PATH";

class Explained : public ::testing::TestWithParam<ExplainedCase> {};

// Standard error is a pipe here, not the terminal that shows the screen.
TEST_P(Explained, FailureIsNamedInWordsOnStandardErrorAndTheRestStaysAsItIs) {
  const ExplainedCase& c = GetParam();
  ScratchDir dir;
  // Without this step drive C: is an existing but empty directory, which is what the
  // NoWorkDirectory case needs.
  if (c.withWorkDirectory) {
    MakeDirectory(dir / c.workDirectory);
    WriteBytes(dir / (c.workDirectory + "/FAREA.DAT"), DiscsAllOffline());
    // The mode is changed after the file is written, because an ordinary user could not write the
    // contents into a file that is already 0444.
    if (c.dataFileMode != 0)
      chmod((dir / (c.workDirectory + "/FAREA.DAT")).c_str(), c.dataFileMode);
  }
  // The case's changes are laid over the normal job environment, so {"COMSPEC", ""} takes away a
  // variable that the job would otherwise have, and the other settings stay.
  std::map<std::string, std::string> environment =
      WithChanges(JobEnvironment(dir.path()), c.environment);
  if (!c.fault.empty()) environment = WithFaults(environment, c.fault, "cdonline");
  std::vector<std::string> arguments = {CdonlineProgram(), "C:", "7"};
  if (c.fromDriveC) {
    // Here $0 is cdonline and $1 the scratch directory. The && keeps the program from running in
    // the wrong directory if cd fails. As cd comes first, the program's path must not depend on
    // the working directory.
    arguments = {"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" C: 7", CdonlineProgram(), dir.path()};
  }
  PlainRun run = RunPlain(arguments, environment);
  EXPECT_EQ(LastLine(run.output), c.report);
  // The exit status must equal the error number. substr(6) skips "Error " and stoi stops at the
  // first character that is no digit: "Error 68 at pgm-ctr: 65538" gives 68.
  EXPECT_EQ(run.exitStatus, std::stoi(c.report.substr(6)));
  // {C} in the expected line stands for the directory of drive C:, {U} for the user who runs
  // the test.
  std::string explanation = c.explanation;
  // Replaces one mark a turn until none is left; the NoWorkDirectory line holds four. Each search
  // starts again at the front, so the inserted text must not contain the mark itself, or the loop
  // would not end.
  for (size_t at; (at = explanation.find("{C}")) != std::string::npos;) {
    explanation.replace(at, 3, dir.path());
  }
  for (size_t at; (at = explanation.find("{U}")) != std::string::npos;) {
    // The effective user creates FAREA.DAT in this test and also starts the run, so one name
    // serves for both the owner and the user the run acts as.
    explanation.replace(at, 3, UserName(geteuid()));
  }
  // Standard error must hold this one line and nothing else.
  EXPECT_EQ(run.errors, explanation + "\n");
}

// The error number and the position appear in both expected texts and must be changed together:
// "Error 76 at pgm-ctr: 65538" goes with "error 76 (path not found) at 65538". The three cases
// without a work directory stop at 65538, on opening the database. The others get past that and
// fail at finding or starting the interpreter (10, 11), at reading the backup (12), or at writing
// a record (65546, 65548). The lines about the backup and written records tell the user what state
// the files are in.
INSTANTIATE_TEST_SUITE_P(
    Failures, Explained,
    ::testing::Values(
        ExplainedCase{"UnmappedDrive",
                      {{"DOS_DRIVE_C", ""}},
                      false,
                      "Error 68 at pgm-ctr: 65538",
                      "cdonline: error 68 (invalid drive) at 65538: opening "
                      "C:\\MWORK\\FAREA.DAT; drive C: has no DOS_DRIVE_C variable in the "
                      "environment, and there is no settings file " CDONLINE_SETTINGS_FILE},
        ExplainedCase{
            "NoWorkDirectory",
            {},
            false,
            "Error 76 at pgm-ctr: 65538",
            "cdonline: error 76 (path not found) at 65538: opening C:\\MWORK\\FAREA.DAT "
            "({C}/MWORK/FAREA.DAT); {C}/MWORK: ENOENT, No such file or directory; there is no "
            "directory C:\\MWORK ({C}/MWORK); drive "
            "C: stands for {C} (DOS_DRIVE_C)"},
        ExplainedCase{
            "DriveDirectoryMissing",
            {{"DOS_DRIVE_C", "/nonexistent/bbs"}},
            false,
            "Error 76 at pgm-ctr: 65538",
            "cdonline: error 76 (path not found) at 65538: opening C:\\MWORK\\FAREA.DAT "
            "(/nonexistent/bbs/MWORK/FAREA.DAT); /nonexistent/bbs: ENOENT, No such file or "
            "directory; there is no directory C:\\MWORK "
            "(/nonexistent/bbs/MWORK); drive C: stands for /nonexistent/bbs "
            "(DOS_DRIVE_C)"},
        ExplainedCase{"NoComspec",
                      {{"COMSPEC", ""}},
                      true,
                      "Error 5 at pgm-ctr: 10",
                      "cdonline: error 5 (no COMSPEC) at 10: finding the command "
                      "interpreter: the environment has no COMSPEC; " +
                          NoComspecAdvice()},
        // The interpreter's own path is at fault, not the database's directory.
        ExplainedCase{
            "ComspecInAMissingDirectory",
            {{"COMSPEC", "/nonexistent/doscmd"}},
            true,
            "Error 76 at pgm-ctr: 11",
            "cdonline: error 76 (path not found) at 11: starting the command "
            "interpreter COMSPEC=/nonexistent/doscmd; /nonexistent: ENOENT, No such file or "
            "directory; a directory in that path does "
            "not exist" +
                InstalledInterpreterHint()},
        // A bare name is a file of the working directory: missing there, or a directory.
        ExplainedCase{
            "ComspecIsABareName",
            {{"COMSPEC", "doscmd"}},
            true,
            "Error 53 at pgm-ctr: 11",
            "cdonline: error 53 (file not found) at 11: starting the command "
            "interpreter COMSPEC=doscmd; ./doscmd: ENOENT, No such file or directory; there "
            "is no such file" +
                kBareNameHint + InstalledInterpreterHint(),
            true},
        ExplainedCase{
            "ComspecIsTheBareNameOfADirectory",
            {{"COMSPEC", "MWORK"}},
            true,
            "Error 75 at pgm-ctr: 11",
            "cdonline: error 75 (path/file access error) at 11: starting the command "
            "interpreter COMSPEC=MWORK; ./MWORK: EACCES, Permission denied; it cannot be run: "
            "no execute permission, or a "
            "directory" +
                kBareNameHint + InstalledInterpreterHint(),
            true},
        ExplainedCase{"ComspecOnAnUnmappedDrive",
                      {{"COMSPEC", "D:\\DOSCMD"}},
                      true,
                      "Error 68 at pgm-ctr: 11",
                      "cdonline: error 68 (invalid drive) at 11: starting the command interpreter "
                      "COMSPEC=D:\\DOSCMD; drive D: has no DOS_DRIVE_D variable in the "
                      "environment, and there is no settings file " CDONLINE_SETTINGS_FILE},
        // The host's own words name the file in its case on disk, as the lookup found it.
        ExplainedCase{"DiskFullInACaseMixedWorkDirectory",
                      {},
                      true,
                      "Error 61 at pgm-ctr: 65548",
                      "cdonline: error 61 (disk full) at 65548: writing a record of "
                      "C:\\MWORK\\FAREA.DAT ({C}/MWork/FAREA.DAT); {C}/MWork/FAREA.DAT: ENOSPC, No "
                      "space left on device; the disk is full, a quota is used up, or the file "
                      "would pass the file-size limit (ulimit -f); records written before stay "
                      "written; FAREA.006 was replaced by this run's copy of FAREA.DAT as it was "
                      "before the update",
                      false,
                      "MWork",
                      "pwrite:1:28"},
        ExplainedCase{"ComspecMissingInACaseMixedWorkDirectory",
                      {{"COMSPEC", "C:\\MWORK\\DOSCMD"}},
                      true,
                      "Error 53 at pgm-ctr: 11",
                      "cdonline: error 53 (file not found) at 11: starting the command interpreter "
                      "COMSPEC=C:\\MWORK\\DOSCMD; {C}/MWork/DOSCMD: ENOENT, No such file or "
                      "directory; there is no such file; drive C: stands for {C} (DOS_DRIVE_C)" +
                          InstalledInterpreterHint(),
                      false,
                      "MWork"},
        // After the interpreter: how it ended, and what it wrote last (plain mode's transcript
        // passes through the run).
        ExplainedCase{"InterpreterThatFailsWithoutAWord",
                      {{"COMSPEC", "/bin/false"}},
                      true,
                      "Error 53 at pgm-ctr: 12",
                      "cdonline: error 53 (file not found) at 12: reading the backup "
                      "C:\\MWORK\\FAREA.006 ({C}/MWORK/FAREA.006) after the interpreter ran; "
                      "{C}/MWORK/FAREA.006: ENOENT, No such file or directory; no record was "
                      "changed; the interpreter exited with status 1; it wrote no output"},
        ExplainedCase{"InterpreterThatSucceedsWithoutACopy",
                      {{"COMSPEC", "/bin/echo"}},
                      true,
                      "Error 53 at pgm-ctr: 12",
                      "cdonline: error 53 (file not found) at 12: reading the backup "
                      "C:\\MWORK\\FAREA.006 ({C}/MWORK/FAREA.006) after the interpreter ran; "
                      "{C}/MWORK/FAREA.006: ENOENT, No such file or directory; no record was "
                      "changed; the interpreter exited with status 0; its last line of output was "
                      "\"/C copy C:\\mwork\\farea.dat C:\\mwork\\farea.006\""},
        // Read-only for every run, root's included: the backup is made, then the first write
        // fails.
        ExplainedCase{"ReadOnlyDatabase",
                      {},
                      true,
                      "Error 75 at pgm-ctr: 65546",
                      "cdonline: error 75 (path/file access error) at 65546: writing a record of "
                      "C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT); FAREA.DAT is read-only for "
                      "this run: mode 0444, owner {U}, the run acting as {U}; no record was "
                      "changed; FAREA.006 was replaced by this run's copy of the unchanged "
                      "FAREA.DAT; to let the run write it: chmod u+w {C}/MWORK/FAREA.DAT",
                      false,
                      "MWORK",
                      "",
                      0444}),
    testing::CaseName());

// The run lock takes a descriptor of its own: at the limit of open files that is where the
// run stops, and the line says so. The lowest limit at which FAREA.DAT still opens is found
// by trying, so that the test does not count the descriptors the program uses.
TEST(Explained, TooManyOpenFilesAtTheLockSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  // GTEST_SKIP returns from the test, so in such a build nothing below it runs.
  GTEST_SKIP() << "at the limit of open files the sanitizers' own checks fail first (they "
                  "take a pipe to test memory)";
#endif
  ScratchDir dir;
  WriteDatabase(dir.path(), DiscsAllOffline());
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  // Keeps the run that stopped at the lock. If no limit leads there it stays as constructed, and
  // the ASSERT after the loop fails.
  PlainRun atTheLock;
  // Starts at 4, one more than the three standard streams. Too low a limit stops the run before
  // the lock, so the search goes upwards and ends at the first run with status 67. Going on would
  // matter: with enough descriptors the run would pass the lock and could change the database that
  // is compared at the end.
  for (int limit = 4; limit <= 32 && atTheLock.exitStatus != 67; ++limit) {
    // The limit is set in the shell and inherited across exec, so it binds this one run and not
    // the test process.
    PlainRun run = RunPlain({"/bin/sh", "-c", "ulimit -n \"$1\" && exec \"$0\" C: 7",
                             CdonlineProgram(), std::to_string(limit)},
                            environment);
    // 65551 is the position reported for taking the lock. Runs that stop at another position are
    // dropped.
    if (run.errors.find(" at 65551: ") != std::string::npos) atTheLock = run;
  }
  ASSERT_EQ(atTheLock.exitStatus, 67) << "no limit of open files stopped the run at the lock";
  EXPECT_EQ(LastLine(atTheLock.output), "Error 67 at pgm-ctr: 65551");
  EXPECT_EQ(atTheLock.errors,
            "cdonline: error 67 (too many files) at 65551: taking the run lock on "
            "C:\\MWORK\\FAREA.DAT (" +
                dir.path() + "/MWORK/FAREA.DAT); " + dir.path() +
                "/MWORK/FAREA.DAT: EMFILE, Too many open files; too many files are open: the lock "
                "needs a descriptor of its own, past the limit of this process (ulimit -n) or of "
                "the system\n");
  // All the runs of the loop share this one directory, so this also shows that those with lower
  // limits left the database as it was.
  EXPECT_EQ(ReadBytes(dir / "MWORK/FAREA.DAT"), DiscsAllOffline());
}

TEST(Farea, DiscsAreTheOfflineDiscNumbersOneALine) {
  // The directory is given in place of a drive letter, so the environment needs no DOS_DRIVE_C.
  PlainRun run = RunPlain({FareaProgram(), ExampleDatabase(), "--discs"}, kPath);
  EXPECT_EQ(run.exitStatus, 0);
  // Ascending order, no heading, and each number once, even where several records belong to a
  // disc, as the three of disc 7 do.
  EXPECT_EQ(run.output, "3\n5\n7\n");
}

// After the example run: exactly the three records of disc 7, offline flag and disc number.
TEST(Farea, ChangesAfterARunAreTheRecordsOfTheDisc) {
  ScratchDir dir;
  // Works on a copy, as the run rewrites the database and the example is shared with other tests.
  // The target directory does not exist yet; copy creates it and puts the files in it.
  std::filesystem::copy(ExampleDatabase() + "/MWORK", dir / "MWORK");
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  // Asked before any run has made a backup. Status 2 means that no comparison was possible, as
  // opposed to the 1 expected below when differences are found.
  PlainRun noBackup = RunPlain({FareaProgram(), "C:", "--changes"}, environment);
  EXPECT_EQ(noBackup.exitStatus, 2);
  EXPECT_EQ(noBackup.errors, "farea: C:\\MWORK\\FAREA.006: file not found (error 53); " +
                                 (dir / "MWORK/FAREA.006") +
                                 ": ENOENT, No such file or directory\n");
  // This run creates the FAREA.006 that the comparisons below read, so the test stops here if it
  // fails.
  ASSERT_EQ(RunPlain({CdonlineProgram(), "C:", "7"}, environment, "y").exitStatus, 0);

  PlainRun text = RunPlain({FareaProgram(), "C:", "--changes"}, environment);
  EXPECT_EQ(text.exitStatus, 1) << text.errors;
  // The value on the left of each arrow comes from FAREA.006, the state before the run, and the
  // one on the right from FAREA.DAT.
  EXPECT_EQ(text.output,
            "Record 9: offlineFlag 1 -> 0, offlineCdNumber 7 -> 0\n"
            "Record 10: offlineFlag 1 -> 0, offlineCdNumber 7 -> 0\n"
            "Record 11: offlineFlag 1 -> 0, offlineCdNumber 7 -> 0\n"
            "3 records differ between C:\\MWORK\\FAREA.006 (12 records) and "
            "C:\\MWORK\\FAREA.DAT (12 records).\n");

  PlainRun json = RunPlain({FareaProgram(), "C:", "--changes", "--json"}, environment);
  ASSERT_EQ(json.exitStatus, 1);
  nlohmann::json document = nlohmann::json::parse(json.output);
  EXPECT_EQ(document["differing"], 3);
  // An ASSERT, because the lines below index the array, and operator[] on a non-const JSON array
  // would add null entries for a missing index instead of failing.
  ASSERT_EQ(document["records"].size(), 3U);
  EXPECT_EQ(document["records"][0]["record"], 9);
  // A changed field is an array of the old and the new value, in the same order as in the text
  // view.
  EXPECT_EQ(document["records"][0]["changes"]["offlineCdNumber"], nlohmann::json::array({7, 0}));
}

// A change no field shows, and records that only one file has.
TEST(Farea, ChangesNameOtherBytesAndRecordsOfOneFileOnly) {
  ScratchDir dir;
  std::vector<std::uint8_t> backup = Database({OfflineCdArea(7, "a"), OfflineCdArea(3, "b")});
  std::vector<std::uint8_t> now = backup;
  // Flipping all the bits makes the byte differ whatever it held before. Offsets count from 0 and
  // the printed range includes both ends, so this single byte appears as 4095..4095.
  now[4095] ^= 0xFF;  // in the reserved part of record 1
  std::vector<std::uint8_t> third = Database({LocalArea(0, "c")});
  // Appending the bytes of a one-record database makes it record 3 of the current file, with no
  // counterpart in the backup.
  now.insert(now.end(), third.begin(), third.end());
  WriteDatabase(dir.path(), now);
  WriteBytes(dir / "MWORK/FAREA.006", backup);
  PlainRun run = RunPlain({FareaProgram(), "C:", "--changes"}, JobEnvironment(dir.path()));
  // Record 2 is equal in both files and is not listed. The record found in one file only counts as
  // a difference, which makes the total 2.
  EXPECT_EQ(run.output,
            "Record 1: otherBytes 4095..4095\n"
            "Record 3: only in FAREA.DAT\n"
            "2 records differ between C:\\MWORK\\FAREA.006 (2 records) and "
            "C:\\MWORK\\FAREA.DAT (3 records).\n");
}

// Bytes past the last whole record are compared too, as the check of the backup compares them.
TEST(Farea, ChangesCountAPartialTrailingRecord) {
  // Describes what follows the two whole records in each file, and the line expected for it.
  struct Case {
    const char* name;
    size_t backupTail, databaseTail;  // bytes after the two whole records
    // Chooses the filler of the database's tail. It makes no difference when the backup has no
    // tail, as the lengths differ already.
    bool sameTail;
    std::string line;  // "" when nothing differs
  };
  for (const Case& c :
       {Case{"OnlyTheDatabaseHasATail", 0, 100, true,
             "Record 3: not a whole record: 0 bytes in FAREA.006, 100 in FAREA.DAT\n"},
        Case{"TailsDiffer", 100, 100, false,
             "Record 3: not a whole record: 100 bytes in FAREA.006, 100 in FAREA.DAT\n"},
        Case{"SameTails", 100, 100, true, ""}}) {
    ScratchDir dir;
    std::vector<std::uint8_t> backup = Database({OfflineCdArea(7, "a"), OfflineCdArea(3, "b")});
    std::vector<std::uint8_t> now = backup;
    backup.insert(backup.end(), c.backupTail, 0x41);
    // In TailsDiffer both tails have 100 bytes but hold 0x42 against 0x41, which shows that the
    // contents are compared and not just the lengths.
    now.insert(now.end(), c.databaseTail, c.sameTail ? 0x41 : 0x42);
    WriteDatabase(dir.path(), now);
    WriteBytes(dir / "MWORK/FAREA.006", backup);
    PlainRun run = RunPlain({FareaProgram(), "C:", "--changes"}, JobEnvironment(dir.path()));
    // A differing tail counts as one differing record, yet the totals in brackets stay at 2
    // because they count whole records. The wording changes with the number: "1 record differs",
    // "0 records differ".
    std::string count = c.line.empty() ? "0 records differ" : "1 record differs";
    EXPECT_EQ(run.output, c.line + count +
                              " between C:\\MWORK\\FAREA.006 (2 records) and "
                              "C:\\MWORK\\FAREA.DAT (2 records).\n")
        << c.name;
    // The JSON view must count the tail in the same way as the text view.
    PlainRun json =
        RunPlain({FareaProgram(), "C:", "--changes", "--json"}, JobEnvironment(dir.path()));
    EXPECT_EQ(nlohmann::json::parse(json.output)["differing"], c.line.empty() ? 0 : 1) << c.name;
  }
}

TEST(Farea, JsonGivesAUtf8PathAsItIsAndOtherBytesEscaped) {
  ScratchDir dir;
  // The byte 0xff cannot occur in UTF-8, while JSON text has to be valid UTF-8. The second name
  // therefore cannot be given as it is, unlike the first.
  for (const std::string& name : {std::string("M\u00fcller"), std::string("bad\xff")}) {
    WriteDatabase(dir / name, Database({OfflineCdArea(7, "a")}));
    PlainRun run = RunPlain({FareaProgram(), dir / name, "--json"}, kPath);
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    // The escaped form is a backslash followed by xff, four characters in place of one byte. This
    // is the value after parsing, so the JSON text itself has the backslash doubled.
    std::string shown = name == "bad\xff" ? "bad\\xff" : name;
    // The / binds before the +, so the host directory is joined first and the DOS part is then
    // appended with its backslashes.
    EXPECT_EQ(nlohmann::json::parse(run.output)["path"], dir / shown + "\\MWORK\\FAREA.DAT");
  }
}

}  // namespace
}  // namespace cdonline::testing
