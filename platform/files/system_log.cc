#include "platform/files/system_log.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/files/environment.h"
#include "platform/files/user_names.h"

namespace cdonline {
namespace {

constexpr const char* kLogSocket = "/dev/log";
constexpr int kUserFacility = 1 << 3;
constexpr int kError = 3;
constexpr int kNotice = 5;
constexpr int kInfo = 6;

int Level(LogSeverity severity) {
  if (severity == LogSeverity::kError) return kError;
  return severity == LogSeverity::kNotice ? kNotice : kInfo;
}

// A socket of `type` connected to the log, never blocking, or -1.
int ConnectToLog(int type) {
  int fd = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, kLogSocket, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// "<13>Dec 22 12:00:00 cdonline[4711]: " as syslog(3) writes it, for `program` cdonline.
std::string Header(std::string_view program, LogSeverity severity) {
  int priority = kUserFacility | Level(severity);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%b %e %T", &local);
  // In steps: for "<" + text + ..., g++ 12 at -O2 and above warns of an overlapping copy.
  std::string header = "<";
  header += std::to_string(priority);
  header += '>';
  header += stamp;
  header += ' ';
  header += program;
  header += '[';
  header += std::to_string(getpid());
  header += "]: ";
  return header;
}

}  // namespace

JobUsers JobUsers::AtStart(const std::vector<std::string>& environment) {
  JobUsers users;
  users.realUser_ = getuid();
  const char* sudoUser = LookUpEntry(environment, "SUDO_USER");
  if (sudoUser != nullptr) users.sudoUser_ = sudoUser;
  return users;
}

std::string JobUsers::Describe() const {
  std::string text = "run by " + UserName(realUser_);
  if (!sudoUser_.empty()) text += ", SUDO_USER=" + sudoUser_ + " as the environment claims";
  return text + ", acting as " + UserName(geteuid());
}

void WriteSystemLog(std::string_view program, LogSeverity severity, std::string_view line) {
  // Sent by hand rather than through syslog(3), whose send blocks while the log daemon's queue
  // is full: a stalled log must not keep the run from ending. Where the line cannot go at
  // once (no daemon, a full queue), it is dropped.
  std::string message = Header(program, severity) + std::string(line);
  int fd = ConnectToLog(SOCK_DGRAM);
  if (fd >= 0) {
    send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    close(fd);
    return;
  }
  if (errno != EPROTOTYPE) return;
  // A log that takes a stream: one message, ended by a NUL as syslog(3) ends it there.
  fd = ConnectToLog(SOCK_STREAM);
  if (fd < 0) return;
  message.push_back('\0');
  send(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  close(fd);
}

}  // namespace cdonline
