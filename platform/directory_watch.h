// Being told when an entry of a held directory is created, renamed into it, written
// or removed (inotify on Linux), so that a service need not look at the directory
// over and over. Where the system cannot tell (a network file system, whose changes
// made on another machine go untold; no watch to be had), Notifies() is false and the
// caller looks by polling instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/directory_hold.h"

namespace platform {

class DirectoryWatch {
 public:
  DirectoryWatch() = default;
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;
  DirectoryWatch(DirectoryWatch&& other) noexcept;
  DirectoryWatch& operator=(DirectoryWatch&& other) noexcept;
  ~DirectoryWatch() { Stop(); }

  // Starts watching the directory the hold has open. False (and Notifies() false)
  // when no watch can be had there; `reason` says why.
  bool Start(const DirectoryHold& dir, std::string& reason);
  void Stop();
  bool Notifies() const { return handle_ >= 0 && notifies_; }
  // False when no watch could be had at all (a limit of the system reached), which
  // may be had later; true for a watch on a file system that cannot tell, where
  // trying again changes nothing.
  bool Running() const { return handle_ >= 0; }

  // Takes the events waiting, without waiting itself, and puts the spellings of the
  // names they concern that match `name` ignoring ASCII case in `spellings` (once
  // each). True when something may have been missed (the system's queue overflowed,
  // or the directory itself was moved or removed): look again at everything.
  bool TakeEvents(const std::string& name, std::vector<std::string>& spellings);

  // What a wait_set waits on; -1 without a watch.
  intptr_t nativeHandle() const { return handle_; }

 private:
  // Each side's own start, on a directory held and no watch running.
  bool Watch(const DirectoryHold& dir, std::string& reason);

  intptr_t handle_ = -1;
  bool notifies_ = false;
};

}  // namespace platform
