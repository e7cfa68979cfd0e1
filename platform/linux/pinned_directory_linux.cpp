// The pinned directory's descriptor on Linux: opened once, never closed, and reached
// through /proc/self/fd, which leads to the very directory open whatever its name
// leads to now.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/pinned_directory_internal.h"
#include "platform/retry_interrupted.h"

namespace platform {

Result<DirectoryHeldForRun> HoldDirectoryForRun(const std::string& nativePath) {
  int fd = RetryInterrupted(
      [&] { return open(nativePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
  struct stat st;
  if (fd < 0 || RetryInterrupted([&] { return fstat(fd, &st); }) != 0) {
    int err = errno;
    if (fd >= 0) close(fd);
    int dosError = err == ENOENT || err == ENOTDIR ? kPathNotFound : DosErrorFromOpenErrno(err);
    return Failure{dosError, {}, {}, {}, NativeReason(err)};
  }
  DirectoryHeldForRun held{"/proc/self/fd/" + std::to_string(fd),
                           {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}};
  struct stat through;
  if (RetryInterrupted([&] { return stat(held.reaching.c_str(), &through); }) != 0 ||
      through.st_ino != st.st_ino || through.st_dev != st.st_dev) {
    close(fd);
    return Failure{kPathNotFound,
                   {},
                   {},
                   {},
                   "the directory cannot be reached through /proc/self/fd (is /proc mounted?)"};
  }
  return held;  // the descriptor stays open until the process ends
}

}  // namespace platform
