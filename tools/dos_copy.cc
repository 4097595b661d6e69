/*
 * Parses a command line, carries out copy on host files and answers with DOS-style message lines.
 * RunDosCommand hands the two names to CopyDosFile, which resolves them to host paths, fills a
 * temporary file beside the destination and renames it into place, so the destination holds either
 * its old content or the whole new one. Failures travel as DOS codes until MessageFor turns them
 * into text.
 */
#include "tools/dos_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/dos_fs.h"
#include "platform/fd_io.h"

namespace cdonline {
namespace {

std::string MessageFor(int dosCode, std::string_view name) {
  switch (dosCode) {
    case 2:
      return "File not found - " + std::string(name);
    case 3:
      return "The system cannot find the path specified.";
    case 5:
      return "Access denied - " + std::string(name);
    case 15:
      return "Invalid drive - " + std::string(name);
    case kInvalidNameCode:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case 39:
      return "Insufficient disk space";
    default:
      return "General failure";
  }
}

int DosCodeOf(int error) {
  // A full disk and an exhausted quota both become 39, which MessageFor reports as insufficient
  // space.
  return error == ENOSPC || error == EDQUOT ? 39 : DosCodeFromErrno(error);
}

std::string DirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Copies everything from `from` to `to`; 0 or the DOS code of the failure.
int CopyBytes(int from, int to) {
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    ssize_t got = ReadRetrying(from, buffer.data(), buffer.size());
    if (got < 0) return DosCodeOf(errno);
    if (got == 0) return 0;
    if (!WriteAll(to, std::string_view(buffer.data(), static_cast<size_t>(got)))) {
      return DosCodeOf(errno);
    }
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Gives up ownership: with fd_ at -1 the destructor closes nothing.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

CopyOutcome CopyDosFile(std::string_view source, std::string_view destination,
                        const EnvironmentLookup& environment) {
  ResolvedPath from = ResolveDosPath(source, environment);
  if (from.dosCode != 0) return {false, MessageFor(from.dosCode, source)};
  ResolvedPath to = ResolveDosPath(destination, environment);
  // Code 2, file not found, is no failure here: the copy creates the destination.
  if (to.dosCode != 0 && to.dosCode != 2) return {false, MessageFor(to.dosCode, destination)};

  // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer; this way fstat can
  // reject it. The flag is cleared again before the data is read.
  Descriptor input(open(from.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat sourceInfo {};
  if (input.get() < 0) return {false, MessageFor(DosCodeOf(errno), source)};
  if (fstat(input.get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
    return {false, MessageFor(5, source)};
  }
  fcntl(input.get(), F_SETFL, fcntl(input.get(), F_GETFL) & ~O_NONBLOCK);

  mode_t mode = 0666;
  struct stat destinationInfo {};
  if (to.dosCode == 0 && stat(to.hostPath.c_str(), &destinationInfo) == 0) {
    // Device and inode identify a file under any spelling, so names that differ in case or reach
    // it by a link are caught too.
    if (destinationInfo.st_dev == sourceInfo.st_dev &&
        destinationInfo.st_ino == sourceInfo.st_ino) {
      return {false, "File cannot be copied onto itself"};
    }
    if (!S_ISREG(destinationInfo.st_mode)) return {false, MessageFor(5, destination)};
    mode = destinationInfo.st_mode & 07777;
  } else {
    // umask returns the old mask only while setting a new one, so the mask is put straight back.
    // With a mask of 022, 0666 becomes 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }

  std::string directory = DirectoryOf(to.hostPath);
  // Kept in the destination's directory because rename cannot cross file systems.
  std::string temporary = directory + "/.doscmd-copy-XXXXXX";
  Descriptor output(mkostemp(temporary.data(), O_CLOEXEC));
  if (output.get() < 0) return {false, MessageFor(DosCodeOf(errno), destination)};
  int failure = CopyBytes(input.get(), output.get());
  // mkostemp creates the file with mode 0600, so the wanted mode is set here. The data is synced
  // before the rename, so that after a crash the new name does not stand for missing bytes.
  if (failure == 0 && fchmod(output.get(), mode) != 0) failure = DosCodeOf(errno);
  if (failure == 0 && fsync(output.get()) != 0) failure = DosCodeOf(errno);
  // Released first, so the destructor does not close the number a second time, even when close
  // fails.
  if (failure == 0 && close(output.Release()) != 0) failure = DosCodeOf(errno);
  if (failure == 0 && rename(temporary.c_str(), to.hostPath.c_str()) != 0) {
    failure = DosCodeOf(errno);
  }
  if (failure != 0) {
    unlink(temporary.c_str());
    return {false, MessageFor(failure, destination)};
  }
  // Make the rename itself durable.
  Descriptor directoryFd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directoryFd.get() >= 0) fsync(directoryFd.get());
  return {true, {}};
}

DosCommand ParseDosCommand(std::string_view commandText) {
  std::vector<std::string_view> words;
  size_t start = 0;
  // Runs one step past the end so that the last word is closed as well; repeated spaces give no
  // empty words.
  for (size_t i = 0; i <= commandText.size(); ++i) {
    if (i == commandText.size() || commandText[i] == ' ') {
      if (i > start) words.push_back(commandText.substr(start, i - start));
      start = i + 1;
    }
  }
  if (words.empty()) return {};
  std::string verb(words[0]);
  for (char& c : verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (verb != "copy") return {DosCommand::Kind::kUnknown, {}, {}};
  if (words.size() != 3) return {DosCommand::Kind::kBadSyntax, {}, {}};
  return {DosCommand::Kind::kCopy, std::string(words[1]), std::string(words[2])};
}

CommandOutcome RunDosCommand(std::string_view commandText, const EnvironmentLookup& environment) {
  DosCommand command = ParseDosCommand(commandText);
  switch (command.kind) {
    case DosCommand::Kind::kEmpty:
      return {true, {}};
    case DosCommand::Kind::kUnknown:
      return {false, {"Bad command or file name"}};
    case DosCommand::Kind::kBadSyntax:
      return {false, {"The syntax of the command is incorrect.", "        0 file(s) copied."}};
    case DosCommand::Kind::kCopy:
      break;
  }
  CopyOutcome outcome = CopyDosFile(command.source, command.destination, environment);
  if (!outcome.copied) return {false, {outcome.message, "        0 file(s) copied."}};
  return {true, {"        1 file(s) copied."}};
}

}  // namespace cdonline
