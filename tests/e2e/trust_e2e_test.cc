// Trust in the field, tried on the built programs: a run by root on a directory of another user
// or one that others can write, links in MWORK, a file swapped during the run, a backup that is
// the database itself, the backup's mode, signals the caller ignored, a directory that cannot
// be listed, no /proc, and what the failure line shows. Each case ends with the database (and
// any file a link points at) exactly as the case expects.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// Holds what one case works on: the directory that serves as drive C:, a second directory outside
// it, and the parts of the command to run. The test body makes one, `prepare` changes it, then the
// run, the comparison and `check` read it, so it has to live until `check` returns. `dir` stands
// ahead of `environment` because members are initialized in declaration order and the initializer
// of `environment` calls dir.path().
struct Tree {
  ~Tree() {
    // A destructor's body runs before the members are destroyed, so both scratch directories still
    // exist while these steps run. The steps run in the order they were pushed, the oldest first;
    // a case that stacked one mount on another would need the reverse.
    for (const auto& step : undo) step();
  }
  std::string Work() const { return dir / "MWORK"; }
  std::string DataFile() const { return Work() + "/FAREA.DAT"; }
  std::string BackupFile() const { return Work() + "/FAREA.006"; }

  ScratchDir dir;
  ScratchDir elsewhere;  // root's own, outside the drive
  // The first argument of the run unless `arguments` is filled. Cases also set it to a host path,
  // such as "." or a directory below `dir`.
  std::string prefix = "C:";
  std::map<std::string, std::string> environment = JobEnvironment(dir.path());
  std::vector<std::string> wrapper;  // a command line put in front of cdonline's
  // True sends the whole command through AsNobody. Cases that choose setpriv's options themselves
  // leave it false and put setpriv into `wrapper`, since the change of user then happens there.
  bool asNobody = false;
  std::vector<std::function<void()>> undo;  // done before the directories go (an unmount)
  std::string program = CdonlineProgram();  // or a copy, or another of the programs
  // Empty means unset, so a case cannot use it to ask for a run without arguments.
  std::vector<std::string> arguments = {};  // in place of the prefix and the disc number
};

// kReplaced: another file has taken FAREA.DAT's name, and the case's check looks at both.
enum class Data { kUpdated, kUnchanged, kReplaced };

// One row of the table below. The rows use designated initializers, which C++ accepts only in
// declaration order, so the place of a new field here decides where a row may name it. Fields a
// row leaves out keep these defaults, which describe a run that exits with 0 and leaves the
// database as it was.
struct TrustCase {
  const char* name;
  // Lays out the tree past FAREA.DAT (DiscsAllOffline); a text names why the case cannot be
  // tried here.
  std::function<std::string(Tree&)> prepare;
  int exitStatus = 0;
  std::string report = {};  // the transcript's last line, or "" for a run that ends normally
  Data data = Data::kUnchanged;
  std::string errorsHold = {};   // a piece of standard error
  std::string outputHolds = {};  // a piece of standard output
  // All of standard error where given: {dir}, {elsewhere} and {nobody} stand for the scratch
  // directories and for the user nobody as the line names users.
  std::string errorLine = {};
  bool transcript = true;  // false: nothing may be written to standard output
  // Further checks of the files after the run.
  std::function<void(const Tree&)> check = [](const Tree&) {};
};

// Gives 0, root's number, where the system has no user nobody. A chown to the result would then
// hand the file to root, so cases either skip without that user, through WhyNotAsNobody or a
// getpwnam of their own, or test for 0 first.
uid_t NobodyId() {
  passwd* nobody = getpwnam("nobody");
  return nobody == nullptr ? 0 : nobody->pw_uid;
}

std::string Expanded(std::string text, const Tree& tree) {
  // Handles one placeholder at a time over the whole text. Only the first pair spells out its
  // type: the loop deduces the list's element type from it, and the bare braces after it are
  // converted to that type.
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"{dir}", tree.dir.path()},
        {"{elsewhere}", tree.elsewhere.path()},
        {"{nobody}", "nobody (uid " + std::to_string(NobodyId()) + ")"}}) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), value);
      // Steps over the text just put in, so a value that held its own placeholder could not keep
      // the loop going. With {dir} standing for "/tmp/x", "{dir}/MWORK" has a match at 0, its 5
      // characters become 6, and the search goes on at 6, before "/MWORK".
      at += value.size();
    }
  }
  return text;
}

// Carries no state of its own; what a case needs lives in the Tree of the test body, so cases
// share no files.
class Trust : public ::testing::TestWithParam<TrustCase> {};

// Takes a case through its steps: a fresh database, `prepare`, the command built from the tree,
// one run, then the comparisons. These are EXPECTs, so a wrong exit status does not hide what
// happened to the files, and `check` still runs last.
TEST_P(Trust, RunDoesOnlyWhatTheCaseAllows) {
  const TrustCase& c = GetParam();
  Tree tree;
  std::vector<std::uint8_t> before = DiscsAllOffline();
  // The database is in place before `prepare`, which can therefore chmod, move, link or replace
  // it. `before` keeps the bytes for the comparison after the run.
  WriteDatabase(tree.dir.path(), before);
  // `prepare` often changes the tree first and returns its reason last, so a skipped case may have
  // done part of its work. Leaving through GTEST_SKIP destroys the tree, which runs the undo steps
  // and removes the directories.
  std::string impossible = c.prepare(tree);
  if (!impossible.empty()) GTEST_SKIP() << impossible;
  // The command is the wrapper, the program and its arguments, in that order, so a wrapper has to
  // end by executing what follows it. With the wrapper "/usr/bin/setpriv --groups 0 --" the run is
  // "/usr/bin/setpriv --groups 0 -- <cdonline> C: 7".
  std::vector<std::string> arguments = tree.wrapper;
  arguments.push_back(tree.program);
  // Disc 7 is tied to the comparison below, where an updated database has to equal
  // DiscSevenOnline(before).
  if (tree.arguments.empty()) tree.arguments = {tree.prefix, "7"};
  arguments.insert(arguments.end(), tree.arguments.begin(), tree.arguments.end());
  // For nobody's run the environment goes to AsNobody, and RunPlain itself is given an empty one.
  PlainRun run = tree.asNobody ? RunPlain(AsNobody(arguments, tree.environment), {})
                               : RunPlain(arguments, tree.environment);
  EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output << run.errors;
  if (!c.report.empty()) {
    // The newline on both sides makes the report a whole line and the last one: "Error 75 at
    // pgm-ctr: 15" does not match a line that goes on with more digits, nor one with text ahead of
    // it.
    EXPECT_TRUE(run.output.ends_with("\n" + c.report + "\n")) << run.output;
  }
  // A case that leaves the piece unset passes here, as a search for an empty piece succeeds at
  // position 0. The same holds for the output below.
  EXPECT_NE(run.errors.find(c.errorsHold), std::string::npos) << run.errors;
  EXPECT_NE(run.output.find(c.outputHolds), std::string::npos) << run.output;
  if (!c.errorLine.empty()) {
    // An exact comparison, so a second line on standard error, such as a warning from a wrapper,
    // fails the case too.
    EXPECT_EQ(run.errors, Expanded(c.errorLine, tree));
  }
  if (!c.transcript) {
    EXPECT_EQ(run.output, "") << "the screen was drawn";
  }
  // Checked for every case, though only the bidirectional case puts this character into a path. In
  // UTF-8 it is the bytes e2 80 ae, which that case expects to see written out as \xe2\x80\xae.
  EXPECT_EQ(run.errors.find("\u202E"), std::string::npos) << "shown as it is: " << run.errors;
  // Reads through links, so where FAREA.DAT is a link the target's bytes are compared. Cases that
  // point DOS_DRIVE_C or the prefix at another directory leave this file out of the run; it stays
  // unchanged here, and their own `check` reads the database that was really used.
  if (c.data != Data::kReplaced && FileExists(tree.DataFile())) {
    EXPECT_EQ(ReadBytes(tree.DataFile()),
              c.data == Data::kUpdated ? DiscSevenOnline(before) : before);
  }
  c.check(tree);
}

// ---- fixtures ----

std::string NeedsRoot() { return IsRoot() ? "" : "only root's runs are checked and changed"; }

// An exFAT volume mounted through FUSE (exfat-fuse) as `elsewhere`/mnt, which keeps no modes: every
// directory there shows 0777. Empty, or why it cannot be made here.
std::string MountExfat(Tree& tree) {
  // The reasons are returned, not reported as failures, because a machine without these tools can
  // still run the other cases.
  if (!IsRoot()) return "loop mounts need root";
  // The tools get this PATH and nothing else of the test's environment, so settings of the
  // developer's shell do not reach them.
  std::map<std::string, std::string> tools = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
  std::string image = tree.elsewhere / "image";
  std::string mountPoint = tree.elsewhere / "mnt";
  MakeDirectory(mountPoint);
  // The order matters: the image needs its size before mkfs can format it, and a file system
  // before it can be mounted. The mount comes last, so the early returns for a missing or failing
  // tool leave nothing mounted and need no undo step.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"/usr/bin/truncate", "-s", "64M", image},
        {"/usr/sbin/mkfs.exfat", image},
        {"/bin/mount", "-t", "exfat-fuse", "-o", "loop", image, mountPoint}}) {
    if (!FileExists(command[0])) return command[0] + " is not installed";
    PlainRun run = RunPlain(command, tools);
    if (run.exitStatus != 0) return command[0] + " failed: " + run.errors;
  }
  // Registered only once the mount is there. The path is captured by value because the local is
  // gone by the time the destructor of Tree runs the step.
  tree.undo.push_back([mountPoint] {
    // A plain unmount fails while something still uses the volume. MNT_DETACH then takes it out of
    // the directory tree at once and lets the kernel finish later, so the removal of the scratch
    // directory does not walk into a mounted volume.
    if (umount2(mountPoint.c_str(), 0) != 0) umount2(mountPoint.c_str(), MNT_DETACH);
  });
  return {};
}

// A FAT volume served by fusefat with umask=0 as `elsewhere`/mnt: its modes, every one 0777,
// come from that option. Empty, or why it cannot be made here.
std::string MountFusefat(Tree& tree) {
  if (!IsRoot()) return "a FUSE mount for root's run needs root";
  // Checked ahead of the tools, so that the skip names the missing device and not a failure of
  // fusefat that follows from it.
  if (!FileExists("/dev/fuse")) return "no /dev/fuse here";
  std::map<std::string, std::string> tools = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
  std::string image = tree.elsewhere / "image";
  std::string mountPoint = tree.elsewhere / "mnt";
  MakeDirectory(mountPoint);
  // Unlike the exFAT helper this needs no loop device: fusefat opens the image itself. The mounts
  // also differ in the type the refusal names, "fuse.fusefat" here and "fuseblk" there, which is
  // why both have a case.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"/usr/bin/truncate", "-s", "16M", image},
        {"/usr/sbin/mkfs.vfat", image},
        {"/usr/bin/fusefat", "-o", "rw+,umask=0", image, mountPoint}}) {
    if (!FileExists(command[0])) return command[0] + " is not installed";
    PlainRun run = RunPlain(command, tools);
    if (run.exitStatus != 0) return command[0] + " failed: " + run.errors;
  }
  // Pushed after the last command has succeeded, as for exFAT, with the same fallback to a lazy
  // unmount when the volume is busy.
  tree.undo.push_back([mountPoint] {
    if (umount2(mountPoint.c_str(), 0) != 0) umount2(mountPoint.c_str(), MNT_DETACH);
  });
  return {};
}

// Standard error of a refusal names the directory and the fix.
std::string RefusalFor(const std::string& who) { return "can be written by " + who; }

// An interpreter that does `body` instead of doscmd.
void UseInterpreter(Tree& tree, const std::string& body) {
  // The script lies in the root of the drive, so COMSPEC can name it as a DOS path and the run has
  // to resolve it through drive C:. Cases that give the tree to nobody call this first, so that
  // the script is there when the hand-over is made.
  WriteScript(tree.dir / "interpreter", body);
  tree.environment["COMSPEC"] = "C:\\interpreter";
}

const char* kCopy = "cp \"$DOS_DRIVE_C/MWORK/FAREA.DAT\" \"$DOS_DRIVE_C/MWORK/FAREA.006\"";

// Compares with the database as the test first wrote it, not with FAREA.DAT as it is now. It
// therefore holds both after an update and after a run that failed once the copy was made.
void ExpectTheBackupIsTheOldDatabase(const Tree& tree) {
  EXPECT_EQ(ReadBytes(tree.BackupFile()), DiscsAllOffline());
}

// Keeps the set-id and sticky bits besides the permissions. A missing file gives 0, which no
// expected mode here equals, so absence shows up as a mismatch.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A missing file gives the largest uid_t, which chown reserves for "leave unchanged", so it cannot
// be mistaken for a real owner such as root's 0.
uid_t OwnerOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// A root-owned file outside the drive that FAREA.DAT is made a link to.
std::string LinkToRootsFile(Tree& tree, mode_t mode) {
  // Others may pass through the directory, so the mode of the target alone decides what nobody can
  // do with it. Without this a case meant to test a file that can be read but not written could
  // stop at the directory.
  chmod(tree.elsewhere.path().c_str(), 0755);
  std::string target = tree.elsewhere / "root-owned";
  WriteBytes(target, DiscsAllOffline());
  chmod(target.c_str(), mode);
  // The name has to be free first, as create_symlink does not replace a file. Cases that use
  // GiveToNobody call it before this function, so the link is made by the test's own user
  // afterwards.
  std::filesystem::remove(tree.DataFile());
  std::filesystem::create_symlink(target, tree.DataFile());
  return target;
}

// MWORK moved into `elsewhere`, which becomes sticky and writable by every user as /tmp is, and
// reached from its old place through a link there owned by `linkOwner`.
void WorkThroughAStickyDirectory(Tree& tree, uid_t linkOwner) {
  // The chain becomes dir/MWORK, then elsewhere/link, then elsewhere/MWORK. rename cannot cross
  // file systems, so both scratch directories have to be on the same one; otherwise it throws and
  // the case fails.
  std::string moved = tree.elsewhere / "MWORK";
  std::filesystem::rename(tree.Work(), moved);
  // In a sticky directory only the owner of an entry, the owner of the directory or root may
  // rename or remove that entry. Who owns the middle link thus decides whether somebody else can
  // redirect the path, and the two cases that call this differ in nothing but that owner.
  chmod(tree.elsewhere.path().c_str(), 01777);
  std::string link = tree.elsewhere / "link";
  std::filesystem::create_symlink(moved, link);
  // lchown changes the link itself; chown would follow it and change the owner of MWORK.
  lchown(link.c_str(), linkOwner, 0);
  std::filesystem::create_symlink(link, tree.Work());
}

// The database under `elsewhere`/up/down, up belonging to nobody, for a run from down.
std::string BelowANobodysDirectory(const Tree& tree) { return tree.elsewhere / "up/down"; }

// Reads the target directly and not through FAREA.DAT, so a write that went through the link shows
// even if the link was replaced afterwards.
void ExpectRootsFileUnchanged(const Tree& tree) {
  EXPECT_EQ(ReadBytes(tree.elsewhere / "root-owned"), DiscsAllOffline());
}

// The same, and no backup made of it: the run stopped before the interpreter.
void ExpectRootsFileUnchangedAndNotCopied(const Tree& tree) {
  ExpectRootsFileUnchanged(tree);
  EXPECT_FALSE(FileExists(tree.BackupFile())) << "no copy of root's file";
}

// `program` copied into root's own directory with `mode` (a set-id bit) and given to nobody
// (a set-user-ID copy) or to nobody's group (set-group-ID): root, starting it, has real and
// effective ids that differ.
std::string SetIdCopyOf(Tree& tree, const std::string& program, mode_t mode) {
  // Looked up before the test for root, but both are needed: only root can give the copy to
  // another user, and a copy owned by the caller would leave real and effective ids the same.
  passwd* nobody = getpwnam("nobody");
  if (!IsRoot() || nobody == nullptr) return "a set-id program of another user needs root";
  chmod(tree.elsewhere.path().c_str(), 0755);
  tree.program = tree.elsewhere / std::filesystem::path(program).filename().string();
  std::filesystem::copy_file(program, tree.program);
  // Only the id that the set-id bit acts on becomes nobody's. With 04755 the file is owned by
  // nobody with group 0; with 02755 it is owned by root with nobody's group, so each case tests
  // one kind of id by itself.
  chown(tree.program.c_str(), (mode & S_ISUID) != 0 ? nobody->pw_uid : 0,
        (mode & S_ISGID) != 0 ? nobody->pw_gid : 0);
  // The mode comes after the owner because Linux clears set-user-ID and set-group-ID bits of an
  // executable when chown changes it. In the other order the program would start as an ordinary
  // one and the refusal would not be tested.
  chmod(tree.program.c_str(), mode);
  return {};
}

// Its copy of doscmd is asked to make the backup, so any file it made would show.
void CopyTheDatabase(Tree& tree) {
  // Replaces the default prefix and disc number, which mean nothing to doscmd.
  tree.arguments = {"/C", "copy", "C:\\MWORK\\FAREA.DAT", "C:\\MWORK\\FAREA.006"};
}

// Follows the program's name in the expected text. The cases wrap that name in std::string because
// two C strings cannot be joined with +.
const char* kRefusedSetId = ": started set-user-ID or set-group-ID";

// nobody's run on nobody's MWORK, started by setpriv with the capability `sets` as given; the
// interpreter writes its capability sets to MWORK/capabilities and makes the copy.
std::function<std::string(Tree&)> WithCapabilities(std::vector<std::string> sets) {
  // The returned function runs long after WithCapabilities has returned, when the test body calls
  // `prepare`, so `sets` is captured by copy.
  return [sets](Tree& tree) {
    passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return std::string("no user nobody here");
    // grep reads its own entry under /proc/self, so the file shows what a program started by the
    // interpreter holds, after one more exec. The script is written before the tree goes to
    // nobody, who then has to be able to create the file in MWORK.
    UseInterpreter(tree, "grep '^Cap' /proc/self/status > \"$DOS_DRIVE_C/MWORK/capabilities\"\n" +
                             std::string(kCopy));
    GiveToNobody(tree.dir.path());
    // The capability options and the change of user go to a single setpriv call, and cdonline
    // follows as its command. Through AsNobody the sets could not be chosen, so asNobody stays
    // false.
    tree.wrapper = {"/usr/bin/setpriv"};
    tree.wrapper.insert(tree.wrapper.end(), sets.begin(), sets.end());
    tree.wrapper.insert(tree.wrapper.end(),
                        {"--reuid=" + std::to_string(nobody->pw_uid),
                         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    return WhyNotAsNobody();
  };
}

// Its inheritable, permitted, effective and ambient sets were empty; the bounding set is not
// a set of rights held.
void ExpectTheInterpreterHeldNoCapability(const Tree& tree) {
  ExpectTheBackupIsTheOldDatabase(tree);
  std::vector<std::uint8_t> text = ReadBytes(tree.Work() + "/capabilities");
  std::istringstream lines(std::string(text.begin(), text.end()));
  int seen = 0;
  // A line such as "CapInh:" with its value splits at the white space into a name, colon included,
  // and 16 hexadecimal digits. Zero in all of them means no capability bit is set.
  for (std::string name, value; lines >> name >> value;) {
    if (name == "CapBnd:") continue;
    ++seen;
    EXPECT_EQ(value, "0000000000000000") << name;
  }
  // Guards against a check that passes on nothing: an empty file would leave the loop without a
  // single comparison and `seen` at 0. The kernel lists five sets, and without the bounding set
  // four remain.
  EXPECT_EQ(seen, 4) << "CapInh, CapPrm, CapEff and CapAmb";
}

// Where a row has a report, its error number is also the exit status, and both have to be changed
// together. The position after "pgm-ctr:" tells which step failed, so two rows with the same error
// but different positions stop at different points of the run.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trust,
    ::testing::Values(
        // ---- root on another user's directory ----
        TrustCase{.name = "RootWorksAsTheOwnerOfWork",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check =
                      [](const Tree& tree) {
                        ExpectTheBackupIsTheOldDatabase(tree);
                        // A file that root creates belongs to uid 0, so nobody as the owner shows
                        // that the copy was made under the owner's ids and not under root's.
                        EXPECT_EQ(OwnerOf(tree.BackupFile()), NobodyId()) << "made as the owner";
                      }},
        // Its input is /dev/null, its output and errors a pipe of cdonline's, shown through
        // the console's transcript (the escape sequence dropped), none of it root's.
        TrustCase{.name = "OwnersInterpreterGetsNoneOfRootsDescriptorsInPlainMode",
                  .prepare =
                      [](Tree& tree) {
                        // The script records where its standard input leads, writes "marker" and a
                        // colour sequence to standard output, then "red" and a newline to standard
                        // error, and becomes doscmd for the real copy. The expected text
                        // "markerred" shows two things: both streams arrive in the order they were
                        // written, and the sequence between the words is gone.
                        UseInterpreter(tree,
                                       "readlink /proc/$$/fd/0 > \"$DOS_DRIVE_C/MWORK/input\"\n"
                                       "printf 'marker\\033[31m'\nprintf 'red\\n' >&2\nexec " +
                                           DoscmdProgram() + " \"$@\"");
                        GiveToNobody(tree.dir.path());
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .outputHolds = "\nmarkerred\n        1 file(s) copied.\n",
                  .check =
                      [](const Tree& tree) {
                        ExpectTheBackupIsTheOldDatabase(tree);
                        std::vector<std::uint8_t> input = ReadBytes(tree.Work() + "/input");
                        // readlink ends its line with a newline, which is part of the expected
                        // text.
                        EXPECT_EQ(std::string(input.begin(), input.end()), "/dev/null\n");
                      }},
        TrustCase{.name = "RootWorksAsTheOwnerOfAWorkDirectoryItsGroupCanWrite",
                  .prepare =
                      [](Tree& tree) {
                        // nobody's own primary group, given with GiveToNobody.
                        GiveToNobody(tree.dir.path());
                        // The group may write here, yet the run goes on, because it is the primary
                        // group of the owner the run acts as. The next case changes nothing but
                        // the group and is refused.
                        chmod(tree.Work().c_str(), 0775);
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check =
                      [](const Tree& tree) {
                        ExpectTheBackupIsTheOldDatabase(tree);
                        EXPECT_EQ(OwnerOf(tree.BackupFile()), NobodyId()) << "made as the owner";
                      }},
        // Only the owner's primary group: MWORK that another group can write is refused.
        TrustCase{.name = "RootRefusesAWorkDirectoryAGroupNotTheOwnersCanWrite",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        group* other = getgrnam("daemon");
                        if (other == nullptr) return std::string("no group daemon here");
                        // The owner stays nobody and only the group differs. The expected text
                        // names daemon with gid 1, the number common Linux distributions give it.
                        chown(tree.Work().c_str(), NobodyId(), other->gr_gid);
                        chmod(tree.Work().c_str(), 0775);
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = "/MWORK can be written by group daemon (gid 1), who could point a "
                                "run by root at any file; chmod g-w ",
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "OwnersLinkToAFileOnlyRootMayReadIsNeverOpened",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        // With 0600 nobody cannot even read the target, so the run stops before
                        // the interpreter and there must be no backup. The next case uses 0644 and
                        // gets further: reading succeeds, a backup may exist, and it stops at a
                        // later position, where writing is needed.
                        LinkToRootsFile(tree, 0600);
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65538",
                  .data = Data::kUnchanged,
                  .check = ExpectRootsFileUnchangedAndNotCopied},
        TrustCase{.name = "OwnersLinkToAReadableRootFileIsNeverWritten",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        LinkToRootsFile(tree, 0644);
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65546",
                  .data = Data::kUnchanged,
                  .check = ExpectRootsFileUnchanged},
        // Root as a login or sudo gives it, in group 0: the run as the owner keeps none of
        // root's groups, which could write root's file.
        TrustCase{.name = "OwnersLinkToARootGroupWritableFileIsNeverOpenedByRootInGroupZero",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        LinkToRootsFile(tree, 0660);
                        // Root's run starts with group 0 as a supplementary group, and the
                        // target's mode 0660 lets its group read and write. If that group were
                        // still held after the change to nobody, the file would open and the case
                        // would fail.
                        tree.wrapper = {"/usr/bin/setpriv", "--groups", "0", "--"};
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65538",
                  .data = Data::kUnchanged,
                  .check = ExpectRootsFileUnchangedAndNotCopied},
        TrustCase{.name = "RootsOwnLinkKeepsWorking",
                  .prepare =
                      [](Tree& tree) {
                        // MWORK and the link belong to root here, so nobody else could have
                        // pointed it anywhere. This is the counterpart of the cases above: a link
                        // by itself is no reason to refuse.
                        LinkToRootsFile(tree, 0644);
                        return NeedsRoot();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check =
                      [](const Tree& tree) {
                        // The update has to arrive in the target. Reading FAREA.DAT alone would
                        // not tell a write through the link from a new file put in the link's
                        // place.
                        EXPECT_EQ(ReadBytes(tree.elsewhere / "root-owned"),
                                  DiscSevenOnline(DiscsAllOffline()));
                      }},
        // ---- root refuses what others can change ----
        TrustCase{.name = "RootRefusesAWorkDirectoryEveryoneCanWrite",
                  .prepare =
                      [](Tree& tree) {
                        chmod(tree.Work().c_str(), 0777);
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = RefusalFor("every user") + ", who could point a run by root",
                  .errorLine = "cdonline: error 75 (path/file access error) at 65554: checking "
                               "who can change C:\\MWORK ({dir}/MWORK); {dir}/MWORK can be "
                               "written by every user, who could point a run by root at any "
                               "file; chmod o-w {dir}/MWORK\n",
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        // The kernel's FAT and exFAT keep their modes in the mount's options too (this kernel
        // has neither: the volume is shown as one through the fault library).
        TrustCase{.name = "RootRefusedOnAVfatVolumeIsToldTheMountOption",
                  .prepare =
                      [](Tree& tree) {
                        chmod(tree.Work().c_str(), 0777);
                        // No fault is asked for; the library is loaded only so that the variable
                        // below can change the file system type the run sees. The directory itself
                        // is an ordinary one with mode 0777, so the refusal is real and only the
                        // advice changes, from chmod to a mount option.
                        tree.environment = WithFaults(tree.environment, "", "cdonline");
                        tree.environment["CDONLINE_FILE_SYSTEM_TYPE"] = "4d44";
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = " file system is mounted with, and chmod changes nothing there: "
                                "mount it with umask=022\n"},
        TrustCase{.name = "RootRefusedOnAnExfatVolumeIsToldTheMountOption",
                  .prepare =
                      [](Tree& tree) {
                        chmod(tree.Work().c_str(), 0777);
                        tree.environment = WithFaults(tree.environment, "", "cdonline");
                        tree.environment["CDONLINE_FILE_SYSTEM_TYPE"] = "2011bab0";
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = " file system is mounted with, and chmod changes nothing there: "
                                "mount it with umask=022\n"},
        TrustCase{.name = "RootRefusedOnAnOwnersWorkIsToldToRunAsTheOwner",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        // The directory above MWORK is what everyone can write, so the line blames
                        // {dir} although the check is about MWORK. As MWORK belongs to nobody, the
                        // advice also offers to run the job as that user, with the arguments of
                        // this very run.
                        chmod(tree.dir.path().c_str(), 0777);
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorLine = "cdonline: error 75 (path/file access error) at 65554: checking "
                               "who can change C:\\MWORK ({dir}/MWORK); {dir} can be written by "
                               "every user, who could point a run by root at any file; chmod "
                               "o-w {dir}; or run the job as its owner, with the environment "
                               "kept: runuser -u nobody -- cdonline C: 7\n"},
        // cdoffline shares the check, and its hint names cdoffline.
        TrustCase{.name = "CdofflineRefusedOnAnOwnersWorkIsToldToRunItAsTheOwner",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        chmod(tree.dir.path().c_str(), 0777);
                        tree.program = CdofflineProgram();
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorLine = "cdoffline: error 75 (path/file access error) at 65554: checking "
                               "who can change C:\\MWORK ({dir}/MWORK); {dir} can be written by "
                               "every user, who could point a run by root at any file; chmod "
                               "o-w {dir}; or run the job as its owner, with the environment "
                               "kept: runuser -u nobody -- cdoffline C: 7\n"},
        // A path with a control byte and a byte that is not UTF-8, which the line shows as
        // \xNN: the fix quotes it as bash reads the same path back, and says it is for bash.
        TrustCase{.name = "RootRefusalQuotesControlBytesForBash",
                  .prepare =
                      [](Tree& tree) {
                        // A hexadecimal escape in C++ takes as many hex digits as follow it.
                        // "\x1b" ends at "[" and "\xe9" at the end of the string or, in the check
                        // below, at "/"; a letter from a to f put there would change the byte.
                        std::string drive = tree.dir / "bbs\x1b[2J\xe9";
                        WriteDatabase(drive, DiscsAllOffline());
                        chmod(drive.c_str(), 0777);
                        // The run uses this second database, and the one the test body wrote stays
                        // out of it. The general comparison would hold whatever happened here,
                        // which is why `check` reads the file below this path.
                        tree.environment["DOS_DRIVE_C"] = drive;
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorLine = "cdonline: error 75 (path/file access error) at 65554: checking "
                               "who can change C:\\MWORK ({dir}/bbs\\x1b[2J\\xe9/MWORK); "
                               "{dir}/bbs\\x1b[2J\\xe9 can be written by every user, who could "
                               "point a run by root at any file; chmod o-w "
                               "$'{dir}/bbs\\x1b[2J\\xe9' (a command for bash)\n",
                  .check =
                      [](const Tree& tree) {
                        EXPECT_EQ(ReadBytes(tree.dir / "bbs\x1b[2J\xe9/MWORK/FAREA.DAT"),
                                  DiscsAllOffline());
                      }},
        TrustCase{
            .name = "RootRefusedOnAMountWithoutModesIsToldTheMountOption",
            .prepare =
                [](Tree& tree) {
                  std::string impossible = MountExfat(tree);
                  if (!impossible.empty()) return impossible;
                  // Written after the mount, so the database is on the volume. Written earlier, it
                  // would lie hidden under the mount point and the run would find no MWORK.
                  WriteDatabase(tree.elsewhere / "mnt", DiscsAllOffline());
                  tree.environment["DOS_DRIVE_C"] = tree.elsewhere / "mnt";
                  // The returns of a lambda without a declared return type must have the same
                  // type, so the empty result is spelled as a std::string and not as {} or "".
                  return std::string();
                },
            .exitStatus = 75,
            .report = "Error 75 at pgm-ctr: 65554",
            .data = Data::kUnchanged,
            .errorLine = "cdonline: error 75 (path/file access error) at 65554: checking who can "
                         "change C:\\MWORK ({elsewhere}/mnt/MWORK); {elsewhere}/mnt can be written "
                         "by every user, who could point a run by root at any file; its modes come "
                         "from the options its fuseblk file system is mounted with, and chmod "
                         "changes nothing there: mount it with umask=022\n",
            .check =
                [](const Tree& tree) {
                  // `check` runs while the tree is alive, so the volume is still mounted and the
                  // file can be read from it.
                  EXPECT_EQ(ReadBytes(tree.elsewhere / "mnt/MWORK/FAREA.DAT"), DiscsAllOffline());
                }},
        TrustCase{
            .name = "RootRefusedOnAFusefatMountIsToldTheMountOption",
            .prepare =
                [](Tree& tree) {
                  std::string impossible = MountFusefat(tree);
                  if (!impossible.empty()) return impossible;
                  WriteDatabase(tree.elsewhere / "mnt", DiscsAllOffline());
                  tree.environment["DOS_DRIVE_C"] = tree.elsewhere / "mnt";
                  return std::string();
                },
            .exitStatus = 75,
            .report = "Error 75 at pgm-ctr: 65554",
            .data = Data::kUnchanged,
            .errorLine = "cdonline: error 75 (path/file access error) at 65554: checking who can "
                         "change C:\\MWORK ({elsewhere}/mnt/MWORK); {elsewhere}/mnt can be written "
                         "by every user, who could point a run by root at any file; its modes come "
                         "from the options its fuse.fusefat file system is mounted with, and chmod "
                         "changes nothing there: mount it with umask=022\n",
            .check =
                [](const Tree& tree) {
                  EXPECT_EQ(ReadBytes(tree.elsewhere / "mnt/MWORK/FAREA.DAT"), DiscsAllOffline());
                }},
        TrustCase{.name = "RootRefusesADriveDirectoryAGroupCanWrite",
                  .prepare =
                      [](Tree& tree) {
                        passwd* nobody = getpwnam("nobody");
                        if (nobody == nullptr) return std::string("no user nobody here");
                        // MWORK stays root's own, so the group's right to write the directory
                        // above it is the sole reason for the refusal. Whoever can write there
                        // could rename MWORK and put another in its place.
                        chown(tree.dir.path().c_str(), 0, nobody->pw_gid);
                        chmod(tree.dir.path().c_str(), 0775);
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = "; chmod g-w "},
        // nobody's group has the number of nobody's user: still a group, not the owner.
        TrustCase{.name = "RootRefusesADriveDirectoryAGroupCanWriteAboveAnOwnersWork",
                  .prepare =
                      [](Tree& tree) {
                        passwd* nobody = getpwnam("nobody");
                        if (nobody == nullptr) return std::string("no user nobody here");
                        GiveToNobody(tree.dir.path());
                        // Takes the upper directory back for root after GiveToNobody and leaves it
                        // nobody's group. A group that is accepted on the owner's MWORK is refused
                        // one level up, where root and not that owner holds the directory.
                        chown(tree.dir.path().c_str(), 0, nobody->pw_gid);
                        chmod(tree.dir.path().c_str(), 0775);
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = "can be written by group ",
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "RootRefusesAWorkDirectoryOfAnotherUserBelowOne",
                  .prepare =
                      [](Tree& tree) {
                        // MWORK belongs to nobody, the directory holding it to yet another user.
                        GiveToNobody(tree.dir.path());
                        // Mode bits play no part here: a directory's owner can change its mode at
                        // will, so a stranger as its owner is enough. The number needs no account
                        // behind it, as chown takes a bare one.
                        chown(tree.dir.path().c_str(), NobodyId() + 1, 0);
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = "; chown root "},
        // ---- the real path: from /, through every link, the interpreter's too ----
        TrustCase{.name = "RootRefusesALinkedWorkDirectoryBelowAnotherUsersDirectory",
                  .prepare =
                      [](Tree& tree) {
                        std::string moved = tree.elsewhere / "MWORK";
                        // Along the visible path, {dir}/MWORK, the directories are root's; only
                        // the link's target passes through a directory of nobody's. A check that
                        // did not resolve the link would find nothing to refuse.
                        std::filesystem::rename(tree.Work(), moved);
                        std::filesystem::create_symlink(moved, tree.Work());
                        chmod(tree.elsewhere.path().c_str(), 0755);
                        chown(tree.elsewhere.path().c_str(), NobodyId(), 0);
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = RefusalFor("its owner, nobody"),
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "RootTakesALinkInAStickyDirectoryThatRootOwns",
                  .prepare =
                      [](Tree& tree) {
                        WorkThroughAStickyDirectory(tree, 0);
                        return NeedsRoot();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check = ExpectTheBackupIsTheOldDatabase},
        TrustCase{.name = "RootRefusesALinkInAStickyDirectoryThatAnotherUserOwns",
                  .prepare =
                      [](Tree& tree) {
                        WorkThroughAStickyDirectory(tree, NobodyId());
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = "/link in the sticky directory ",
                  .errorLine = "cdonline: error 75 (path/file access error) at 65554: checking "
                               "who can change C:\\MWORK ({dir}/MWORK); {elsewhere}/link in the "
                               "sticky directory {elsewhere}, which every user can write, belongs "
                               "to {nobody}, who could replace it and point a run by root at any "
                               "file; chown -h root {elsewhere}/link\n",
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "RootChecksARelativePrefixFromTheRoot",
                  .prepare =
                      [](Tree& tree) {
                        std::string down = BelowANobodysDirectory(tree);
                        WriteDatabase(down, DiscsAllOffline());
                        chmod(tree.elsewhere.path().c_str(), 0755);
                        // Only `up` changes hands, while `down`, where the run starts, and its
                        // MWORK stay root's. A check that began at "." would therefore see nothing
                        // wrong; it has to climb to the root to meet `up`.
                        chown((tree.elsewhere / "up").c_str(), NobodyId(), 0);
                        tree.prefix = ".";
                        // With sh -c the first word after the script becomes $0 and the rest "$@".
                        // So the shell changes into `down` and then becomes cdonline with the
                        // arguments "." and "7".
                        tree.wrapper = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", down};
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65554",
                  .data = Data::kUnchanged,
                  .errorsHold = "/up " + RefusalFor("its owner, nobody"),
                  .errorLine = "cdonline: error 75 (path/file access error) at 65554: checking "
                               "who can change ./MWORK; {elsewhere}/up can be written by its "
                               "owner, {nobody}, who could point a run by root at any file; "
                               "chown root {elsewhere}/up\n",
                  .check =
                      [](const Tree& tree) {
                        std::string work = BelowANobodysDirectory(tree) + "/MWORK";
                        EXPECT_EQ(ReadBytes(work + "/FAREA.DAT"), DiscsAllOffline());
                        EXPECT_FALSE(FileExists(work + "/FAREA.006"));
                      }},
        TrustCase{.name = "RootRefusesAnInterpreterInADirectoryEveryoneCanWrite",
                  .prepare =
                      [](Tree& tree) {
                        chmod(tree.elsewhere.path().c_str(), 0777);
                        // The first thing the script would do is leave "interpreter.ran" beside
                        // itself. Its absence shows that the program was not started at all, which
                        // a missing backup alone would not prove.
                        WriteScript(tree.elsewhere / "interpreter",
                                    "touch \"$0.ran\"\n" + std::string(kCopy));
                        tree.environment["COMSPEC"] = tree.elsewhere / "interpreter";
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 15",
                  .data = Data::kUnchanged,
                  .errorsHold = RefusalFor("every user") + ", who could have root run a program",
                  .check =
                      [](const Tree& tree) {
                        EXPECT_FALSE(FileExists(tree.elsewhere / "interpreter.ran"));
                        EXPECT_FALSE(FileExists(tree.BackupFile()));
                      }},
        // Missing, the program is whatever someone who can write there puts in its place:
        // a missing file in such a directory, or a missing directory in one.
        TrustCase{.name = "RootRefusesAMissingInterpreterInADirectoryEveryoneCanWrite",
                  .prepare =
                      [](Tree& tree) {
                        chmod(tree.elsewhere.path().c_str(), 0777);
                        tree.environment["COMSPEC"] = tree.elsewhere / "interpreter";
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 15",
                  .data = Data::kUnchanged,
                  .errorsHold = RefusalFor("every user") + ", who could have root run a program",
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "RootRefusesAnInterpreterInAMissingDirectoryInOneEveryoneCanWrite",
                  .prepare =
                      [](Tree& tree) {
                        chmod(tree.elsewhere.path().c_str(), 0777);
                        // Neither `bin` nor the program exists. The nearest directory that does is
                        // `elsewhere`, which everyone can write, so anyone could create both; the
                        // refusal has to come from there.
                        tree.environment["COMSPEC"] = tree.elsewhere / "bin/interpreter";
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 15",
                  .data = Data::kUnchanged,
                  .errorsHold = RefusalFor("every user") + ", who could have root run a program",
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        // ---- the read-only attribute binds root ----
        TrustCase{.name = "ReadOnlyDatabaseIsReadOnlyForRootToo",
                  .prepare =
                      [](Tree& tree) {
                        // The kernel lets root write a file whatever its permission bits say, so
                        // the failure has to come from the program's own look at the mode. The
                        // stop comes after the backup, which is complete, and before a record is
                        // changed.
                        chmod(tree.DataFile().c_str(), 0444);
                        return NeedsRoot();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65546",
                  .data = Data::kUnchanged,
                  .check = ExpectTheBackupIsTheOldDatabase},
        // ---- only the caller's own rights ----
        TrustCase{.name = "SetUserIdCdonlineRefusesBeforeItOpensAFile",
                  .prepare = [](Tree& tree) { return SetIdCopyOf(tree, CdonlineProgram(), 04755); },
                  .exitStatus = 126,
                  .data = Data::kUnchanged,
                  .errorsHold = std::string("cdonline") + kRefusedSetId,
                  .transcript = false,
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "SetGroupIdCdonlineRefusesBeforeItOpensAFile",
                  .prepare = [](Tree& tree) { return SetIdCopyOf(tree, CdonlineProgram(), 02755); },
                  .exitStatus = 126,
                  .data = Data::kUnchanged,
                  .errorsHold = std::string("cdonline") + kRefusedSetId,
                  .transcript = false,
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{
            .name = "SetUserIdCdofflineRefusesBeforeItOpensAFile",
            .prepare = [](Tree& tree) { return SetIdCopyOf(tree, CdofflineProgram(), 04755); },
            .exitStatus = 126,
            .data = Data::kUnchanged,
            .errorsHold = std::string("cdoffline") + kRefusedSetId,
            .transcript = false,
            .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "SetUserIdDoscmdRefusesToCopy",
                  .prepare =
                      [](Tree& tree) {
                        // Without a refusal this command would create FAREA.006, so the check that
                        // the file is missing has something to find.
                        CopyTheDatabase(tree);
                        return SetIdCopyOf(tree, DoscmdProgram(), 04755);
                      },
                  .exitStatus = 126,
                  .data = Data::kUnchanged,
                  .errorsHold = std::string("doscmd") + kRefusedSetId,
                  .transcript = false,
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "SetGroupIdFareaRefusesToList",
                  .prepare =
                      [](Tree& tree) {
                        // farea is given the drive alone, without a disc number. It would list to
                        // standard output, so the empty output asked for below shows that it
                        // stopped first.
                        tree.arguments = {tree.prefix};
                        return SetIdCopyOf(tree, FareaProgram(), 02755);
                      },
                  .exitStatus = 126,
                  .data = Data::kUnchanged,
                  .errorsHold = std::string("farea") + kRefusedSetId,
                  .transcript = false},
        TrustCase{.name = "CapabilitiesOfAUserOtherThanRootAreDroppedBeforeTheFirstOpen",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        // The target has mode 0600 and belongs to root. With the capability still
                        // in force nobody could open it, so stopping at the same position as
                        // nobody's link without any capability shows that the right was gone by
                        // the first open.
                        LinkToRootsFile(tree, 0600);
                        passwd* nobody = getpwnam("nobody");
                        if (nobody == nullptr) return std::string("no user nobody here");
                        // Root's override of file modes, kept over the change of user as an
                        // ambient capability, which the interpreter would inherit too.
                        tree.wrapper = {"/usr/bin/setpriv",
                                        "--inh-caps=+dac_override",
                                        "--ambient-caps=+dac_override",
                                        "--reuid=" + std::to_string(nobody->pw_uid),
                                        "--regid=" + std::to_string(nobody->pw_gid),
                                        "--clear-groups"};
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65538",
                  .data = Data::kUnchanged,
                  .check = ExpectRootsFileUnchangedAndNotCopied},
        // Every set emptied whichever the caller held: the interpreter holds none either.
        TrustCase{.name = "InheritableCapabilitiesOfAUserOtherThanRootAreNotPassedOn",
                  .prepare = WithCapabilities({"--inh-caps=+net_raw"}),
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check = ExpectTheInterpreterHeldNoCapability},
        TrustCase{.name = "AmbientCapabilitiesOfAUserOtherThanRootAreNotPassedOn",
                  .prepare = WithCapabilities({"--inh-caps=+net_raw", "--ambient-caps=+net_raw"}),
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check = ExpectTheInterpreterHeldNoCapability},
        // Its lock for writing is taken, the first read is refused: the read is what failed.
        TrustCase{.name = "WriteOnlyDatabaseFailsAtItsFirstRead",
                  .prepare =
                      [](Tree& tree) {
                        GiveToNobody(tree.dir.path());
                        chmod(tree.DataFile().c_str(), 0200);
                        // Root would read the file in spite of the mode 0200, so the case runs as
                        // nobody, who owns it and is bound by the mode.
                        tree.asNobody = true;
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 75,
                  .report = "Error 75 at pgm-ctr: 65542",
                  .data = Data::kUnchanged,
                  .errorsHold = "reading a record of C:\\MWORK\\FAREA.DAT"},
        // ---- one file for the whole run, and a backup that is another file ----
        TrustCase{.name = "DatabaseSwappedDuringTheBackupEndsTheRunUnchanged",
                  .prepare =
                      [](Tree& tree) {
                        // The new file has the same bytes as the old one, so a comparison of
                        // contents would notice nothing; only the identity of the file has
                        // changed. It is also why this case can expect unchanged data under the
                        // same name.
                        UseInterpreter(tree, std::string(kCopy) +
                                                 "\ncd \"$DOS_DRIVE_C/MWORK\" && cp FAREA.DAT new "
                                                 "&& mv new FAREA.DAT");
                        return std::string();
                      },
                  .exitStatus = 70,
                  .report = "Error 70 at pgm-ctr: 65555",
                  .data = Data::kUnchanged,
                  .errorsHold = "another file has taken its name"},
        // The backup then differs from the file of that name, but the name is what changed.
        TrustCase{.name = "DatabaseSwappedForAShorterOneDuringTheBackupEndsTheRunUnchanged",
                  .prepare =
                      [](Tree& tree) {
                        // The original moves to "old" and a file of its first 4096 bytes takes the
                        // name. The backup was made before that, so it matches "old" and not the
                        // new FAREA.DAT. The error expected is the one about the name, not one
                        // about a wrong backup.
                        UseInterpreter(tree, std::string(kCopy) +
                                                 "\ncd \"$DOS_DRIVE_C/MWORK\" && mv FAREA.DAT old "
                                                 "&& head -c 4096 old > FAREA.DAT");
                        return std::string();
                      },
                  .exitStatus = 70,
                  .report = "Error 70 at pgm-ctr: 65555",
                  .data = Data::kReplaced,
                  .errorsHold = "another file has taken its name",
                  .check =
                      [](const Tree& tree) {
                        // Both files are examined because the general comparison is left out for
                        // kReplaced: the one the run started with must not have been updated, nor
                        // the one that now has its name.
                        EXPECT_EQ(ReadBytes(tree.Work() + "/old"), DiscsAllOffline());
                        std::vector<std::uint8_t> first = DiscsAllOffline();
                        first.resize(4096);
                        EXPECT_EQ(ReadBytes(tree.DataFile()), first);
                      }},
        TrustCase{.name = "BackupThatIsAHardLinkOfTheDatabaseIsNoBackup",
                  .prepare =
                      [](Tree& tree) {
                        // Both names lead to the same file, so their bytes are equal at every
                        // moment and comparing them proves nothing. An update of the database
                        // would change this backup along with it.
                        link(tree.DataFile().c_str(), tree.BackupFile().c_str());
                        return std::string();
                      },
                  .exitStatus = 53,
                  .report = "Error 53 at pgm-ctr: 12",
                  .data = Data::kUnchanged,
                  .errorsHold = "a hard link or a bind mount"},
        TrustCase{.name = "BackupIsNeverWiderThanTheDatabase",
                  .prepare =
                      [](Tree& tree) {
                        // The old backup is wrong in three ways: its contents, a mode open to all,
                        // and, where the test may change it, its owner. After the run the
                        // contents, mode and owner must all be right, so reusing the file without
                        // correcting its mode would fail.
                        chmod(tree.DataFile().c_str(), 0600);
                        WriteBytes(tree.BackupFile(), {1, 2, 3});
                        chmod(tree.BackupFile().c_str(), 0666);
                        // Without a user nobody the lookup gives 0 and the step is left out. In a
                        // run without root's rights the chown has no effect, and the file keeps
                        // the caller as its owner, which the check expects anyway.
                        if (NobodyId() != 0) chown(tree.BackupFile().c_str(), NobodyId(), 0);
                        return std::string();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check =
                      [](const Tree& tree) {
                        ExpectTheBackupIsTheOldDatabase(tree);
                        EXPECT_EQ(ModeOf(tree.BackupFile()), 0600U);
                        EXPECT_EQ(OwnerOf(tree.BackupFile()), geteuid());
                      }},
        TrustCase{.name = "InPlaceCopyNeverWritesThroughAHardLink",
                  .prepare =
                      [](Tree& tree) {
                        WriteBytes(tree.dir / "other", {'o', 't', 'h', 'e', 'r'});
                        // FAREA.006 and "other" are one file under two names. Mode 0555 on MWORK
                        // keeps nobody from adding a name there, so a new file cannot take the
                        // backup's place, and writing into the existing one would overwrite
                        // "other".
                        link((tree.dir / "other").c_str(), tree.BackupFile().c_str());
                        GiveToNobody(tree.dir.path());
                        chmod(tree.Work().c_str(), 0555);
                        tree.asNobody = true;
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 57,
                  .report = "Error 57 at pgm-ctr: 13",
                  .data = Data::kUnchanged,
                  .check =
                      [](const Tree& tree) {
                        EXPECT_EQ(ReadBytes(tree.dir / "other"),
                                  (std::vector<std::uint8_t>{'o', 't', 'h', 'e', 'r'}));
                      }},
        // ---- signals, locks, namespaces ----
        TrustCase{.name = "HangupIgnoredByTheCallerStaysIgnoredInTheInterpreter",
                  .prepare =
                      [](Tree& tree) {
                        // The interpreter sends itself the signal before it copies. At the default
                        // action it would die there without a backup; the copy is made only if the
                        // signal is still ignored.
                        UseInterpreter(tree, "kill -HUP $$\n" + std::string(kCopy));
                        // An ignored signal stays ignored across exec, so the trap reaches
                        // cdonline and from there has to reach the interpreter. The last word,
                        // "sh", fills $0, so that "$@" starts with the program.
                        tree.wrapper = {"/bin/sh", "-c", "trap '' HUP; exec \"$@\"", "sh"};
                        return std::string();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check = ExpectTheBackupIsTheOldDatabase},
        // cdonline ignores the file-size limit's signal for itself; the interpreter gets it at
        // its default, so here it ends by it and makes no copy.
        TrustCase{.name = "FileSizeSignalIsAtItsDefaultInTheInterpreter",
                  .prepare =
                      [](Tree& tree) {
                        // The default action of this signal dumps core, and the limit of 0 keeps a
                        // core file from being written. The copy on the last line is reached only
                        // if the signal did not end the shell.
                        UseInterpreter(tree, "ulimit -c 0\nkill -XFSZ $$\n" + std::string(kCopy));
                        return std::string();
                      },
                  .exitStatus = 53,
                  .report = "Error 53 at pgm-ctr: 12",
                  .data = Data::kUnchanged,
                  .errorsHold = "SIGXFSZ",
                  .check = [](const Tree& tree) { EXPECT_FALSE(FileExists(tree.BackupFile())); }},
        TrustCase{.name = "WorkDirectoryThatCanBeSearchedButNotListed",
                  .prepare =
                      [](Tree& tree) {
                        // The order counts. The old backup exists before the tree goes to nobody,
                        // and MWORK returns to root only after that. With mode 0711 nobody can
                        // then neither list MWORK nor add a name to it, so the copy has to go into
                        // the existing FAREA.006, which here has no second name.
                        WriteBytes(tree.BackupFile(), {1});
                        GiveToNobody(tree.dir.path());
                        chown(tree.Work().c_str(), 0, 0);
                        chmod(tree.Work().c_str(), 0711);
                        tree.asNobody = true;
                        return WhyNotAsNobody();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check = ExpectTheBackupIsTheOldDatabase},
        TrustCase{.name = "NoProcForTheUnnamedTemporaryFile",
                  .prepare =
                      [](Tree& tree) {
                        if (!IsRoot()) return std::string("a mount namespace needs root");
                        // The empty tmpfs covers /proc only in the namespace that unshare makes;
                        // private propagation keeps the mount from reaching the rest of the
                        // system. It goes away with the last process in the namespace, so no undo
                        // step is needed.
                        tree.wrapper = {"/usr/bin/unshare",
                                        "-m",
                                        "--propagation",
                                        "private",
                                        "/bin/sh",
                                        "-c",
                                        "mount -t tmpfs none /proc && exec \"$@\"",
                                        "sh"};
                        // A trial with the same wrapper and a harmless command. If that fails, the
                        // reason lies in the machine or in how the programs were built and not in
                        // the behaviour under test, so the case is skipped.
                        std::vector<std::string> probe = tree.wrapper;
                        probe.insert(probe.end(), {DoscmdProgram(), "--version"});
                        if (RunPlain(probe, {{"PATH", "/usr/bin:/bin"}}).exitStatus != 0) {
                          return std::string(
                              "no mount namespace without /proc here, or the programs need /proc "
                              "(a sanitizer's runtime does)");
                        }
                        return std::string();
                      },
                  .exitStatus = 0,
                  .data = Data::kUpdated,
                  .check =
                      [](const Tree& tree) {
                        ExpectTheBackupIsTheOldDatabase(tree);
                        std::vector<std::string> names;
                        // Lists the whole directory, so a temporary file left behind under
                        // whatever name makes the comparison fail. The iterator promises no order,
                        // hence the sort; "FAREA.006" comes first because "0" sorts before "D".
                        for (const auto& entry : std::filesystem::directory_iterator(tree.Work())) {
                          names.push_back(entry.path().filename());
                        }
                        std::sort(names.begin(), names.end());
                        EXPECT_EQ(names, (std::vector<std::string>{"FAREA.006", "FAREA.DAT"}));
                      }},
        // ---- the failure line ----
        TrustCase{.name = "FailureLineNamesAHostPathAsGiven",
                  .prepare =
                      [](Tree& tree) {
                        // The directory does not exist, which leads to error 76. Its name mixes
                        // capitals and small letters, so the expected text also shows that a host
                        // path is not changed to capitals as a DOS name might be.
                        tree.prefix = tree.dir / "Bbs";
                        return std::string();
                      },
                  .exitStatus = 76,
                  .report = "Error 76 at pgm-ctr: 65538",
                  .data = Data::kUnchanged,
                  .errorsHold = "/Bbs/MWORK/FAREA.DAT; "},
        TrustCase{.name = "FailureLineEscapesABidirectionalOverride",
                  .prepare =
                      [](Tree& tree) {
                        // This character reverses the order in which a terminal shows the text
                        // after it. The case wants its three UTF-8 bytes written out, and the test
                        // body checks that the raw character is nowhere on standard error.
                        tree.prefix = tree.dir / "\u202Ebbs";
                        return std::string();
                      },
                  .exitStatus = 76,
                  .report = "Error 76 at pgm-ctr: 65538",
                  .data = Data::kUnchanged,
                  .errorsHold = "/\\xe2\\x80\\xaebbs/MWORK/FAREA.DAT"}),
    testing::CaseName());

// Completion in a real interactive bash: a directory name is inserted quoted, so Enter runs
// cdonline with that name and nothing the name holds.
TEST(Completion, InsertedDirectoryNamesAreQuotedAsFileNames) {
  const char* framework = "/usr/share/bash-completion/bash_completion";
  if (!FileExists(framework)) GTEST_SKIP() << "bash-completion is not installed";
  ScratchDir dir;
  // The first name holds a command substitution, the second only a space. Inserted without
  // quoting, the first would run "touch ran" in `dir`, and the second would split into two
  // arguments.
  for (const char* name : {"bbs$(touch ran)", "my bbs"})
    WriteDatabase(dir / name, DiscsAllOffline());
  // A fixed prompt gives the test a text to wait for, and HOME in the scratch directory keeps the
  // user's own files out of it. The shell is also started without its startup files.
  std::map<std::string, std::string> environment = {
      {"PATH", "/usr/bin:/bin"}, {"PS1", "shell$ "}, {"HOME", dir.path()}, {"TERM", "xterm"}};
  TmuxSession terminal(100, 25, {"/bin/bash", "--norc", "--noprofile", "-i"}, environment);
  ASSERT_TRUE(terminal.WaitForText("shell$"));
  // The stand-in for cdonline writes its arguments to a file that appears whole (renamed into
  // place), so that the test waits for it and never reads it half written.
  terminal.SendKeys(std::string("cd ") + dir.path() + "; source " + framework + "; source " +
                    COMPLETION_SCRIPT +
                    "; cdonline() { printf '[%s]' \"$@\" > args.part && mv args.part args; }; "
                    "clear");
  terminal.SendKeys("Enter");
  struct Case {
    const char* typed;
    const char* inserted;
    const char* arguments;
  };
  for (Case c : {Case{"bb", "bbs\\$\\(touch\\ ran\\)/", "[bbs$(touch ran)/][7]"},
                 Case{"my", "my\\ bbs/", "[my bbs/][7]"}}) {
    // Takes away the result of the round before; otherwise the wait below would end at once on the
    // old file and compare the wrong arguments. In the first round there is nothing to remove,
    // which is no error.
    std::filesystem::remove(dir / "args");
    terminal.SendKeys(std::string("cdonline ") + c.typed);
    terminal.SendKeys("Tab");
    EXPECT_TRUE(terminal.WaitForText(std::string("cdonline ") + c.inserted)) << c.typed;
    terminal.SendKeys(" 7");
    terminal.SendKeys("Enter");
    // An ASSERT, unlike the check of the screen above, because there is nothing to read if the
    // file has not appeared.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(dir / "args"); })) << c.typed;
    std::vector<std::uint8_t> arguments = ReadBytes(dir / "args");
    EXPECT_EQ(std::string(arguments.begin(), arguments.end()), c.arguments);
  }
  // The shell was moved into `dir` by the cd above, so a substitution that ran would leave its
  // file exactly here. It is tested after both rounds, and so covers completion with Tab as well
  // as the command run with Enter.
  EXPECT_FALSE(FileExists(dir / "ran")) << "the name was run as a command";
}

}  // namespace
}  // namespace cdonline::testing
