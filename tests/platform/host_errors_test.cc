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

TEST_P(HostErrors, BecomeTheDosStatusOfTheirCall) {
  DosStatus status = HostErrorStatus(GetParam().error, GetParam().call);
  EXPECT_EQ(status.dosCode, GetParam().dosCode);
  EXPECT_EQ(status.deviceFault, GetParam().fault);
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
        HostErrorCase{"ReadOnlyInTheCopy", EROFS, kCopy, kWriteProtected},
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
        HostErrorCase{"IoInTheCopy", EIO, kCopy, kGeneralFailure},
        HostErrorCase{"NoMedium", ENOMEDIUM, kRead, kGeneralFailure, DeviceFault::kDriveNotReady},
        HostErrorCase{"NoDevice", ENXIO, kWrite, kGeneralFailure, DeviceFault::kDriveNotReady},
        HostErrorCase{"NoMediumInALookup", ENOMEDIUM, kLookup, kGeneralFailure},
        // No room is a full disk only where written data had to be kept.
        HostErrorCase{"NoSpaceOnFlush", ENOSPC, kStore, kDiskFull},
        HostErrorCase{"QuotaOnClose", EDQUOT, kStore, kDiskFull},
        HostErrorCase{"NoSpaceInTheCopy", ENOSPC, kCopy, kDiskFull},
        HostErrorCase{"NoSpaceOnCreate", ENOSPC, kCreate, kGeneralFailure},
        HostErrorCase{"NoSpaceForTheCopysFile", ENOSPC, kCopyTemporary, kDiskFull},
        // doscmd's copy: a directory that refuses a file, a kernel without unnamed files, a
        // symbolic link where a file is written in place.
        HostErrorCase{"CopyFileRefused", EACCES, kCopyTemporary, kAccessDenied},
        HostErrorCase{"CopyFileNotPermitted", EPERM, kCopyTemporary, kAccessDenied},
        HostErrorCase{"CopyFileReadOnly", EROFS, kCopyTemporary, kWriteProtected},
        HostErrorCase{"NoUnnamedFiles", EISDIR, kCopyTemporary, kGeneralFailure},
        HostErrorCase{"LinkWrittenInPlace", ELOOP, kCopyInPlace, kAccessDenied},
        HostErrorCase{"IoInPlace", EIO, kCopyInPlace, kGeneralFailure},
        // A lock another holds is a sharing violation.
        HostErrorCase{"LockHeld", EAGAIN, kLock, kSharingViolation},
        HostErrorCase{"LockDenied", EACCES, kLock, kSharingViolation},
        HostErrorCase{"AgainElsewhere", EAGAIN, kOpen, kGeneralFailure}),
    testing::CaseName());

TEST(LastHostError, MapsTheErrnoOfTheCallThatFailed) {
  errno = ENOSPC;
  EXPECT_TRUE(LastHostErrorStatus(HostCall::kStore).Is(DosCode::kDiskFull));
}

}  // namespace
}  // namespace cdonline
