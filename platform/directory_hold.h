// A directory held open and exclusively by this process: while one process holds it,
// another that tries is told so (a lock file named by the directory's identity, in a
// directory only this user may write, so that no other user can fake a hold: on Linux
// locked with flock, on Windows open with no sharing, in %LOCALAPPDATA%; either ends
// with the process however it ends). The hold also pins the
// very directory that was opened, so that the files looked at through it (held_files) lie in it
// even when its name is later made to lead elsewhere.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_identity.h"

namespace platform {

enum class HoldResult {
  kHeld,           // held by this process now; `reason` names, when there is one, a
                   // process that holds a lock on the directory itself (which any
                   // user who can open it may take; see directory_hold.cpp)
  kHeldElsewhere,  // another process holds it
  kNoDirectory,    // nothing there, or not a directory
  kNotLockable,    // opened, but the file system takes no lock there (some network
                   // drives); `reason` says why. Take(..., false) still opens it.
  kFailed,         // it could not be opened; `reason` says why
};

class DirectoryHold {
 public:
  DirectoryHold() = default;
  DirectoryHold(const DirectoryHold&) = delete;
  DirectoryHold& operator=(const DirectoryHold&) = delete;
  DirectoryHold(DirectoryHold&& other) noexcept;
  DirectoryHold& operator=(DirectoryHold&& other) noexcept;
  ~DirectoryHold() { Release(); }

  // Opens the directory (links on the way followed) and holds it. With `exclusive`
  // false it is only opened (a directory that cannot be locked is still served).
  HoldResult Take(const std::string& nativePath, std::string& reason, bool exclusive = true);
  void Release();
  bool held() const { return handle_ >= 0; }
  const FileIdentity& identity() const { return identity_; }
  // The open directory, for the other pieces of platform/.
  intptr_t nativeHandle() const { return handle_; }

 private:
  intptr_t handle_ = -1;
  // On Windows: the lock file's handle while held exclusively (always -1 on Linux).
  intptr_t lock_ = -1;
  FileIdentity identity_;
};

// The name of the lock file of the directory of `id` (HoldFileName), the same on
// every side: "DEVICE-INODE.lock", in decimal.
std::string HoldFileName(const FileIdentity& id);

// Whether another process holds the directory now (it is taken and let go at once),
// or holds a lock on the directory itself.
HoldResult ProbeHold(const std::string& nativePath, std::string& reason);

}  // namespace platform
