#include "platform/files/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/case_name.h"

namespace cdonline {
namespace {

struct HostErrorCase {
  const char* name;
  int error;
  HostCall call;
  DosCode dosCode;
  std::optional<DeviceFault> fault = std::nullopt;
};

class HostErrors : public ::testing::TestWithParam<HostErrorCase> {};

// The status keeps what the host said, and of which path, for the failure line.
TEST_P(HostErrors, BecomeTheDosStatusOfTheirCallKeepingTheErrnoAndPath) {
  DosStatus status = HostErrorStatus(GetParam().error, GetParam().call, "/srv/bbs/MWork");
  EXPECT_EQ(status.dosCode, GetParam().dosCode);
  EXPECT_EQ(status.deviceFault, GetParam().fault);
  EXPECT_EQ(status.hostError, GetParam().error);
  EXPECT_EQ(status.hostPath, GetParam().error == 0 ? "" : "/srv/bbs/MWork");
}

using enum HostCall;
using enum DosCode;

INSTANTIATE_TEST_SUITE_P(
    Table, HostErrors,
    ::testing::Values(
        // The codes every call shares.
        HostErrorCase{"NoneIsNone", 0, kOpen, kNone},
        HostErrorCase{"NoEntry", ENOENT, kOpen, kFileNotFound},
        HostErrorCase{"NotADirectory", ENOTDIR, kOpen, kPathNotFound},
        HostErrorCase{"NameTooLong", ENAMETOOLONG, kLookup, kPathNotFound},
        HostErrorCase{"LinkLoop", ELOOP, kOpen, kPathNotFound},
        HostErrorCase{"Access", EACCES, kOpen, kAccessDenied},
        HostErrorCase{"Permission", EPERM, kCreate, kAccessDenied},
        HostErrorCase{"IsADirectory", EISDIR, kOpen, kAccessDenied},
        HostErrorCase{"ReadOnlyFileSystem", EROFS, kCreate, kWriteProtected},
        HostErrorCase{"ProcessFiles", EMFILE, kOpen, kTooManyOpenFiles},
        HostErrorCase{"SystemFiles", ENFILE, kStart, kTooManyOpenFiles},
        HostErrorCase{"Memory", ENOMEM, kStart, kOutOfMemory},
        HostErrorCase{"Busy", EBUSY, kOpen, kSharingViolation},
        HostErrorCase{"TextBusy", ETXTBSY, kStart, kSharingViolation},
        HostErrorCase{"NotAProgram", ENOEXEC, kStart, kBadFormat},
        HostErrorCase{"Other", EINVAL, kRead, kGeneralFailure},
        // An I/O error is a fault in the direction of the transfer, where a device is read.
        HostErrorCase{"IoOnRead", EIO, kRead, kGeneralFailure, DeviceFault::kReadFault},
        HostErrorCase{"IoOnOpen", EIO, kOpen, kGeneralFailure, DeviceFault::kReadFault},
        HostErrorCase{"IoOnWrite", EIO, kWrite, kGeneralFailure, DeviceFault::kWriteFault},
        HostErrorCase{"IoOnFlush", EIO, kStore, kGeneralFailure, DeviceFault::kWriteFault},
        HostErrorCase{"IoOnLock", EIO, kLock, kGeneralFailure, DeviceFault::kReadFault},
        HostErrorCase{"IoInALookup", EIO, kLookup, kGeneralFailure},
        HostErrorCase{"IoOnStart", EIO, kStart, kGeneralFailure},
        HostErrorCase{"NoMedium", ENOMEDIUM, kRead, kGeneralFailure, DeviceFault::kDriveNotReady},
        HostErrorCase{"NoDevice", ENXIO, kWrite, kGeneralFailure, DeviceFault::kDriveNotReady},
        HostErrorCase{"NoMediumInALookup", ENOMEDIUM, kLookup, kGeneralFailure},
        // No room is a full disk only where written data had to be kept.
        HostErrorCase{"NoSpaceOnFlush", ENOSPC, kStore, kDiskFull},
        HostErrorCase{"QuotaOnClose", EDQUOT, kStore, kDiskFull},
        HostErrorCase{"NoSpaceOnCreate", ENOSPC, kCreate, kGeneralFailure},
        // A write in place that finds no room is a full disk too, the file-size limit with it.
        HostErrorCase{"NoSpaceOnWrite", ENOSPC, kWrite, kDiskFull},
        HostErrorCase{"QuotaOnWrite", EDQUOT, kWrite, kDiskFull},
        HostErrorCase{"FileSizeLimitOnWrite", EFBIG, kWrite, kDiskFull},
        // A directory on the way that is missing is a missing path; the last name, a file.
        HostErrorCase{"MissingDirectoryOnTheWay", ENOENT, kList, kPathNotFound},
        HostErrorCase{"NoDirectoryOnTheWay", ENOTDIR, kList, kPathNotFound},
        HostErrorCase{"MissingName", ENOENT, kLookup, kFileNotFound},
        HostErrorCase{"UnlistableDirectory", EACCES, kList, kAccessDenied},
        HostErrorCase{"UnlistableByPermission", EPERM, kList, kAccessDenied},
        HostErrorCase{"IoInAListing", EIO, kList, kGeneralFailure},
        // A lock another holds is a sharing violation.
        HostErrorCase{"LockHeld", EAGAIN, kLock, kSharingViolation},
        HostErrorCase{"LockDenied", EACCES, kLock, kSharingViolation},
        HostErrorCase{"AgainElsewhere", EAGAIN, kOpen, kGeneralFailure}),
    testing::CaseName());

TEST(LastHostError, MapsTheErrnoOfTheCallThatFailed) {
  errno = ENOSPC;
  DosStatus status = LastHostErrorStatus(HostCall::kStore, "/srv/bbs/MWORK/FAREA.DAT");
  EXPECT_TRUE(status.Is(DosCode::kDiskFull));
  EXPECT_EQ(status.hostError, ENOSPC);
  EXPECT_EQ(status.hostPath, "/srv/bbs/MWORK/FAREA.DAT");
}

// The words are the C locale's whatever the run's locale is, so that logs read alike.
TEST(HostErrorWords, GiveTheNameAndTheCLocalesText) {
  EXPECT_EQ(HostErrorWords(ENOSPC), "ENOSPC, No space left on device");
  EXPECT_EQ(HostErrorWords(ENOENT), "ENOENT, No such file or directory");
  EXPECT_EQ(HostErrorWords(EACCES), "EACCES, Permission denied");
}

}  // namespace
}  // namespace cdonline
