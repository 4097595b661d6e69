// The built farea on the example database and on generated ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/programs.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

using namespace std::string_literals;

// Tests that use this map alone leave DOS_DRIVE_C unset, so they name the database by a host
// directory, or expect to be refused before a drive matters. A test that passes "C:" and wants it
// to be found adds DOS_DRIVE_C to a map of its own.
const std::map<std::string, std::string> kEnvironment = {{"PATH", "/usr/bin:/bin"}};

// Runs farea and checks that the file's bytes and modification time are as before.
PlainRun Farea(const std::string& file, std::vector<std::string> arguments,
               std::map<std::string, std::string> environment = kEnvironment) {
  // `file` is only watched here; the program finds its database from `arguments`. The caller has
  // to make both lead to the same file, or the checks below watch a file that farea never opened.
  // The file may be absent: then the only check is that it is still absent afterwards.
  struct stat before {};
  bool existed = stat(file.c_str(), &before) == 0;
  std::vector<std::uint8_t> bytes = existed ? ReadBytes(file) : std::vector<std::uint8_t>();
  // The program's path goes in front as the first element, so callers list only what follows it on
  // the command line.
  arguments.insert(arguments.begin(), FareaProgram());
  PlainRun run = RunPlain(arguments, environment);
  struct stat after {};
  EXPECT_EQ(stat(file.c_str(), &after) == 0, existed) << "farea created or removed " << file;
  if (existed) {
    // The bytes alone would not show a rewrite with equal content; the modification time, compared
    // down to the nanosecond, does.
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
  return run;
}

std::string ExampleFile() { return ExampleDatabase() + "/MWORK/FAREA.DAT"; }

// The summary follows from the rows: records 4 to 6 make the 3 areas of disc 3, 7 and 8 the 2 of
// disc 5, 9 to 11 the 3 of disc 7. Record 3 is the one row with CD-ROM "yes" and Offline "no", so
// it alone is counted as an online CD-ROM area.
TEST(Farea, ShowsTheExampleDatabase) {
  PlainRun run = Farea(ExampleFile(), {ExampleDatabase()});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output,
            "Record  CD-ROM  Offline   Disc  Flags  Name\n"
            "     1  no      no           0  ---    Uploads awaiting review\n"
            "     2  no      no           0  ---    Sysop utilities\n"
            "     3  yes     no           0  ---    Night Owl 15: archivers\n"
            "     4  yes     yes          3  ---    Simtel 1994: DOS utilities\n"
            "     5  yes     yes          3  ---    Simtel 1994: games\n"
            "     6  yes     yes          3  ---    Simtel 1994: programming\n"
            "     7  yes     yes          5  ---    Hobbes OS/2: applications\n"
            "     8  yes     yes          5  ---    Hobbes OS/2: drivers\n"
            "     9  yes     yes          7  ---    Walnut Creek: graphics\n"
            "    10  yes     yes          7  ---    Walnut Creek: sound and music\n"
            "    11  yes     yes          7  ---    Walnut Creek: fonts\n"
            "    12  no      no           0  ---    Local news letters\n"
            "\n"
            "12 areas shown.\n"
            "Offline discs:\n"
            "  disc 3: 3 areas\n"
            "  disc 5: 2 areas\n"
            "  disc 7: 3 areas\n"
            "Online CD-ROM areas: 1 (record 3)\n");
}

// The rows are those of the disc; the summary still counts the whole database, so the online
// areas that make cdonline ask are never hidden by the filter.
TEST(Farea, DiscOptionKeepsTheRowsOfOneDisc) {
  PlainRun run = Farea(ExampleFile(), {ExampleDatabase(), "--disc", "5"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output,
            "Record  CD-ROM  Offline   Disc  Flags  Name\n"
            "     7  yes     yes          5  ---    Hobbes OS/2: applications\n"
            "     8  yes     yes          5  ---    Hobbes OS/2: drivers\n"
            "\n"
            "2 areas shown (disc 5 only); the lines below are of the whole database (12 "
            "areas).\n"
            "Offline discs:\n"
            "  disc 3: 3 areas\n"
            "  disc 5: 2 areas\n"
            "  disc 7: 3 areas\n"
            "Online CD-ROM areas: 1 (record 3)\n");
}

// An empty table is no failure, but the line on standard error says that no area carries the
// disc, for the table and the JSON alike; a disc that has areas gets no such line.
TEST(Farea, DiscWithNoAreaIsSaidOnStandardErrorAndEndsZero) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--disc", "99"}, {"--disc", "99", "--json"}}) {
    std::vector<std::string> arguments = {ExampleDatabase()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    PlainRun run = Farea(ExampleFile(), arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors,
              "farea: " + ExampleDatabase() + "\\MWORK\\FAREA.DAT: no area carries disc 99\n");
    EXPECT_NE(run.output.find(options.size() == 2 ? "0 areas shown (disc 99 only)"
                                                  : "\"records\": [\n  ]"),
              std::string::npos)
        << run.output;
  }
  EXPECT_EQ(Farea(ExampleFile(), {ExampleDatabase(), "--disc", "5", "--json"}).errors, "");
}

// A record with every field set, unusual bytes included, written byte by byte from the record
// format so that no setter under test builds it.
AreaRecord FullRecord() {
  // The name has two leading blanks, a control byte and a byte above 0x7F, so one record serves
  // both the JSON test and the table test. Both expect the name without its leading blanks.
  AreaRecord record = OfflineCdArea(-2, "  lead\x01 ctrl\x84");
  // Writes the text and a zero byte after it at a fixed offset. There is no bounds check, so a
  // text has to be shorter than its field for the zero to stay inside it.
  auto put = [&record](size_t offset, const std::string& text) {
    std::copy(text.begin(), text.end(), record.begin() + static_cast<ptrdiff_t>(offset));
    record[offset + text.size()] = 0;
  };
  // The fields written here lie 81 bytes apart. Offset 284, text4, is left out on purpose: the
  // JSON test expects it to read as an empty string.
  put(41, "one");              // text1
  put(122, "two \"quoted\"");  // text2
  put(203, "back\\slash");     // text3
  put(365, "\xC9\xCD\xBB");    // text5
  for (size_t entry = 1; entry <= 10; ++entry) {
    // Entry 1 starts at 446 and entry 10 at 446 + 81 * 9 = 1175, so the list ends at 1256, just
    // where the numbers begin.
    put(446 + 81 * (entry - 1), "entry " + std::to_string(entry));  // listText
  }
  // Each number is two bytes, low byte first, in two's complement: 0x00 0x80 is 0x8000, which
  // reads as -32768, and 0xFF 0x7F is 0x7FFF, 32767. They are the two ends of the range, so a
  // reader that took them as unsigned or swapped the bytes would be caught.
  const std::uint8_t numbers[] = {0x00, 0x80,   // value0 -32768
                                  0xFF, 0x7F,   // value1 32767
                                  0x01, 0x00};  // value2 1
  std::copy(std::begin(numbers), std::end(numbers), record.begin() + 1256);
  // OR keeps the bits that are already set in this byte; a plain assignment would clear the CD-ROM
  // and offline flags that the tests expect to be 1.
  record[1262] |= 0x11;  // flag0 and flag4, beside cdRomFlag and offlineFlag
  return record;
}

TEST(Farea, JsonGivesEveryFieldOfEveryRecord) {
  ScratchDir dir;
  // The names on disk are in lower case while the program is expected to report
  // C:\MWORK\FAREA.DAT, so this also covers finding the file whatever the case of its name.
  MakeDirectory(dir / "mwork");
  std::vector<std::uint8_t> bytes = Database({LocalArea(0, "first"), FullRecord()});
  // Ten bytes after two whole records are too few for a third: they have to be reported as
  // partialRecordBytes and in a warning, while the exit status stays 0 and only two records are
  // listed.
  bytes.insert(bytes.end(), 10, 0xEE);
  WriteBytes(dir / "mwork/farea.dat", bytes);
  PlainRun run = Farea(dir / "mwork/farea.dat", {"C:", "--json"},
                       {{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", dir.path()}});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors,
            "farea: warning: C:\\MWORK\\FAREA.DAT: the last 10 bytes are not a whole record\n");
  nlohmann::json document = nlohmann::json::parse(run.output);
  EXPECT_EQ(document["path"], "C:\\MWORK\\FAREA.DAT");
  EXPECT_EQ(document["partialRecordBytes"], 10);
  ASSERT_EQ(document["records"].size(), 2U);
  EXPECT_EQ(document["records"][0]["text0"], "first");
  const nlohmann::json& full = document["records"][1];
  EXPECT_EQ(full["record"], 2);
  // Byte 0x84 is a-umlaut in code page 437, U+00E4, and the control byte comes back as itself once
  // the JSON escape is parsed.
  EXPECT_EQ(full["text0"], "lead\u0001 ctrl\u00e4");
  EXPECT_EQ(full["text1"], "one");
  EXPECT_EQ(full["text2"], "two \"quoted\"");
  EXPECT_EQ(full["text3"], "back\\slash");
  EXPECT_EQ(full["text4"], "");
  // The bytes C9 CD BB are the code page's double-line box characters: upper left corner,
  // horizontal line, upper right corner.
  EXPECT_EQ(full["text5"], "\u2554\u2550\u2557");
  ASSERT_EQ(full["listText"].size(), 10U);
  EXPECT_EQ(full["listText"][0], "entry 1");
  EXPECT_EQ(full["listText"][9], "entry 10");
  EXPECT_EQ(full["value0"], -32768);
  EXPECT_EQ(full["value1"], 32767);
  EXPECT_EQ(full["value2"], 1);
  EXPECT_EQ(full["flag0"], 1);
  EXPECT_EQ(full["cdRomFlag"], 1);
  EXPECT_EQ(full["flag2"], 0);
  EXPECT_EQ(full["offlineFlag"], 1);
  EXPECT_EQ(full["flag4"], 1);
  EXPECT_EQ(full["offlineCdNumber"], -2);
}

// Text fields holding the bytes at the edges of JSON's and code page 437's ranges, as raw
// bytes in a record of blanks: each field's text, and what it reads as in JSON (UTF-8).
struct BoundaryText {
  const char* field;
  size_t offset;
  std::string bytes;
  std::string json;
};

// The s suffix is needed wherever a text holds a NUL: a plain literal would be cut there when it
// becomes a std::string. In "\0x" the escape ends before the x, so the text is two bytes, NUL and
// x.
const BoundaryText kBoundaryTexts[] = {
    {"text0", 0, "\0x"s, "\0x"s},                // a leading NUL stays
    {"text1", 41, "a\x1f", "a\x1f"},             // the last control byte
    {"text2", 122, "a\x7f", "a\u2302"},          // DEL is code page 437's house
    {"text3", 203, "a\x9b", "a\u00a2"},          // a C1 control in Latin-1, a cent here
    {"text4", 284, "\xe0\xff", "\u03b1\u00a0"},  // alpha; the last byte, a no-break space
    {"text5", 365, "\0\x1f\x7f\x9b\xe0\"\\"s, "\0\x1f\u2302\u00a2\u03b1\"\\"s},
};

std::vector<std::uint8_t> BoundaryRecord(bool withTexts) {
  std::vector<std::uint8_t> record(kAreaRecordLength, ' ');
  if (!withTexts) return record;
  for (const BoundaryText& text : kBoundaryTexts) {
    // Only the text's own bytes are laid over the blanks, with no zero after them. The expected
    // values hold no blanks after the text, so the test also relies on the reader dropping the
    // padding.
    std::copy(text.bytes.begin(), text.bytes.end(),
              record.begin() + static_cast<ptrdiff_t>(text.offset));
  }
  return record;
}

// nlohmann::json parses strictly: a raw control byte or a byte that is not UTF-8 in the
// output fails the parse.
TEST(Farea, JsonOfBoundaryBytesParsesToTheirCodePageCharacters) {
  ScratchDir dir;
  WriteDatabase(dir.path(), BoundaryRecord(true));
  // The backup is one record of blanks, so every text field in it reads as "". Each change is
  // therefore the pair of "" and the database's text, and the same expected string checks both the
  // listing and the report of changes.
  WriteBytes(dir / "MWORK/FAREA.006", BoundaryRecord(false));
  std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"},
                                                    {"DOS_DRIVE_C", dir.path()}};
  PlainRun records = Farea(dir / "MWORK/FAREA.DAT", {"C:", "--json"}, environment);
  ASSERT_EQ(records.exitStatus, 0) << records.errors;
  nlohmann::json shown = nlohmann::json::parse(records.output)["records"][0];
  PlainRun changes = Farea(dir / "MWORK/FAREA.DAT", {"C:", "--changes", "--json"}, environment);
  // Status 1 is the success of this run: with --changes it says that the two files differ.
  ASSERT_EQ(changes.exitStatus, 1) << changes.errors;
  nlohmann::json changed = nlohmann::json::parse(changes.output)["records"][0]["changes"];
  for (const BoundaryText& text : kBoundaryTexts) {
    EXPECT_EQ(shown[text.field], text.json) << text.field;
    EXPECT_EQ(changed[text.field], nlohmann::json::array({"", text.json})) << text.field;
  }
}

TEST(Farea, TableMakesControlBytesVisible) {
  ScratchDir dir;
  MakeDirectory(dir / "MWORK");
  WriteBytes(dir / "MWORK/FAREA.DAT", Database({FullRecord()}));
  PlainRun run = Farea(dir / "MWORK/FAREA.DAT", {dir.path()});
  // The Flags column has a place each for flag0, flag2 and flag4: the digit when set, a dash when
  // not, hence "0-4". The control byte is shown as the four characters \x01, and byte 0x84 as the
  // two UTF-8 bytes of a-umlaut.
  EXPECT_NE(run.output.find("     1  yes     yes         -2  0-4    lead\\x01 ctrl\xc3\xa4\n"),
            std::string::npos)
      << run.output;
}

// `text` with each {C} the directory that drive C: stands for.
std::string WithDrive(std::string text, const std::string& driveC) {
  for (size_t at = text.find("{C}"); at != std::string::npos; at = text.find("{C}", at)) {
    text.replace(at, 3, driveC);
  }
  return text;
}

struct FailureCase {
  const char* name;
  const char* layout;  // "none", "mwork" (directory only)
  const char* cause;   // as cdonline words it: the number, and the host's words where it has any
  bool driveMapped = true;  // DOS_DRIVE_C set to the directory
  const char* prefix = "C:";
};

class FareaFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FareaFailure, IsOneLineNamingThePathAndTheCause) {
  ScratchDir dir;
  if (std::string(GetParam().layout) == "mwork") MakeDirectory(dir / "MWORK");
  std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"}};
  if (GetParam().driveMapped) environment["DOS_DRIVE_C"] = dir.path();
  PlainRun run = Farea(dir / "MWORK/FAREA.DAT", {GetParam().prefix}, environment);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, std::string("farea: ") + GetParam().prefix + "\\MWORK\\FAREA.DAT: " +
                            WithDrive(GetParam().cause, dir.path()) + "\n");
  EXPECT_FALSE(FileExists(dir / "MWORK/FAREA.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FareaFailure,
    ::testing::Values(FailureCase{"MissingFile", "mwork",
                                  "file not found (error 53); {C}/MWORK/FAREA.DAT: ENOENT, No "
                                  "such file or directory"},
                      FailureCase{"MissingWorkDirectory", "none",
                                  "path not found (error 76); {C}/MWORK: ENOENT, No such file or "
                                  "directory"},
                      FailureCase{"UnmappedDrive", "mwork",
                                  "invalid drive (error 68); drive C: has no DOS_DRIVE_C variable "
                                  "in the environment, and there is no settings "
                                  "file " CDONLINE_SETTINGS_FILE,
                                  false},
                      // A character DOS never allows in a name: 64, as cdonline ends with.
                      FailureCase{"BadName", "mwork", "bad file name (error 64)", true, "C:\\A?B"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Farea, ReadOnlyFileIsShown) {
  ScratchDir dir;
  MakeDirectory(dir / "MWORK");
  WriteBytes(dir / "MWORK/FAREA.DAT", Database({OfflineCdArea(4, "four")}));
  // With mode 0444 an ordinary user's open for writing is refused, so the listing has to manage
  // with reading alone.
  chmod((dir / "MWORK/FAREA.DAT").c_str(), 0444);
  PlainRun run = Farea(dir / "MWORK/FAREA.DAT", {dir.path()});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("  disc 4: 1 area\n"), std::string::npos);
}

// --changes ends as diff does: 0 when the two files agree, 1 when they differ, 2 when they
// cannot be compared.
struct ChangesStatusCase {
  const char* name;
  const char* backup;   // "same", "changed" (one byte), "short" (one record), "piece" (ends in
                        // 10 bytes, FAREA.DAT in the same 10 and two zero bytes), "missing",
                        // "directory"
  bool database;        // whether FAREA.DAT exists
  const char* options;  // after --changes
  const char* output;   // where standard output goes: "pipe" or a file
  int status;
  std::string errors;
  // When left empty it is found in any output, even an empty one, so such a case checks nothing
  // here.
  std::string shows = "";  // a line of the report
};

class FareaChangesStatus : public ::testing::TestWithParam<ChangesStatusCase> {};

TEST_P(FareaChangesStatus, IsZeroOneOrTwoAsForDiff) {
  const ChangesStatusCase& c = GetParam();
  ScratchDir dir;
  MakeDirectory(dir / "MWORK");
  // Two records of raw bytes: any 4096 bytes are a record.
  std::vector<std::uint8_t> bytes(2 * kAreaRecordLength, 0x20);
  bytes[100] = 0x41;
  std::string backup = c.backup;
  if (backup == "piece")
    bytes.insert(bytes.end(), {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0, 0});
  if (c.database) WriteBytes(dir / "MWORK/FAREA.DAT", bytes);
  if (backup == "changed") bytes[kAreaRecordLength + 3000] ^= 0x01;
  if (backup == "short") bytes.resize(kAreaRecordLength);
  if (backup == "piece") bytes.resize(bytes.size() - 2);
  if (backup != "missing" && backup != "directory") WriteBytes(dir / "MWORK/FAREA.006", bytes);
  if (backup == "directory") MakeDirectory(dir / "MWORK/FAREA.006");
  std::string command = "exec \"$0\" C: --changes " + std::string(c.options);
  if (std::string(c.output) != "pipe") command += " > " + std::string(c.output);
  PlainRun run = RunPlain({"/bin/sh", "-c", command, FareaProgram()},
                          {{"PATH", "/usr/bin:/bin"}, {"DOS_DRIVE_C", dir.path()}});
  EXPECT_EQ(run.exitStatus, c.status) << run.errors;
  EXPECT_EQ(run.errors, WithDrive(c.errors, dir.path()));
  EXPECT_EQ(run.output.empty(), c.status == 2) << run.output;
  EXPECT_NE(run.output.find(c.shows), std::string::npos) << run.output;
}

const std::string kPieceWarnings =
    "farea: warning: C:\\MWORK\\FAREA.006: the last 10 bytes are not a whole record\n"
    "farea: warning: C:\\MWORK\\FAREA.DAT: the last 12 bytes are not a whole record\n";
const std::string kNoBackup =
    "farea: C:\\MWORK\\FAREA.006: file not found (error 53); {C}/MWORK/FAREA.006: ENOENT, No "
    "such file or directory\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FareaChangesStatus,
    ::testing::Values(
        ChangesStatusCase{"Agree", "same", true, "", "pipe", 0, ""},
        ChangesStatusCase{"AgreeAsJson", "same", true, "--json", "pipe", 0, ""},
        ChangesStatusCase{"Differ", "changed", true, "", "pipe", 1, ""},
        ChangesStatusCase{"DifferAsJson", "changed", true, "--json", "pipe", 1, ""},
        ChangesStatusCase{"PieceDiffersInLength", "piece", true, "", "pipe", 1, kPieceWarnings,
                          "Record 3: not a whole record: 10 bytes in FAREA.006, 12 in FAREA.DAT\n"},
        ChangesStatusCase{"RecordOnlyInDatabaseAsJson", "short", true, "--json", "pipe", 1, "",
                          "{\"record\": 2, \"onlyIn\": \"FAREA.DAT\"}"},
        ChangesStatusCase{"NoBackup", "missing", true, "", "pipe", 2, kNoBackup},
        ChangesStatusCase{"NoBackupAsJson", "missing", true, "--json", "pipe", 2, kNoBackup},
        ChangesStatusCase{"BackupIsADirectory", "directory", true, "", "pipe", 2,
                          "farea: C:\\MWORK\\FAREA.006: path/file access error (error 75)\n"},
        ChangesStatusCase{"NoDatabase", "same", false, "", "pipe", 2,
                          "farea: C:\\MWORK\\FAREA.DAT: file not found (error 53); "
                          "{C}/MWORK/FAREA.DAT: ENOENT, No such file or directory\n"},
        ChangesStatusCase{"ReportNotWritten", "changed", true, "", "/dev/full", 2,
                          "farea: cannot write standard output: No space left on device\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Farea, WrongCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                    {"C:", "--disc"},
                                                    {"C:", "--disc", "x"},
                                                    {"C:", "--bogus"},
                                                    {"C:", "--changes", "--disc", "3"},
                                                    {"C:", "--changes", "--discs"}}) {
    std::vector<std::string> argv = {FareaProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // C: is not mapped in this environment, which would be an error of its own. The usage text,
    // not just the status 2 that --changes also gives for files it cannot compare, shows that the
    // command line was refused first.
    PlainRun run = RunPlain(argv, kEnvironment);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("Usage: farea"), std::string::npos);
  }
}

}  // namespace
}  // namespace cdonline::testing
