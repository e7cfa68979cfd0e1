// errno values (of the C runtime) as DOS error numbers, for what the runtime itself
// reports on Windows; the file layer maps Windows' own errors (windows_text.h).
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_errors.h"

namespace platform {

namespace {

int CommonDosError(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY: return kAccessDenied;
    case EROFS: return kWriteProtected;
    case ENOSPC:
    case EFBIG: return kDiskFull;
    case EBADF: return kFileNotOpen;
    default: return 0;
  }
}

}  // namespace

int DosErrorFromErrno(int err, bool writing) {
  if (err == EIO) return writing ? kWriteFault : kReadFault;
  int dos = CommonDosError(err);
  if (dos != 0 || err == 0) return dos;
  return writing ? kWriteFault : kReadFault;
}

int DosErrorFromOpenErrno(int err) {
  int dos = CommonDosError(err);
  if (dos != 0 || err == 0) return dos;
  return kAccessDenied;
}

std::string NativeReason(int err) {
  char buffer[256];
  buffer[0] = '\0';
  if (strerror_s(buffer, sizeof buffer, err) != 0 || buffer[0] == '\0') {
    return std::string("error ") + std::to_string(err);
  }
  return std::string(buffer);
}

}  // namespace platform
