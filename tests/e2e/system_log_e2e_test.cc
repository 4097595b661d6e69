// The run's line in the system log. The built cdonline runs in a mount namespace of its own
// where /dev is a directory holding the test's datagram (or stream) socket as /dev/log, so the
// lines it sends through syslog(3) arrive here whole. Needs root and unshare; skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/other_users.h"
#include "tests/e2e/programs.h"
#include "tests/support/case_name.h"
#include "tests/support/run_harness.h"
#include "tests/support/scratch_dir.h"

namespace cdonline::testing {
namespace {

// A socket bound at `path` that takes what syslog(3) sends to /dev/log.
class LogSocket {
 public:
  // A stream socket listens, as some log daemons have /dev/log: one connection a message.
  LogSocket(const std::string& path, bool stream) : stream_(stream) {
    fd_ = socket(AF_UNIX, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 &&
             bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             (!stream || listen(fd_, 16) == 0);
  }
  ~LogSocket() {
    if (fd_ >= 0) close(fd_);
  }
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;
  bool Bound() const { return bound_; }
  // Fills the queue with `filler` messages until it takes no more.
  void Fill(const std::string& path, const std::string& filler) const {
    int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    while (sendto(sender, filler.data(), filler.size(), 0,
                  reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0) {
    }
    close(sender);
  }
  // Every message that has arrived. The sender has exited before this is called, and a
  // datagram is queued when send returns, so nothing is still on its way.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    char buffer[4096];
    if (stream_) {
      // Each sender's connection read to its end, the NUL that ends the message taken off.
      for (int connection; (connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        std::string message;
        for (ssize_t got; (got = read(connection, buffer, sizeof buffer)) > 0;) {
          message.append(buffer, static_cast<size_t>(got));
        }
        close(connection);
        if (message.ends_with('\0')) message.pop_back();
        messages.push_back(message);
      }
      return messages;
    }
    for (ssize_t got; (got = recv(fd_, buffer, sizeof buffer, 0)) > 0;) {
      messages.emplace_back(buffer, static_cast<size_t>(got));
    }
    return messages;
  }

 private:
  bool stream_ = false;
  int fd_ = -1;
  bool bound_ = false;
};

struct LogCase {
  const char* name;
  std::vector<std::uint8_t> (*database)();
  std::map<std::string, std::string> environment;  // replaced; "" removes
  const char* input;                               // the answer, should the question come
  int exitStatus;
  // "<13>" notice (a change), "<14>" info (nothing changed) or "<11>" error, all of the user
  // facility; "" none
  std::string priority;
  std::string message;          // after "cdonline[PID]: "; {C} stands for drive C:'s directory
  const char* fault = nullptr;  // for the fault library, in cdonline
  bool logStalled = false;      // the log's queue full, as a daemon that stopped reading leaves it
  bool nobodysWorkDirectory = false;  // MWORK given to nobody, so that root's run acts as nobody
  bool streamLog = false;             // /dev/log a listening stream socket
  std::string program = "cdonline";   // or cdoffline, which logs under its own name
  std::vector<std::string> words = {"C:", "7"};  // the command line
};

// Who ran the job, at the end of each line: root here, acting as root.
const std::string kByRoot = "; run by root (uid 0), acting as root (uid 0)";

class RunLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(RunLog, HoldsOneLineForARunThatReachedTheDatabaseAndNoneForTheCommandLine) {
  const LogCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace for the log socket needs root";
  ScratchDir dir;
  MakeDirectory(dir / "dev");
  LogSocket log(dir / "dev/log", c.streamLog);
  ASSERT_TRUE(log.Bound());
  WriteDatabase(dir.path(), c.database());
  std::map<std::string, std::string> environment =
      WithChanges(JobEnvironment(dir.path()), c.environment);
  environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
  // The program in a mount namespace of its own whose /dev is the directory of the socket,
  // with /dev/null bound into it (the interpreter of another user's run reads from it).
  std::vector<std::string> inNamespace = {
      "/usr/bin/unshare",
      "--mount",
      "--propagation",
      "private",
      "/bin/sh",
      "-c",
      "touch \"$0/null\" && mount --bind /dev/null \"$0/null\" && "
      "mount --rbind \"$0\" /dev && exec \"$@\"",
      dir / "dev"};
  std::vector<std::string> probe = inNamespace;
  probe.push_back("/bin/true");
  PlainRun tried = RunPlain(probe, environment);
  if (tried.exitStatus != 0) GTEST_SKIP() << "no mount namespace here: " << tried.errors;
  if (c.nobodysWorkDirectory) {
    if (std::string why = WhyNotAsNobody(); !why.empty()) GTEST_SKIP() << why;
    GiveToNobody(dir.path());
  }
  if (c.fault != nullptr) environment = WithFaults(environment, c.fault, c.program);
  if (c.logStalled) log.Fill(dir / "dev/log", "filler");
  std::vector<std::string> arguments = inNamespace;
  // A run that waits on a stalled log would never end: timeout turns that into a failure.
  std::string program = c.program == "cdoffline" ? CdofflineProgram() : CdonlineProgram();
  arguments.insert(arguments.end(), {"/usr/bin/timeout", "120", program});
  arguments.insert(arguments.end(), c.words.begin(), c.words.end());
  PlainRun run = RunPlain(arguments, environment, c.input);
  ASSERT_EQ(run.exitStatus, c.exitStatus) << run.errors;
  std::vector<std::string> messages = log.Messages();
  if (c.logStalled) {
    for (const std::string& message : messages) EXPECT_EQ(message, "filler");
    return;
  }
  if (c.priority.empty()) {
    EXPECT_TRUE(messages.empty()) << messages.front();
    return;
  }
  ASSERT_EQ(messages.size(), 1U);
  std::string expected = c.message;
  for (size_t at; (at = expected.find("{C}")) != std::string::npos;) {
    expected.replace(at, 3, dir.path());
  }
  const std::string& message = messages.front();
  EXPECT_EQ(message.rfind(c.priority, 0), 0U) << message;
  size_t tag = message.find(" " + c.program + "[");
  ASSERT_NE(tag, std::string::npos) << message;
  size_t text = message.find("]: ", tag);
  ASSERT_NE(text, std::string::npos) << message;
  EXPECT_EQ(message.substr(text + 3), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RunLog,
    ::testing::Values(
        LogCase{"PutOnline",
                DiscsAllOffline,
                {},
                "y",
                0,
                "<13>",
                "put disc 7 online in C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT): 2 records "
                "changed; the backup is C:\\MWORK\\FAREA.006 ({C}/MWORK/FAREA.006)" +
                    kByRoot},
        LogCase{"Failure",
                DiscsAllOffline,
                {{"COMSPEC", ""}},
                "y",
                5,
                "<11>",
                "error 5 (no COMSPEC) at 10: finding the command interpreter: the environment "
                "has no COMSPEC; " +
                    (FileExists(CDONLINE_DOSCMD_PATH)
                         ? std::string("set it, for example COMSPEC=" CDONLINE_DOSCMD_PATH)
                         : std::string("set it to the path of doscmd, the command interpreter")) +
                    kByRoot},
        // The ends that change nothing, below a change.
        LogCase{"DiscMissing",
                [] { return Database({OfflineCdArea(3, "three")}); },
                {},
                "y",
                1,
                "<14>",
                "disc 7 is not in C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT); nothing changed" +
                    kByRoot},
        LogCase{"Declined",
                DiscsWithOneOnline,
                {},
                "n",
                1,
                "<14>",
                "a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT) "
                "and the answer was not Y; nothing changed" +
                    kByRoot},
        LogCase{"DeclinedByTheEndOfInput",
                DiscsWithOneOnline,
                {},
                "",
                1,
                "<14>",
                "a CD-ROM area is already online in C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT) "
                "and the input ended before an answer; nothing changed" +
                    kByRoot},
        LogCase{.name = "NoneOnline",
                .database = DiscsAllOffline,
                .environment = {},
                .input = "y",
                .exitStatus = 1,
                .priority = "<14>",
                .message = "no CD-ROM area is online in C:\\MWORK\\FAREA.DAT "
                           "({C}/MWORK/FAREA.DAT); nothing changed" +
                           kByRoot,
                .program = "cdoffline"},
        // The command line's own ends reach no database: no line.
        LogCase{.name = "MissingNumber",
                .database = DiscsAllOffline,
                .environment = {},
                .input = "y",
                .exitStatus = 2,
                .priority = "",
                .message = "",
                .words = {"C:"}},
        LogCase{.name = "InvalidNumber",
                .database = DiscsAllOffline,
                .environment = {},
                .input = "y",
                .exitStatus = 2,
                .priority = "",
                .message = "",
                .program = "cdoffline",
                .words = {"C:", "0"}},
        LogCase{.name = "PutOffline",
                .database = DiscsWithOneOnline,
                .environment = {},
                .input = "y",
                .exitStatus = 0,
                .priority = "<13>",
                .message = "put the online CD-ROM areas offline as disc 7 in C:\\MWORK\\FAREA.DAT "
                           "({C}/MWORK/FAREA.DAT): 1 records changed; the backup is "
                           "C:\\MWORK\\FAREA.006 ({C}/MWORK/FAREA.006)" +
                           kByRoot,
                .program = "cdoffline"},
        // The second of the two records fails: the first stays written, and the log says so.
        LogCase{"FailureAfterAWrite",
                DiscsAllOffline,
                {},
                "y",
                72,
                "<11>",
                "error 72 (disk media error) at 65547: writing a record of C:\\MWORK\\FAREA.DAT "
                "({C}/MWORK/FAREA.DAT); {C}/MWORK/FAREA.DAT: EIO, Input/output error; "
                "FAREA.006 was replaced by this run's copy of FAREA.DAT as it was before the "
                "update; records changed before it: 1" +
                    kByRoot,
                "pwrite:2:5"},
        // Root started by sudo for bbs, working on nobody's MWORK: the log names all three,
        // the sudo user as only the environment says so.
        LogCase{"SudoOnAnotherUsersDirectory",
                DiscsAllOffline,
                {{"SUDO_USER", "bbs"}},
                "y",
                0,
                "<13>",
                "put disc 7 online in C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT): 2 records "
                "changed; the backup is C:\\MWORK\\FAREA.006 ({C}/MWORK/FAREA.006); run by root "
                "(uid 0), SUDO_USER=bbs as the environment claims, acting as nobody (uid 65534)",
                nullptr,
                false,
                true},
        LogCase{"PutOnlineToAStreamLog",
                DiscsAllOffline,
                {},
                "y",
                0,
                "<13>",
                "put disc 7 online in C:\\MWORK\\FAREA.DAT ({C}/MWORK/FAREA.DAT): 2 records "
                "changed; the backup is C:\\MWORK\\FAREA.006 ({C}/MWORK/FAREA.006)" +
                    kByRoot,
                nullptr,
                false,
                false,
                true},
        // The copy is not there after the interpreter ran: the log says how the interpreter
        // ended and, as the run relays its output (apart, as MWORK's owner), its last line.
        LogCase{.name = "InterpreterApartThatMakesNoCopy",
                .database = DiscsAllOffline,
                .environment = {{"COMSPEC", "/bin/echo"}},
                .input = "y",
                .exitStatus = 53,
                .priority = "<11>",
                .message = "error 53 (file not found) at 12: reading the backup "
                           "C:\\MWORK\\FAREA.006 ({C}/MWORK/FAREA.006) after the interpreter "
                           "ran; {C}/MWORK/FAREA.006: ENOENT, No such file or directory; no record "
                           "was changed; the interpreter exited with status 0; its last line of "
                           "output was \"/C copy C:\\mwork\\farea.dat C:\\mwork\\farea.006\"; run "
                           "by root (uid 0), acting as nobody (uid 65534)",
                .nobodysWorkDirectory = true},
        // A log daemon that stopped reading: the line is dropped and the run ends as ever.
        LogCase{"StalledLog", DiscsAllOffline, {}, "y", 0, "", "", nullptr, true}),
    CaseName());

}  // namespace
}  // namespace cdonline::testing
