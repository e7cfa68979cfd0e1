// A native file descriptor owned by one object.
#pragma once

#include <cstdint>

#include "platform/owned_handle.h"

namespace platform {

// Closes a descriptor of the C library: close on Linux, the C runtime's _close on
// Windows (where a system HANDLE is CloseSystemHandle's).
struct CloseDescriptor {
  void operator()(intptr_t fd) const;
};

// An open descriptor that this object alone owns: an OwnedHandle whose number is an
// int, moved, never copied, and closed when the object goes (or on reset), so that no
// path of a run leaves one open.
class FileDescriptor : public OwnedHandle<CloseDescriptor> {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : OwnedHandle(fd) {}

  int get() const { return static_cast<int>(OwnedHandle::get()); }
  bool isOpen() const { return owns(); }
  // Closes the descriptor held (if any) and holds `fd` instead.
  void reset(int fd = -1) { OwnedHandle::reset(fd); }
  // Gives the descriptor up without closing it.
  int release() { return static_cast<int>(OwnedHandle::release()); }
};

}  // namespace platform
