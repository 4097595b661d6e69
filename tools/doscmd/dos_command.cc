#include "tools/doscmd/dos_command.h"

#include <cctype>
#include <cerrno>

#include "platform/base/message_text.h"
#include "tools/doscmd/dos_copy.h"

namespace cdonline {
namespace {

// The complaint for a failure; the name is escaped, as it comes from the command text.
std::string MessageFor(DosCode code, int hostError, std::string_view rawName) {
  std::string name = MessageText(rawName);
  // No DOS code says it: the copy may grow no further in this process (ulimit -f).
  if (hostError == EFBIG) {
    return "File too large - " + name + ": the copy would pass the file-size limit (ulimit -f)";
  }
  if (code == DosCode::kDiskFull && hostError == EDQUOT) {
    return "Insufficient disk space: the disk quota is used up";
  }
  switch (code) {
    case DosCode::kFileNotFound:
      return "File not found - " + name;
    case DosCode::kPathNotFound:
      return "The system cannot find the path specified.";
    case DosCode::kAccessDenied:
      return "Access denied - " + name;
    case DosCode::kInvalidDrive:
      return "Invalid drive - " + name;
    case DosCode::kInvalidName:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case DosCode::kDiskFull:
      return "Insufficient disk space";
    case DosCode::kWriteProtected: {
      char letter = DriveLetterOf(rawName);
      return "Write protect error writing " + (letter != 0 ? std::string("drive ") + letter : name);
    }
    default:
      return "General failure";
  }
}

// The complaint when nothing was copied.
std::string Complaint(const CopyOutcome& outcome, const DosCommand& command) {
  switch (outcome.failure) {
    case CopyOutcome::Failure::kOntoItself:
      return "File cannot be copied onto itself";
    case CopyOutcome::Failure::kSource:
      return MessageFor(outcome.code, outcome.hostError, command.source);
    default:
      return MessageFor(outcome.code, outcome.hostError, command.destination);
  }
}

}  // namespace

DosCommand ParseDosCommand(std::string_view commandText) {
  std::vector<std::string_view> words;
  size_t start = 0;
  // Runs one step past the last character, so the last word ends in the same branch as the others.
  // In "copy  A B" the blank at 4 ends "copy" and sets start to 5; the blank at 5 finds i equal to
  // start and adds no empty word.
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
  // The verb counts as a word, so a name with a blank in it makes four words and is refused,
  // quoted or not.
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
  if (outcome.failure != CopyOutcome::Failure::kNone) {
    return {false, {Complaint(outcome, command), "        0 file(s) copied."}};
  }
  return {true, {"        1 file(s) copied."}};
}

}  // namespace cdonline
