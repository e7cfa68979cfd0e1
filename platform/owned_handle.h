// A system handle owned by one object: a descriptor on Linux, a HANDLE on Windows, kept
// as an intptr_t so that a header both sides share can hold one. Moved, never copied,
// and given to its closer when the object goes (or on reset), so that an object made
// of such members owns itself and its moves are the generated ones.
#pragma once

#include <cstdint>
#include <utility>

namespace platform {

// Closes a descriptor (close) or a handle (CloseHandle): each side's own.
struct CloseSystemHandle {
  void operator()(intptr_t handle) const;
};

template <typename Close = CloseSystemHandle> class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(intptr_t handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  // -1 when it owns none.
  intptr_t get() const { return handle_; }
  bool owns() const { return handle_ >= 0; }
  // Closes the handle owned (if any) and owns `handle` instead.
  void reset(intptr_t handle = -1) {
    if (handle_ >= 0 && handle_ != handle) Close{}(handle_);
    handle_ = handle;
  }
  // Gives the handle up without closing it.
  intptr_t release() { return std::exchange(handle_, -1); }

 private:
  intptr_t handle_ = -1;
};

}  // namespace platform
