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
#include "platform/owned_handle.h"
#include "platform/result.h"

namespace platform {

// Why a directory could not be held.
enum class HoldProblem {
  kHeldElsewhere,  // another process holds it
  kNoDirectory,    // nothing there, or not a directory
  kNotLockable,    // opened, but the file system takes no lock there (some network
                   // drives), or no lock file can be had; Take(..., false) still opens it
  kFailed,         // it could not be opened
};

// The words of each problem: "another process holds it", "no directory", ...
const char* HoldProblemWords(HoldProblem problem);

struct HoldFailure {
  HoldProblem problem = HoldProblem::kFailed;
  std::string reason;  // the system's reason, or our own words naming what failed
};

class DirectoryHold {
 public:
  // Opens the directory (links on the way followed) and holds it. With `exclusive`
  // false it is only opened (a directory that cannot be locked is still served).
  static Result<DirectoryHold, HoldFailure> Take(const std::string& nativePath,
                                                 bool exclusive = true);

  // False only for a hold moved from.
  bool held() const { return directory_.owns(); }
  const FileIdentity& identity() const { return identity_; }
  // A process that holds a lock on the directory itself, which any user who can open
  // it may take (see linux/directory_hold_linux.cpp), in words: "process 42 (petrel-bridge),
  // user bbs holds a lock on the directory itself; ..."; empty when there is none.
  const std::string& lockOnDirectory() const { return lockOnDirectory_; }
  // The open directory, for the other pieces of platform/.
  intptr_t nativeHandle() const { return directory_.get(); }

 private:
  // Removes the lock file while it is still held, then closes it: each side's own.
  struct LetLockGo {
    void operator()(intptr_t lock) const;
  };
  DirectoryHold() = default;

  OwnedHandle<> directory_;
  // The lock file while held exclusively; let go before the directory is closed.
  OwnedHandle<LetLockGo> lock_;
  FileIdentity identity_;
  std::string lockOnDirectory_;
};

// The name of the lock file of the directory of `id`, the same on every side:
// "DEVICE-INODE.lock", in decimal.
std::string HoldFileName(const FileIdentity& id);

// Whether another process holds the directory now (it is taken and let go at once),
// or holds a lock on the directory itself (kHeldElsewhere then, with its words).
Result<void, HoldFailure> ProbeHold(const std::string& nativePath);

}  // namespace platform
