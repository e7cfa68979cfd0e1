// The caller-log search: the log read in large blocks, one vector pass over each
// block, and the line of every flag judged once by the line rules.
//
// A line can only matter when a byte of its kept part (its first 255 bytes) starts
// the key (see caller_log_kernels.cpp). For a flag the search checks that the bytes
// from there, stripped, begin with the key, and drops it at once where a digit
// follows a key that ends in one (caller 1's key in caller 12's line: the commonest
// flag of a busy log). Otherwise it finds the line's start from the last CR in the
// 256 bytes below (a byte 255 or more into its line is never kept) and reads that
// line, in place, with the line rules.
//
// The last line holding key and marker decides, and a caller's last call is mostly
// near the log's end: so the search first reads the last few blocks backwards and
// stops at the first one holding such a line. That line decides when no Ctrl-Z (the
// log's end) stands before it, which one plain pass for Ctrl-Z over the blocks below
// shows. Otherwise it reads the log forward from its start, to the first Ctrl-Z, the
// end of the reads, or the blocks read backwards (in two halves at once when that is
// long); so it does when the log changes size under it.
//
// Memory stays constant: a buffer of a block with a page below it (the history a flag
// looks back on, up to 256 bytes) and the lookahead above (a flagged line reaches up
// to 255 bytes past the flag), one for each thread, made once for the whole search. Blocks are read
// at multiples of the block size into a page-aligned place: the copy from the page cache is whole
// pages onto whole pages.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "generator/caller_log_internal.h"
#include "platform/processor.h"

namespace generator {

using namespace common;

namespace caller_log {

namespace {

constexpr size_t kPage = 4096;  // the bytes held below a block
constexpr size_t kAhead = 256;  // the bytes held above the last flag judged
constexpr size_t kPad = 256;    // readable bytes past the data, for the kernel's loads
constexpr int kBackwardBlocks = 8;
constexpr int64_t kNoLimit = INT64_MAX / 2;  // beyond any log offset

struct Search {
  std::string_view key;
  Pattern pattern;
  FindFlags find;
  const ReadAt& read;
  size_t block;
  uint8_t* buffers[2];  // one for each half of a pass, of a page, a block and kAhead
};

struct Result {
  int32_t speed = 0;
  bool matched = false;  // a line set the speed
  bool ctrlZ = false;    // the part read holds a Ctrl-Z
  int64_t judged = -1;   // the start of the line judged last
};

// A page-aligned buffer of `size` bytes and the padding, left as it comes: the pages
// never read into are never touched (a short log takes little memory).
struct Buffer {
  std::unique_ptr<uint8_t[]> storage;
  uint8_t* b;
  explicit Buffer(size_t size) : storage(new uint8_t[size + kPad + kPage]) {
    b = storage.get() + (kPage - reinterpret_cast<uintptr_t>(storage.get()) % kPage);
  }
};

// Where the key ends in b[f..end) when the bytes from b[f], stripped, begin with it;
// 0 when they do not. Where the key does start in a line's stripped kept part, b[f]
// is kept whole, so stripping from it removes what stripping the line does.
size_t KeyEnd(const uint8_t* b, size_t f, size_t end, std::string_view key) {
  size_t j = 0, i = f;
  while (j < key.size() && i < end) {
    const size_t skip = SequenceAt(b, i, end);  // a byte kept, compared with the key's next
    if (skip == 0 && b[i] != static_cast<uint8_t>(key[j++])) return 0;
    i += std::max<size_t>(skip, 1);
  }
  return j == key.size() ? i : 0;
}

// Whether a line starts at log offset q (a line ends at CR, with one LF after it);
// b[q - base] is held with the two bytes below it.
bool LineStartsAt(const uint8_t* b, int64_t base, int64_t q) {
  if (q <= 0) return q == 0;
  const uint8_t* p = b + (q - base);
  return (p[-1] == kCR && p[0] != kLF) || (q >= 2 && p[-1] == kLF && p[-2] == kCR);
}

// The last CR in b[0..n), or nullptr.
const uint8_t* LastCR(const uint8_t* b, size_t n) {
#if defined(_WIN32)  // the C library of Windows has no memrchr
  while (n > 0)
    if (b[--n] == kCR) return b + n;
  return nullptr;
#else
  return static_cast<const uint8_t*>(memrchr(b, kCR, n));
#endif
}

// Whether b[f] starts the whole key, unbroken, with a digit right after it, the key
// ending in one: not the key there (caller 1's key in caller 12's line), unless the
// line starts exactly 255 bytes before the digit, which the cut drops. The commonest
// flag of a busy log, dropped here without a look at the line.
inline bool KeyAndDigit(std::string_view key, const uint8_t* b, int64_t base, size_t f,
                        size_t end) {
  const size_t after = f + key.size();
  if (after >= end || !IsDigit(b[after]) || !IsDigit(key.back())) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (b[f + i] != static_cast<uint8_t>(key[i])) return false;
  return !LineStartsAt(b, base, base + static_cast<int64_t>(after - kMaxLine));
}

// Judges the line holding b[f] (log offset base + f), b[..end) held, unless no key
// starts there, b[f] lies past its line's kept part or the line was judged last.
void JudgeFlag(const Search& s, const uint8_t* b, int64_t base, size_t f, size_t end, Result& r) {
  if (KeyEnd(b, f, end, s.key) == 0) return;
  const int64_t at = base + static_cast<int64_t>(f);
  const size_t back = static_cast<size_t>(std::min<int64_t>(at, kMaxLine + 1));
  const uint8_t* cr = LastCR(b + f - back, back);
  if (cr == nullptr && back > kMaxLine) return;  // the line starts 255 or more bytes back
  size_t line = cr == nullptr ? f - back : static_cast<size_t>(cr - b) + 1;
  if (cr != nullptr && b[line] == kLF) ++line;  // line <= f + 1
  if (line > f || f - line >= kMaxLine || base + static_cast<int64_t>(line) == r.judged) return;
  r.judged = base + static_cast<int64_t>(line);
  size_t n = std::min(line + kMaxLine, end) - f;  // the kept part from b[f]: to CR or Ctrl-Z
  for (const uint8_t stop : {kCR, kCtrlZ})
    if (const void* p = std::memchr(b + f, stop, n))
      n = static_cast<size_t>(static_cast<const uint8_t*>(p) - b) - f;
  const std::string_view kept(reinterpret_cast<const char*>(b + line), f - line + n);
  if (LineSetsSpeed(kept, s.key, r.speed)) r.matched = true;
}

// Judges the flags of b[from..to) in order, b[..end) held at log offset base: false
// at a Ctrl-Z.
bool Scan(const Search& s, const uint8_t* b, int64_t base, size_t from, size_t to, size_t end,
          Result& r) {
  Flagged found[kBatch + 1];
  for (size_t at = from; at < to;) {
    const size_t n = s.find(b, at, to, s.pattern, found);
    for (size_t i = 0; i < n; ++i)
      for (uint64_t flags = found[i].flags; flags != 0; flags &= flags - 1) {
        const size_t f = found[i].at + static_cast<size_t>(__builtin_ctzll(flags));
        if (b[f] == kCtrlZ) return false;
        if (!KeyAndDigit(s.key, b, base, f, end)) JudgeFlag(s, b, base, f, end, r);
      }
  }
  return true;
}

// The flags of log[start, limit) in order, read forward up to the first Ctrl-Z or the
// end of the reads; the page below each block is carried over from the block before.
// `start` is 0 or a multiple of the block size of a page or more.
Result Forward(const Search& s, uint8_t* const b, uint64_t start, int64_t limit) {
  Result r;
  int64_t base = static_cast<int64_t>(start) - static_cast<int64_t>(kPage);  // of b[0]
  if (start > 0) s.read(start - kPage, b, kPage);                            // the page below
  for (size_t scan = kPage;; scan = kPage - kAhead) {
    const size_t got = s.read(static_cast<uint64_t>(base) + kPage, b + kPage, s.block);
    const size_t end = kPage + got;
    const bool last = got < s.block || base + static_cast<int64_t>(end - kAhead) >= limit;
    const size_t to =
        static_cast<size_t>(std::min<int64_t>(got < s.block ? end : end - kAhead, limit - base));
    r.ctrlZ = !Scan(s, b, base, std::max<int64_t>(scan, -base), to, end, r);
    if (r.ctrlZ || last) return r;
    std::memmove(b, b + end - kPage, kPage);
    base += static_cast<int64_t>(end - kPage);
  }
}

// Runs `lower` here and `upper` on a second thread at the same time (platform.h).
template <typename Lower, typename Upper> void InTwoHalves(Lower lower, Upper upper) {
  struct Halves {
    Lower& lower;
    Upper& upper;
  } halves{lower, upper};
  platform::RunTogether([](void* h) { static_cast<Halves*>(h)->lower(); },
                        [](void* h) { static_cast<Halves*>(h)->upper(); }, &halves);
}

// The flags below `limit` read forward: a log of 8 blocks or more in two halves at
// once, the upper one by a second thread. The copy from the page cache costs about
// as much as the scan, and two cores copy twice as fast as one.
int32_t ForwardBelow(const Search& s, int32_t speedParameter, int64_t limit) {
  const uint64_t half = static_cast<uint64_t>(limit / 2) / s.block * s.block;
  if (limit == kNoLimit || s.block < kPage || half < 4 * s.block) {
    const Result all = Forward(s, s.buffers[0], 0, limit);
    return all.matched ? all.speed : speedParameter;
  }
  Result low, high;
  InTwoHalves([&] { low = Forward(s, s.buffers[0], 0, static_cast<int64_t>(half)); },
              [&] { high = Forward(s, s.buffers[1], half, limit); });
  if (high.matched && !low.ctrlZ) return high.speed;
  return low.matched ? low.speed : speedParameter;
}

// Whether log[from, to) is there and holds no Ctrl-Z.
bool NoCtrlZ(const Search& s, uint8_t* b, uint64_t from, uint64_t to) {
  for (uint64_t at = from; at < to; at += s.block) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(s.block, to - at));
    if (s.read(at, b, want) < want || std::memchr(b, kCtrlZ, want)) return false;
  }
  return true;
}

// Whether log[0..limit) is there and holds no Ctrl-Z: when long, in two halves at once.
bool NoCtrlZBelow(const Search& s, uint64_t limit) {
  const uint64_t half = limit / 2 / s.block * s.block;
  if (s.block < kPage || half < 4 * s.block) return NoCtrlZ(s, s.buffers[0], 0, limit);
  bool low = false, high = false;
  InTwoHalves([&] { low = NoCtrlZ(s, s.buffers[0], 0, half); },
              [&] { high = NoCtrlZ(s, s.buffers[1], half, limit); });
  return low && high;
}

// The last blocks backwards, each with the page below and the lookahead above, up to
// the first holding a line that sets the speed; otherwise forward.
int32_t Backward(const Search& s, int32_t speedParameter, uint64_t size) {
  uint64_t hi = size;
  Result r;
  for (int n = 0; hi > 0 && n < kBackwardBlocks && !r.matched && !r.ctrlZ; ++n) {
    const uint64_t lo = (hi - 1) / s.block * s.block;
    const uint64_t from = lo >= kPage ? lo - kPage : 0;
    const size_t want = static_cast<size_t>(std::min(size, hi + kAhead) - from);
    if (s.read(from, s.buffers[0], want) < want) break;  // the log shrank
    r.ctrlZ = !Scan(s, s.buffers[0], static_cast<int64_t>(from), lo - from, hi - from, want, r);
    if (!r.matched && !r.ctrlZ) hi = lo;
  }
  // A matching line decides unless a Ctrl-Z below ends the log first.
  if (r.matched && !r.ctrlZ && NoCtrlZBelow(s, (hi - 1) / s.block * s.block)) return r.speed;
  if (hi == 0) return speedParameter;
  return ForwardBelow(s, speedParameter, hi == size ? kNoLimit : static_cast<int64_t>(hi));
}

}  // namespace

int32_t SearchLog(int32_t speedParameter, std::string_view key, const ReadAt& read, uint64_t size,
                  size_t blockSize, Kernel kernel) {
  if (speedParameter == 0) return 0;
  const FindFlags find = KernelFor(kernel);
  if (!KeyCanOccur(key) || find == nullptr) return speedParameter;
  const size_t block = std::max<size_t>(blockSize, 1);
  Buffer low(kPage + block + kAhead), high(kPage + block + kAhead);
  const Search s{key, PatternFor(key), find, read, block, {low.b, high.b}};
  return size == 0 ? ForwardBelow(s, speedParameter, kNoLimit) : Backward(s, speedParameter, size);
}

}  // namespace caller_log

ErrorOr<int32_t> FindConnectSpeed(int32_t speedParameter, std::string_view key,
                                  const platform::InputStream& log) {
  if (speedParameter == 0) return 0;
  const uint64_t size = PETREL_TRY_AT(FaultAddress::kCallerLogSize, platform::StreamSize(log));
  // A failed read ends the reads (of either thread); the search then fails with it.
  std::mutex mutex;
  platform::Result<void> failure;
  const caller_log::ReadAt read = [&](uint64_t offset, uint8_t* dst, size_t n) {
    size_t filled = 0;
    while (filled < n) {
      platform::Result<size_t> got =
          platform::ReadBlockAt(log, offset + filled, {dst + filled, n - filled});
      if (!got.ok()) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (failure.ok()) failure = std::move(got).TakeFailure();
        break;
      }
      if (got.value() == 0) break;
      filled += got.value();
    }
    return filled;
  };
  const int32_t speed =
      caller_log::SearchLog(speedParameter, key, read, size, caller_log::kBlockSize);
  PETREL_TRY_AT(FaultAddress::kCallerLogRead, std::move(failure));
  return speed;
}

}  // namespace generator
