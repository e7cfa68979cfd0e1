// errno values of the host as the DOS error numbers of the run-time error stop.
#include "platform/dos_errors.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

namespace platform {

namespace {

// The numbers that do not depend on whether the operation was an open or a transfer.
// Answers 0 for an errno that has no fixed DOS number.
int CommonDosError(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return kAccessDenied;
    case EROFS: return kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EBADF: return kFileNotOpen;
    default: return 0;
  }
}

}  // namespace

// An I/O error with no DOS counterpart of its own is a write fault (160) or a read
// fault (161), the critical errors DOS gives for a transfer that failed.
int DosErrorFromErrno(int err, bool writing) {
  if (err == EIO) return writing ? kWriteFault : kReadFault;
  int dos = CommonDosError(err);
  if (dos != 0 || err == 0) return dos;
  return writing ? kWriteFault : kReadFault;
}

// An open that fails for a reason DOS has no number for is refused access (5).
int DosErrorFromOpenErrno(int err) {
  int dos = CommonDosError(err);
  if (dos != 0 || err == 0) return dos;
  return kAccessDenied;
}

std::string NativeReason(int err) {
  char buffer[256];
  buffer[0] = '\0';
  // The GNU strerror_r answers a pointer, the XSI one an int; both are handled.
  auto answer = strerror_r(err, buffer, sizeof buffer);
  if constexpr (std::is_same_v<decltype(answer), char*>) {
    return answer != nullptr ? std::string(answer) : std::string("error ") + std::to_string(err);
  } else {
    if (answer != 0 || buffer[0] == '\0') return std::string("error ") + std::to_string(err);
    return std::string(buffer);
  }
}

}  // namespace platform
