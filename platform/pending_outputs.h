// The new files of outputs not yet closed, the same on every side: a fixed table that
// the exit, a signal handler (Linux) or the console's control handler (Windows, a
// thread of its own) walks without allocating or locking, so that they are removed
// however the run ends. Each side gives its own path characters, descriptor or handle
// and the calls that close and remove. Used inside platform/ only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

template <typename Char, typename Handle, size_t kPathSize> class PendingOutputs {
 public:
  static constexpr int kSlots = 8;
  // Lock-free, so a signal handler may use them.
  static_assert(std::atomic<int>::is_always_lock_free);
  static_assert(std::atomic<Handle>::is_always_lock_free);

  explicit PendingOutputs(Handle none) : none_(none) {
    for (Slot& s : slots_) s.handle = none;
  }

  // A slot for a new file at `path`, taken before the file exists, so that no moment
  // leaves a file the clean-up does not know of; -1 when none is free or the path
  // too long.
  int Claim(std::basic_string_view<Char> path) {
    if (path.size() >= kPathSize) return -1;
    for (int i = 0; i < kSlots; ++i) {
      Slot& s = slots_[i];
      if (s.used.load()) continue;
      std::memcpy(s.path, path.data(), path.size() * sizeof(Char));
      s.path[path.size()] = 0;
      s.handle = none_;
      // A handler that sees the slot used sees its whole path.
      s.used = 1;
      return i;
    }
    return -1;
  }
  // The new file's descriptor or handle, closed by the clean-up while it is here.
  void SetHandle(int slot, Handle handle) {
    if (slot >= 0 && slot < kSlots) slots_[slot].handle = handle;
  }
  // The new file is closed (by its owner): the clean-up only removes it.
  void ForgetHandle(int slot) { SetHandle(slot, none_); }
  // The new file is in place or gone: the slot is free again.
  void Release(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    slots_[slot].handle = none_;
    slots_[slot].used = 0;
  }
  // Closes and removes every new file still here.
  template <typename Close, typename Remove> void RemoveAll(Close close, Remove remove) {
    for (Slot& s : slots_) {
      if (!s.used.load()) continue;
      Handle h = s.handle.exchange(none_);
      if (h != none_) close(h);
      remove(s.path);
      s.used = 0;
    }
  }

 private:
  struct Slot {
    std::atomic<int> used{0};
    std::atomic<Handle> handle;
    Char path[kPathSize] = {};
  };
  Slot slots_[kSlots];
  Handle none_;
};

}  // namespace platform
