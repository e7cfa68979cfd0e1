// What a child does the same on every side: its last output read once it has ended.
// Starting, reading and ending it are each side's own (linux/child_process_linux.cpp,
// windows/child_process_windows.cpp).
#include "platform/child_process.h"

namespace platform {

void ChildProcess::ReadLast(OwnedHandle<>& pipe, std::string& out, size_t limit) {
  if (ReadPipe(pipe, out, limit)) pipe.reset();
}

}  // namespace platform
