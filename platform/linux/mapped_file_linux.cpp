// Mapped files on Linux: mmap of the page cache's pages, zero pages past the file's
// end, madvise(MADV_DONTNEED) to let read pages go (the page cache keeps them), munmap.
//
// A file cut short under a mapping raises SIGBUS where a page past its new end is
// read. Every live mapping is listed, and a handler put there at the first mapping
// lays zero pages over a listed mapping from the page of the fault to its end and
// notes the cut, so that the read goes on and its reader reads those bytes again. A
// SIGBUS that is not ours goes to the handler there before: ours puts it back, and the
// fault comes back to it (a signal sent is raised again).
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/mapped_file_internal.h"

namespace platform::mapped_file_internal {

namespace {

struct LiveMapping {
  std::atomic<uintptr_t> start{0};  // 0: a free entry
  std::atomic<size_t> length{0};
  std::atomic<bool> cut{false};
};
LiveMapping gLive[16];
struct sigaction gBefore;

// Zero pages, read only, over mapping[from, to) (multiples of the page).
bool ZeroPages(uintptr_t from, uintptr_t to) {
  return from >= to || mmap(reinterpret_cast<void*>(from), to - from, PROT_READ,
                            MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
}

void OnBusError(int, siginfo_t* info, void*) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (LiveMapping& live : gLive) {
    const uintptr_t start = live.start.load(std::memory_order_acquire);
    const size_t length = live.length.load(std::memory_order_relaxed);
    if (info->si_code <= 0 || start == 0 || at < start || at - start >= length) continue;
    live.cut.store(true, std::memory_order_release);  // before a reader can see a zero
    if (!ZeroPages(at / MappingPage() * MappingPage(), start + length)) break;
    return;
  }
  sigaction(SIGBUS, &gBefore, nullptr);
  if (info->si_code <= 0) raise(SIGBUS);
}

bool Listed(void* mapping, size_t length) {
  static std::once_flag handled;
  static bool handler = false;
  std::call_once(handled, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    handler = sigaction(SIGBUS, &action, &gBefore) == 0;
  });
  for (LiveMapping& live : gLive) {
    uintptr_t free = 0;
    if (!handler || live.start.load(std::memory_order_relaxed) != 0) continue;
    live.length.store(length, std::memory_order_relaxed);
    live.cut.store(false, std::memory_order_relaxed);
    if (live.start.compare_exchange_strong(free, reinterpret_cast<uintptr_t>(mapping),
                                           std::memory_order_release))
      return true;
  }
  return false;
}

LiveMapping* Entry(void* mapping) {
  for (LiveMapping& live : gLive)
    if (live.start.load(std::memory_order_acquire) == reinterpret_cast<uintptr_t>(mapping))
      return &live;
  return nullptr;
}

}  // namespace

size_t MappingPage() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

void* MapPages(const FileDescriptor& fd, size_t length, uint64_t size, int& error) {
  void* const mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (mapping == MAP_FAILED) {
    error = errno;
    return nullptr;
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
  const uintptr_t end = start + (size + MappingPage() - 1) / MappingPage() * MappingPage();
  if (!ZeroPages(end, start + length))
    error = errno;
  else if (Listed(mapping, length))
    return mapping;
  else
    error = ENOMEM;  // unlisted, a cut could end the process
  munmap(mapping, length);
  return nullptr;
}

void ReleasePages(void* mapping, size_t from, size_t to) {
  madvise(static_cast<uint8_t*>(mapping) + from, to - from, MADV_DONTNEED);
}

void UnmapPages(void* mapping, size_t length) {
  if (LiveMapping* live = Entry(mapping)) live->start.store(0, std::memory_order_release);
  munmap(mapping, length);
}

bool PagesCut(void* mapping) {
  const LiveMapping* live = Entry(mapping);
  return live != nullptr && live->cut.load(std::memory_order_acquire);
}

}  // namespace platform::mapped_file_internal
