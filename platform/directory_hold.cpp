// What a directory hold is as an object, the same on every side: moved, never copied,
// let go when it goes; the name of its lock file; and the probe, a hold taken and let
// go at once. Taking and
// letting go are each side's own (directory_hold.cpp, windows/directory_hold_windows.cpp).
#include <utility>

#include "platform/directory_hold.h"

namespace platform {

DirectoryHold::DirectoryHold(DirectoryHold&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      lock_(std::exchange(other.lock_, -1)),
      identity_(other.identity_) {}

DirectoryHold& DirectoryHold::operator=(DirectoryHold&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
    lock_ = std::exchange(other.lock_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

std::string HoldFileName(const FileIdentity& id) {
  return std::to_string(id.device) + "-" + std::to_string(id.inode) + ".lock";
}

HoldResult ProbeHold(const std::string& nativePath, std::string& reason) {
  DirectoryHold probe;
  reason.clear();
  HoldResult result = probe.Take(nativePath, reason);
  return result == HoldResult::kHeld && !reason.empty() ? HoldResult::kHeldElsewhere : result;
}

}  // namespace platform
