// The caller-log search: the log read in large blocks, one vector pass over each
// block, and the line of every flag judged by the exact line rules.
//
// A line can only matter when a byte of its kept part (its first 255 bytes) starts
// the key (see caller_log_kernels.cpp). For a flag the search checks that the bytes
// from there, stripped, begin with the key; finds the line's start by looking back
// for its CR (a byte 255 or more into its line is never kept); and reads that line
// once with the line rules.
//
// The last line holding key and marker decides, and a caller's last call is usually
// near the log's end: so the search reads the blocks from the end backwards, and
// stops at the first block holding such a line. That line decides when no Ctrl-Z (the
// log's end) stands before it, which a plain pass for Ctrl-Z over the blocks below
// shows. When one does, or the log changes size under the search, it reads the log
// forward from its start instead, up to the first Ctrl-Z.
//
// Memory stays constant: a buffer of a block with a page below it and the lookahead
// above. The page holds the history a flag looks back on (up to 256 bytes), the
// lookahead the bytes a flagged line may reach (up to 255 bytes after the flag).
// Blocks are read at multiples of the block size into a page-aligned place, so the
// kernel copies whole pages onto whole pages.
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/screen.h"
#include "generator/caller_log_internal.h"

namespace caller_log {

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kCarry = kPage;  // bytes held below a block
constexpr size_t kAhead = 256;    // bytes held above the last flag judged
constexpr size_t kBack = 256;     // a kept byte's CR lies at most this far back
constexpr size_t kPad = 256;      // readable bytes past the data, for the kernel's loads
constexpr int64_t kFarLine = INT64_MIN / 4;  // a line starting too far back to matter
constexpr int kBackwardBlocks = 8;           // read backwards before reading forward

// What a search uses: the key, its kernel, the reads and their sizes.
struct Search {
  std::string_view key;
  Pattern pattern;
  FindFlags find;
  const ReadAt& read;
  size_t step;  // the block size
};

// What a search knows of the line of the last flag, and the speed so far.
struct LineState {
  int32_t speed;
  bool matched = false;   // a line set the speed
  int64_t lineStart = 0;  // of the line holding log offset knownTo - 1
  int64_t knownTo = 0;    // no CR in [lineStart, knownTo)
  int64_t judged = -1;    // the start of the line read last
};

// A page-aligned buffer of `size` bytes and the padding.
struct Buffer {
  std::vector<uint8_t> storage;
  uint8_t* b;
  explicit Buffer(size_t size) : storage(size + kPad + kPage) {
    b = storage.data() + (kPage - reinterpret_cast<uintptr_t>(storage.data()) % kPage);
  }
};

// Whether the key may start at b[f], within b[0..end): the bytes from there, stripped,
// begin with it. Where the key does start in a line's stripped kept part, b[f] is kept
// whole, so stripping from it removes what stripping the line does.
bool MayStartKey(const uint8_t* b, size_t f, size_t end, std::string_view key) {
  size_t j = 0;
  for (size_t i = f; j < key.size() && i < end;) {
    if (const size_t skip = SequenceAt(b, i, end)) {
      i += skip;
    } else if (b[i++] != static_cast<uint8_t>(key[j++])) {
      return false;
    }
  }
  return j == key.size();
}

// Judges the line of the key start at b[f] (log offset base + f), once per line.
void JudgeFlag(const uint8_t* b, int64_t base, size_t f, size_t end, std::string_view key,
               LineState& st) {
  const int64_t at = base + static_cast<int64_t>(f);
  const int64_t from = std::max({st.knownTo, at - static_cast<int64_t>(kBack), int64_t{0}});
  const uint8_t* cr = nullptr;
  for (const uint8_t* p = b + f; p > b + (from - base) && cr == nullptr;) {
    if (*--p == kCR) cr = p;  // the last CR in [from, at)
  }
  if (cr != nullptr) {
    const uint8_t* s = cr + 1;
    if (*s == kLF) ++s;  // s <= b + f + 1
    st.lineStart = base + (s - b);
  } else if (from != st.knownTo) {
    st.lineStart = kFarLine;  // no CR in the 256 bytes before the flag, nor the log start
  }
  st.knownTo = at;
  const int64_t inLine = at - st.lineStart;
  if (inLine < 0 || inLine >= static_cast<int64_t>(kMaxLine) || st.lineStart == st.judged)
    return;
  st.judged = st.lineStart;
  const size_t s = static_cast<size_t>(st.lineStart - base);
  size_t n = std::min(kMaxLine, end - s);
  for (size_t i = 0; i < n; ++i) {
    if (b[s + i] == kCR || b[s + i] == kCtrlZ) n = i;
  }
  const std::string_view kept(reinterpret_cast<const char*>(b + s), n);
  if (LineSetsSpeed(kept, key, st.speed)) st.matched = true;
}

// Judges the flags of b[from..to), b[..end) held at log offset base, in order: false
// at a Ctrl-Z.
bool ScanRegion(const Search& s, const uint8_t* b, int64_t base, size_t from, size_t to,
                size_t end, LineState& st) {
  for (size_t at = from; at < to; at += 64) {
    uint64_t flags = 0;
    at = s.find(b, at, to, s.pattern, flags);
    for (; flags != 0; flags &= flags - 1) {
      const size_t f = at + static_cast<size_t>(__builtin_ctzll(flags));
      if (b[f] == kCtrlZ) return false;
      if (MayStartKey(b, f, end, s.key)) JudgeFlag(b, base, f, end, s.key, st);
    }
  }
  return true;
}

// The log read from its start up to the first Ctrl-Z or the end of the reads, with
// the flags below `limit`. A page is carried from each block read to the next, below
// it.
int32_t Forward(const Search& s, int32_t speedParameter, int64_t limit = INT64_MAX) {
  Buffer buffer(kCarry + s.step);
  uint8_t* const b = buffer.b;
  LineState st;
  st.speed = speedParameter;
  int64_t base = -static_cast<int64_t>(kCarry);  // log offset of b[0]
  size_t scan = kCarry;                          // where the flags go on
  for (;;) {
    const size_t got = s.read(static_cast<uint64_t>(base) + kCarry, b + kCarry, s.step);
    const size_t end = kCarry + got;
    const bool ended = got < s.step;
    size_t to = ended ? end : end - kAhead;
    bool last = ended;
    if (base + static_cast<int64_t>(to) >= limit) {
      to = static_cast<size_t>(limit - base);
      last = true;
    }
    const size_t low = base < 0 ? static_cast<size_t>(-base) : 0;  // log offset 0
    if (!ScanRegion(s, b, base, std::max(scan, low), to, end, st) || last) return st.speed;
    std::memmove(b, b + end - kCarry, kCarry);
    base += static_cast<int64_t>(end - kCarry);
    scan = to - (end - kCarry);
  }
}

// Whether log[0..limit) holds no Ctrl-Z: false also when it is shorter than that.
bool NoCtrlZBelow(const Search& s, uint64_t limit) {
  Buffer buffer(s.step);
  for (uint64_t offset = 0; offset < limit; offset += s.step) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(s.step, limit - offset));
    if (s.read(offset, buffer.b, want) < want) return false;
    if (std::memchr(buffer.b, kCtrlZ, want) != nullptr) return false;
  }
  return true;
}

// The last blocks backwards, each with the page below it and the lookahead above, up
// to the first holding a line that sets the speed; when none does, the part below
// them forward (which reads faster).
int32_t Backward(const Search& s, int32_t speedParameter, uint64_t size) {
  Buffer buffer(kCarry + s.step + kAhead);
  uint64_t hi = size;
  for (int blocks = 0; hi > 0 && blocks < kBackwardBlocks; ++blocks) {
    const uint64_t lo = (hi - 1) / s.step * s.step;
    const uint64_t from = lo >= kCarry ? lo - kCarry : 0;
    const size_t want = static_cast<size_t>(std::min(size, hi + kAhead) - from);
    if (s.read(from, buffer.b, want) < want) return Forward(s, speedParameter);
    LineState st;
    st.speed = speedParameter;
    const int64_t base = static_cast<int64_t>(from);
    if (!ScanRegion(s, buffer.b, base, lo - from, hi - from, want, st))
      return Forward(s, speedParameter);  // a Ctrl-Z: the log may end before
    if (st.matched) return NoCtrlZBelow(s, lo) ? st.speed : Forward(s, speedParameter);
    hi = lo;
  }
  return hi == 0 ? speedParameter : Forward(s, speedParameter, static_cast<int64_t>(hi));
}

Search MakeSearch(std::string_view key, const ReadAt& read, size_t blockSize, Kernel kernel) {
  return Search{key, PatternFor(key), KernelFor(kernel), read, std::max<size_t>(blockSize, 1)};
}

}  // namespace

int32_t SearchForward(int32_t speedParameter, std::string_view key, const ReadAt& read,
                      size_t blockSize, Kernel kernel) {
  if (speedParameter == 0) return 0;
  if (!KeyCanOccur(key) || KernelFor(kernel) == nullptr) return speedParameter;
  return Forward(MakeSearch(key, read, blockSize, kernel), speedParameter);
}

int32_t SearchBackward(int32_t speedParameter, std::string_view key, const ReadAt& read,
                       uint64_t size, size_t blockSize, Kernel kernel) {
  if (speedParameter == 0) return 0;
  if (!KeyCanOccur(key) || KernelFor(kernel) == nullptr) return speedParameter;
  const Search s = MakeSearch(key, read, blockSize, kernel);
  // A size of 0 may be a stream that is not a file: it is read to its end.
  return size == 0 ? Forward(s, speedParameter) : Backward(s, speedParameter, size);
}

}  // namespace caller_log

int32_t FindConnectSpeed(int32_t speedParameter, std::string_view key, host::InputStream& log) {
  if (speedParameter == 0) return 0;
  const caller_log::ReadAt read = [&log](uint64_t offset, uint8_t* dst, size_t n) {
    size_t filled = 0, got = 1;
    while (filled < n && got != 0) {
      CheckIo(host::ReadBlockAt(log, offset + filled, {dst + filled, n - filled}, got));
      filled += got;
    }
    return filled;
  };
  uint64_t size = 0;
  CheckIo(host::StreamSize(log, size));
  return caller_log::SearchBackward(speedParameter, key, read, size, caller_log::kBlockSize);
}
