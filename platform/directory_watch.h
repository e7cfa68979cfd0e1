// Being told when an entry of a held directory is created, renamed into it, written
// or removed (inotify on Linux), so that a service need not look at the directory
// over and over. Where the system cannot tell (a network file system, whose changes
// made on another machine go untold), the watch is had but does not notify, and the
// caller looks by polling instead; where no watch can be had (a limit of the system
// reached), Start fails, and may succeed later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/directory_hold.h"
#include "platform/owned_handle.h"
#include "platform/result.h"

namespace platform {

class DirectoryWatch {
 public:
  // Starts watching the directory the hold has open. The failure says why no watch
  // can be had there.
  static Result<DirectoryWatch> Start(const DirectoryHold& dir);

  // False for a watch on a file system that cannot tell, where trying again changes
  // nothing; `silence` says why.
  bool notifies() const { return silence_.empty(); }
  const std::string& silence() const { return silence_; }

  // Takes the events waiting, without waiting itself, and puts the spellings of the
  // names they concern that match `name` ignoring ASCII case in `spellings` (once
  // each). True when something may have been missed (the system's queue overflowed,
  // or the directory itself was moved or removed): look again at everything.
  bool TakeEvents(const std::string& name, std::vector<std::string>& spellings);

  // What a wait_set waits on.
  intptr_t nativeHandle() const { return handle_.get(); }

 private:
  // Ends the watch: each side's own.
  struct StopWatching {
    void operator()(intptr_t handle) const;
  };
  DirectoryWatch() = default;
  // Each side's own start, on a directory held.
  static Result<DirectoryWatch> Watch(const DirectoryHold& dir);

  OwnedHandle<StopWatching> handle_;
  std::string silence_;
};

}  // namespace platform
