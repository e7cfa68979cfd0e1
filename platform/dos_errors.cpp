// errno values as the DOS error numbers of the run-time error stop, the same on every
// side: on Linux for the system's own errors, on Windows for what the C runtime
// reports (the Windows file layer maps Windows' own errors, windows_text.h). What the
// system says in words for an errno is each side's own (dos_errors.cpp,
// windows/dos_errors_windows.cpp).
#include <cerrno>

#include "platform/dos_errors.h"

namespace platform {

namespace {

// The numbers that do not depend on whether the operation was an open or a transfer.
// Answers 0 for an errno that has no fixed DOS number. ELOOP, ETXTBSY and EDQUOT are
// not in every C runtime's errno.h.
int CommonDosError(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
#ifdef ELOOP
    case ELOOP:
#endif
      return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
    case EBUSY: return kAccessDenied;
    case EROFS: return kWriteProtected;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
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

}  // namespace platform
