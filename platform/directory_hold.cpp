#include "platform/directory_hold.h"
#include "platform/retry_interrupted.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

HoldResult DirectoryHold::Take(const std::string& nativePath, std::string& reason, bool exclusive) {
  Release();
  // O_DIRECTORY: a FIFO or device at the name is never opened, so never waited on.
  int fd = RetryInterrupted(
      [&] { return open(nativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) {
    int e = errno;
    reason = std::strerror(e);
    return e == ENOENT || e == ENOTDIR ? HoldResult::kNoDirectory : HoldResult::kFailed;
  }
  if (exclusive) {
    int r = RetryInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); });
    if (r != 0) {
      int e = errno;
      close(fd);
      reason = std::strerror(e);
      return e == EWOULDBLOCK ? HoldResult::kHeldElsewhere : HoldResult::kNotLockable;
    }
  }
  struct stat st;
  if (RetryInterrupted([&] { return fstat(fd, &st); }) != 0) {
    reason = std::strerror(errno);
    close(fd);
    return HoldResult::kFailed;
  }
  identity_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  handle_ = fd;
  return HoldResult::kHeld;
}

void DirectoryHold::Release() {
  if (handle_ >= 0) close(static_cast<int>(handle_));  // the lock goes with the descriptor
  handle_ = -1;
  identity_ = {};
}

}  // namespace platform
