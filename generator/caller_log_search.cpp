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
// end of the reads, or the blocks read backwards (in parts, by two threads at once,
// when that is long); so it does when the log changes size under it.
//
// Memory stays constant: each thread of a search reads the log into a buffer of its
// own, made once for the whole search, a block at a time with the bytes below it (the
// history a flag looks back on, up to 256 bytes) and above it (a flagged line reaches
// up to 255 bytes past the flag), at the same place in a page as in the file, so that
// the copy from the page cache is whole pages onto whole pages.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "generator/caller_log_internal.h"
#include "platform/processor.h"

namespace generator {

using namespace common;

namespace caller_log {

namespace {

// A page; the bytes held below a block and above it; readable bytes past a part, for
// the kernel's loads.
constexpr size_t kPage = 4096, kBelow = 256, kAhead = 256, kPad = 256;
// The blocks read backwards first; an offset beyond any log's.
constexpr uint64_t kBackwardBlocks = 8, kNoLimit = INT64_MAX / 2;

// One thread's reading of the log.
struct Reader {
  const ReadAt& read;
  std::unique_ptr<uint8_t[]> storage;  // pages never read into are never touched
};

// log[offset, offset + n) (fewer bytes only where the log ends) and kPad readable bytes
// after them, until the reader's next view.
std::span<const uint8_t> View(Reader& r, uint64_t offset, size_t n) {
  uint8_t* const dst = r.storage.get() + kPage + offset % kPage -
                       reinterpret_cast<uintptr_t>(r.storage.get()) % kPage;
  return {dst, r.read(offset, dst, n)};
}

struct Search {
  std::string_view key;
  Pattern pattern;
  FindFlags find;
  size_t block;
  Reader* readers[2];  // one for each half of a pass
};

// What a pass found: the speed and whether a line set it; whether the log ends in the
// part read (a Ctrl-Z, or its end short of the part's limit: it was cut short); the
// start of the line judged last.
struct Found {
  int32_t speed = 0;
  bool matched = false, ends = false;
  int64_t judged = -1;
};

// Where the key ends in b[f..end) when the bytes from b[f], stripped, begin with it;
// 0 when they do not. Where the key does start in a line's stripped kept part, b[f]
// is kept whole, so stripping from it removes what stripping the line does.
size_t KeyEnd(const uint8_t* b, size_t f, size_t end, std::string_view key) {
  size_t j = 0, i = f;
  while (j < key.size() && i < end) {
    // A byte kept, compared with the key's next; a byte equal to it is kept, as the key
    // holds no lead: the commonest case, told without a look for a sequence.
    const size_t skip = b[i] == static_cast<uint8_t>(key[j]) ? 0 : SequenceAt(b, i, end);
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
  const auto cr = std::find(std::make_reverse_iterator(b + n), std::make_reverse_iterator(b), kCR);
  return cr.base() == b ? nullptr : cr.base() - 1;
#else
  return static_cast<const uint8_t*>(memrchr(b, kCR, n));
#endif
}

// Judges the line holding b[f] (log offset base + f), b[..end) held, unless no key
// starts there, b[f] lies past its line's kept part or the line was judged last.
void JudgeFlag(const Search& s, const uint8_t* b, int64_t base, size_t f, size_t end, Found& r) {
  const size_t key = KeyEnd(b, f, end, s.key);
  // The whole key, unbroken, with a digit right after it, the key ending in one: not the
  // key there (caller 1's key in caller 12's line), unless the line starts exactly 255
  // bytes before the digit, which the cut drops. The commonest flag of a busy log,
  // dropped here without a look at the line.
  if (key == 0 ||
      (key == f + s.key.size() && key < end && IsDigit(b[key]) && IsDigit(s.key.back()) &&
       !LineStartsAt(b, base, base + static_cast<int64_t>(key - kMaxLine))))
    return;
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
          Found& r) {
  Flagged found[kBatch + 1];
  for (size_t at = from; at < to;) {
    const size_t n = s.find(b, at, to, s.pattern, found);
    for (size_t i = 0; i < n; ++i)
      for (uint64_t flags = found[i].flags; flags != 0; flags &= flags - 1) {
        const size_t f = found[i].at + static_cast<size_t>(__builtin_ctzll(flags));
        if (b[f] == kCtrlZ) return false;
        JudgeFlag(s, b, base, f, end, r);
      }
  }
  return true;
}

// The flags of log[start, limit) in order, read forward up to the first Ctrl-Z or the
// end of the log. `start` is 0 or a multiple of the block size.
Found Forward(const Search& s, Reader& reader, uint64_t start, uint64_t limit) {
  Found r;
  for (uint64_t at = start;; at += s.block) {
    const size_t below = static_cast<size_t>(std::min<uint64_t>(at, kBelow));
    const std::span<const uint8_t> part = View(reader, at - below, below + s.block + kAhead);
    const uint64_t base = at - below, end = base + part.size();  // of part[0], and past it
    const bool ended = part.size() < below + s.block + kAhead;   // the log ends in the part
    const size_t to = std::min<uint64_t>(ended ? part.size() : below + s.block, limit - base);
    r.ends = !Scan(s, part.data(), static_cast<int64_t>(base), below, to, part.size(), r) ||
             (ended && end < limit && limit != kNoLimit);
    if (r.ends || ended || at + s.block >= limit) return r;
  }
}

// The forward pass over log[0, limit), merged: the last line setting the speed (else
// `speed`) below the first end found. A log of 8 blocks or more is read in up to 16
// parts, which two threads take in turn from the bottom, each the next part not yet
// taken (two cores bring the log in from the page cache faster than one). Parts, not
// halves: where one thread's processor is busy with other work, the other takes more
// of the log instead of waiting idle for the slower half.
Found ForwardInParts(const Search& s, uint64_t limit, int32_t speed = 0) {
  constexpr size_t kParts = 16;
  struct Parts {
    const Search& s;
    uint64_t limit, count, step;  // parts of `step` bytes, the last one up to the limit
    std::atomic<size_t> next{0};  // the next part to take
    Found found[kParts] = {};
    static void Run(void* p, int i) {
      Parts& x = *static_cast<Parts*>(p);
      for (size_t k; (k = x.next.fetch_add(1)) < x.count;)
        x.found[k] = Forward(x.s, *x.s.readers[i], k * x.step,
                             k + 1 == x.count ? x.limit : (k + 1) * x.step);
    }
  } p{s, limit, std::min<uint64_t>(kParts, limit / 4 / s.block), 0};
  if (limit == kNoLimit || s.block < kPage || p.count < 2) p.count = 1;
  p.step = limit / p.count / s.block * s.block;
  p.count == 1 ? Parts::Run(&p, 0)
               : platform::RunTogether([](void* x) { Parts::Run(x, 0); },
                                       [](void* x) { Parts::Run(x, 1); }, &p);
  Found r{speed};
  for (size_t k = 0; k < p.count && !r.ends; r.ends = p.found[k++].ends)
    if (p.found[k].matched) r.speed = p.found[k].speed, r.matched = true;
  return r;
}

// The last blocks backwards, each with the bytes below and the lookahead above, up to
// the first holding a line that sets the speed; otherwise forward.
int32_t Backward(const Search& s, int32_t speedParameter, uint64_t size) {
  uint64_t hi = size;
  Found r;
  for (uint64_t n = 0; hi > 0 && n < kBackwardBlocks && !r.matched && !r.ends; ++n) {
    const uint64_t lo = (hi - 1) / s.block * s.block;
    const uint64_t from = lo - std::min<uint64_t>(lo, kBelow);
    const size_t want = static_cast<size_t>(std::min(size, hi + kAhead) - from);
    const std::span<const uint8_t> part = View(*s.readers[0], from, want);
    if (part.size() < want) break;  // the log shrank
    r.ends = !Scan(s, part.data(), static_cast<int64_t>(from), lo - from, hi - from, want, r);
    if (!r.matched && !r.ends) hi = lo;
  }
  // A matching line decides unless the log ends below it first: the forward pass
  // flagging Ctrl-Z alone shows it.
  if (r.matched && !r.ends) {
    Search z = s;
    z.pattern = PatternFor(std::string_view(reinterpret_cast<const char*>(&kCtrlZ), 1));
    if (!ForwardInParts(z, (hi - 1) / s.block * s.block).ends) return r.speed;
  }
  return hi == 0 ? speedParameter
                 : ForwardInParts(s, hi == size ? kNoLimit : hi, speedParameter).speed;
}

}  // namespace

int32_t SearchLog(int32_t speedParameter, std::string_view key, const ReadAt& read, uint64_t size,
                  size_t blockSize, Kernel kernel) {
  if (speedParameter == 0) return 0;
  const FindFlags find = KernelFor(kernel);
  if (!KeyCanOccur(key) || find == nullptr) return speedParameter;
  const size_t block = std::max<size_t>(blockSize, 1);
  const size_t most = kBelow + block + kAhead + kPad + 2 * kPage;
  Reader low{read, std::unique_ptr<uint8_t[]>(new uint8_t[most])},
      high{read, std::unique_ptr<uint8_t[]>(new uint8_t[most])};
  const Search s{key, PatternFor(key), find, block, {&low, &high}};
  return size == 0 ? ForwardInParts(s, kNoLimit, speedParameter).speed
                   : Backward(s, speedParameter, size);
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
    for (size_t got = 1; filled < n && got != 0; filled += got) {
      platform::Result<size_t> r =
          platform::ReadBlockAt(log, offset + filled, {dst + filled, n - filled});
      got = r.ok() ? r.value() : 0;
      const std::lock_guard<std::mutex> lock(mutex);  // taken once a block read
      if (!r.ok() && failure.ok()) failure = std::move(r).TakeFailure();
    }
    return filled;
  };
  const int32_t speed =
      caller_log::SearchLog(speedParameter, key, read, size, caller_log::kBlockSize);
  PETREL_TRY_AT(FaultAddress::kCallerLogRead, std::move(failure));
  return speed;
}

}  // namespace generator
