// What a directory watch is as an object, the same on every side: moved, never
// copied, and started only on a directory held; the watching itself is each side's
// own (directory_watch.cpp, windows/directory_watch_windows.cpp).
#include <utility>

#include "platform/directory_watch.h"

namespace platform {

DirectoryWatch::DirectoryWatch(DirectoryWatch&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), notifies_(other.notifies_) {}

DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&& other) noexcept {
  if (this != &other) {
    Stop();
    handle_ = std::exchange(other.handle_, -1);
    notifies_ = other.notifies_;
  }
  return *this;
}

bool DirectoryWatch::Start(const DirectoryHold& dir, std::string& reason) {
  Stop();
  if (!dir.held()) {
    reason = "the directory is not held";
    return false;
  }
  return Watch(dir, reason);
}

}  // namespace platform
