// Host errors as the DOS error numbers that the run-time error stop reports.
#pragma once

#include <string>

namespace platform {

// DOS and run-time error numbers used by the host layer.
enum DosError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadPastEnd = 100,  // record read short
  kDiskFull = 101,     // record written short
  kFileNotOpen = 103,
  kWriteProtected = 150,  // critical error 0
  kWriteFault = 160,      // critical error 10
  kReadFault = 161,       // critical error 11
};

// errno -> DOS number. `writing` selects 160 rather than 161 for EIO.
// ENOENT gives 2 here; the path layer turns it into 3 when a directory on the way
// is missing.
int DosErrorFromErrno(int err, bool writing);
// errno of a failed open or create -> DOS number; an errno without a DOS number of
// its own gives 5 (access denied) rather than a read or write fault.
int DosErrorFromOpenErrno(int err);

// The host's words for an errno value.
std::string NativeReason(int err);

}  // namespace platform
