#include "platform/file_descriptor.h"

#include <unistd.h>

namespace platform {

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
}

}  // namespace platform
