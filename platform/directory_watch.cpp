// What a directory watch does the same on every side: it is started only on a
// directory held; the watching itself is each side's own
// (linux/directory_watch_linux.cpp, windows/directory_watch_windows.cpp).
#include "platform/directory_watch.h"

#include "platform/dos_errors.h"

namespace platform {

Result<DirectoryWatch> DirectoryWatch::Start(const DirectoryHold& dir) {
  if (!dir.held()) return Failure{kPathNotFound, "watch", "", "", "the directory is not held"};
  return Watch(dir);
}

}  // namespace platform
