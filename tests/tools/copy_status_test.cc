#include "tools/doscmd/copy_status.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/case_name.h"

namespace cdonline {
namespace {

struct CopyErrorCase {
  const char* name;
  int error;
  CopyStep step;
  DosCode dosCode;
};

class CopyErrors : public ::testing::TestWithParam<CopyErrorCase> {};

// The copy reports DOS codes only, and notes the errno for its complaint.
TEST_P(CopyErrors, BecomeTheDosCodeOfTheirStepNotingTheErrno) {
  EXPECT_EQ(DosCodeOf(GetParam().error, GetParam().step), GetParam().dosCode);
  EXPECT_EQ(LastCopyError(), GetParam().error);
}

using enum CopyStep;
using enum DosCode;

INSTANTIATE_TEST_SUITE_P(
    Table, CopyErrors,
    ::testing::Values(
        // The codes every step shares.
        CopyErrorCase{"ReadOnlyInTheCopy", EROFS, kAny, kWriteProtected},
        CopyErrorCase{"IoInTheCopy", EIO, kAny, kGeneralFailure},
        // The cases of one step are that step's alone.
        CopyErrorCase{"IsADirectoryInTheCopy", EISDIR, kAny, kAccessDenied},
        CopyErrorCase{"LinkLoopInTheCopy", ELOOP, kAny, kPathNotFound},
        CopyErrorCase{"LinkLoopForTheCopysFile", ELOOP, kTemporary, kPathNotFound},
        CopyErrorCase{"IsADirectoryInPlace", EISDIR, kInPlace, kAccessDenied},
        // No room is a full disk in every step, the file-size limit is not.
        CopyErrorCase{"NoSpaceInTheCopy", ENOSPC, kAny, kDiskFull},
        CopyErrorCase{"NoSpaceForTheCopysFile", ENOSPC, kTemporary, kDiskFull},
        CopyErrorCase{"FileSizeLimitInTheCopy", EFBIG, kAny, kGeneralFailure},
        // A directory that refuses a file, a kernel without unnamed files, a symbolic
        // link where a file is written in place.
        CopyErrorCase{"CopyFileRefused", EACCES, kTemporary, kAccessDenied},
        CopyErrorCase{"CopyFileNotPermitted", EPERM, kTemporary, kAccessDenied},
        CopyErrorCase{"CopyFileReadOnly", EROFS, kTemporary, kWriteProtected},
        CopyErrorCase{"NoUnnamedFiles", EISDIR, kTemporary, kGeneralFailure},
        CopyErrorCase{"LinkWrittenInPlace", ELOOP, kInPlace, kAccessDenied},
        CopyErrorCase{"IoInPlace", EIO, kInPlace, kGeneralFailure}),
    testing::CaseName());

}  // namespace
}  // namespace cdonline
