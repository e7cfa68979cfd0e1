// The owned descriptor on Windows: a C runtime descriptor, closed with _close.
#include <io.h>

#include "platform/file_descriptor.h"

namespace platform {

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) _close(fd_);
  fd_ = fd;
}

}  // namespace platform
