// The connect speed from the caller log.
//
// The plain reading (FindConnectSpeedPlain) follows the line rules one byte at a time.
// The fast searches rest on one observation: a line can only matter when its kept part
// (its first 255 bytes) holds a control lead byte, or holds the key as it stands (with
// no lead byte, stripping changes nothing). So a vector pass flags candidate bytes only:
// the lead bytes 3, 19, 20, 21, the Ctrl-Z 26, and the places where the key's first
// byte stands with its last byte len-1 further on. For each candidate the start of its
// line is found by a short backward search for CR (a byte 255 or more into its line is
// never kept), and that line is then read once with the exact per-line rule.
//
// Memory stays constant: one block buffer, with a carried history of 512 bytes (a kept
// byte's CR lies at most 256 bytes back) and a lookahead of 256 bytes (a kept line ends
// at most 255 bytes after any of its bytes).
#include "generator/caller_log_search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/screen.h"

const std::array<SpeedMarker, 14> SpeedMarkerTable = {{
    {" KB    -", 0},
    {" 0    -", 0},
    {" 300  -", 300},
    {" 1200  -", 1200},
    {" 2400  -", 2400},
    {" 4800  -", 4800},
    {" 9600  -", 9600},
    {" 12000 -", 12000},
    {" 14400 -", 14400},
    {" 16800 -", 16800},
    {" 19200 -", 19200},
    {" 38400 -", 38400},
    {" 57600 -", 57600},
    {" 115200 -", 115200},
}};

namespace {

constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kLF = 10;
constexpr uint8_t kCR = 13;
constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kCtrlT = 20;
constexpr uint8_t kCtrlU = 21;
constexpr uint8_t kCtrlZ = 26;

// Characters kept of a line.
constexpr size_t kMaxLine = 255;
// A kept byte's line start is at most 254 bytes back, so the CR before it at most 256.
constexpr size_t kBack = 256;
// A kept line ends at most 255 bytes after any of its bytes.
constexpr size_t kAhead = 256;
// History carried from one forward block to the next (twice kBack, for alignment).
constexpr size_t kHistory = 512;
// Readable bytes after the data, for the vector loads past the scanned range
// (64 bytes of a chunk plus up to 254 bytes to the key's last byte).
constexpr size_t kPad = 64 + 256 + 64;

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr uint64_t kNoOffset = static_cast<uint64_t>(-1);
// A line start that lies too far back for any later byte of its line to be kept.
constexpr int64_t kFarLine = INT64_MIN / 4;

CallerLogScan gScan = CallerLogScan::Best;

inline bool IsLead(uint8_t c) { return c == kCtrlC || c == kCtrlS || c == kCtrlT || c == kCtrlU; }

// Room StripInto needs in `out` beyond the line's length.
constexpr size_t kStripSlack = 16;

// Strips the control sequences of line[0..n) into out (room for n + kStripSlack
// bytes); the length.
size_t StripInto(const uint8_t* line, size_t n, uint8_t* out) {
  size_t m = 0;
  size_t i = 0;
  while (i < n) {
#if defined(__x86_64__)
    // Sixteen at a time up to the next lead byte.
    if (n - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
      const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(kCtrlS));
      const __m128i leads = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlC)),
                                         _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(2)), t));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(leads));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + m), v);
      const size_t plain = mask ? static_cast<size_t>(__builtin_ctz(mask)) : 16;
      m += plain;
      i += plain;
      if (plain == 16) continue;
    }
#endif
    const uint8_t c = line[i];
    switch (c) {
      case kCtrlC:
      case kCtrlS:
        i += 2;
        break;
      case kCtrlT:
        i += 3;
        break;
      case kCtrlU:
        i += (i + 1 < n && (line[i + 1] == 'Y' || line[i + 1] == 'y')) ? 3 : 2;
        break;
      default:
        out[m++] = c;
        ++i;
    }
  }
  return m;
}

inline bool Holds(const uint8_t* text, size_t n, std::string_view part) {
  return std::string_view(reinterpret_cast<const char*>(text), n).find(part) !=
         std::string_view::npos;
}

// True when key[k..] may follow at line[pos]: the key's characters in turn, with any
// control sequences between them, each taken as a lead and one or two more bytes
// (a superset of what stripping removes there; key characters are never leads).
// `budget` bounds the work on lines full of leads: when it runs out the answer is yes.
bool KeyMayFollow(const uint8_t* line, size_t n, size_t pos, std::string_view key, size_t k,
                  int& budget) {
  while (k < key.size()) {
    if (--budget < 0) return true;
    if (pos >= n) return false;
    const uint8_t c = line[pos];
    if (IsLead(c)) {
      if (KeyMayFollow(line, n, pos + 2, key, k, budget)) return true;
      pos += 3;
      continue;
    }
    if (c != static_cast<uint8_t>(key[k])) return false;
    ++pos;
    ++k;
  }
  return true;
}

// A quick test that never says no to a line whose stripped text holds the key.
bool LineMayHoldKey(const uint8_t* line, size_t n, std::string_view key) {
  int budget = 1024;
  const uint8_t first = static_cast<uint8_t>(key[0]);
  for (const uint8_t* p = line; p < line + n;) {
    p = static_cast<const uint8_t*>(std::memchr(p, first, static_cast<size_t>(line + n - p)));
    if (p == nullptr) return false;
    ++p;
    if (KeyMayFollow(line, n, static_cast<size_t>(p - line), key, 1, budget)) return true;
  }
  return false;
}

// The per-line rule on a kept line: strip, look for the key, then every marker in
// table order. True when the line holds the key and at least one marker.
bool LineSetsSpeed(const uint8_t* line, size_t n, std::string_view key, int32_t& speed) {
  if (!LineMayHoldKey(line, n, key)) return false;
  uint8_t text[kMaxLine + kStripSlack];
  const size_t m = StripInto(line, n, text);
  if (!Holds(text, m, key)) return false;
  bool any = false;
  for (const SpeedMarker& marker : SpeedMarkerTable) {
    if (Holds(text, m, marker.text)) {
      speed = marker.speed;
      any = true;
    }
  }
  return any;
}

// A key can only occur in a stripped line when it has 1 to 255 characters and none of
// them is a CR, a Ctrl-Z or a lead byte (stripped lines hold none of these).
bool KeyCanOccur(std::string_view key) {
  if (key.empty() || key.size() > kMaxLine) return false;
  for (char ch : key) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == kCR || c == kCtrlZ || IsLead(c)) return false;
  }
  return true;
}

// The key bytes the vector filter compares: the first, the middle and the last.
struct ScanKey {
  uint8_t first;
  uint8_t middle;
  uint8_t last;
  size_t middleOffset;  // key length / 2
  size_t lastOffset;    // key length - 1
};

ScanKey MakeScanKey(std::string_view key) {
  return ScanKey{static_cast<uint8_t>(key.front()), static_cast<uint8_t>(key[key.size() / 2]),
                 static_cast<uint8_t>(key.back()), key.size() / 2, key.size() - 1};
}

// ---- The candidate scan: the first / last candidate byte in b[from..to). ----------
// Loads reach up to 64 + lastOffset bytes past `to`; the buffers are padded for that.

inline bool IsCandidate(const uint8_t* b, size_t i, const ScanKey& k) {
  const uint8_t c = b[i];
  return IsLead(c) || c == kCtrlZ ||
         (c == k.first && b[i + k.middleOffset] == k.middle && b[i + k.lastOffset] == k.last);
}

size_t NextCandidateScalar(const uint8_t* b, size_t from, size_t to, const ScanKey& k) {
  for (size_t i = from; i < to; ++i)
    if (IsCandidate(b, i, k)) return i;
  return to;
}

size_t PrevCandidateScalar(const uint8_t* b, size_t from, size_t to, const ScanKey& k) {
  for (size_t i = to; i > from; --i)
    if (IsCandidate(b, i - 1, k)) return i - 1;
  return kNone;
}

#if defined(__x86_64__)

struct KeyVectors128 {
  __m128i first, middle, last;
};

inline uint32_t Mask16Sse2(const uint8_t* p, const ScanKey& k, const KeyVectors128& kv) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k.middleOffset));
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k.lastOffset));
  // 19, 20, 21: v - 19 (wrapping) is at most 2.
  const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8(kCtrlS));
  const __m128i range = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(2)), t);
  __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlC)),
                           _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ)));
  m = _mm_or_si128(m, range);
  const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(v, kv.first), _mm_cmpeq_epi8(u, kv.middle));
  m = _mm_or_si128(m, _mm_and_si128(hit, _mm_cmpeq_epi8(w, kv.last)));
  return static_cast<uint32_t>(_mm_movemask_epi8(m));
}

inline uint64_t Mask64Sse2(const uint8_t* p, const ScanKey& k, const KeyVectors128& kv) {
  return static_cast<uint64_t>(Mask16Sse2(p, k, kv)) |
         (static_cast<uint64_t>(Mask16Sse2(p + 16, k, kv)) << 16) |
         (static_cast<uint64_t>(Mask16Sse2(p + 32, k, kv)) << 32) |
         (static_cast<uint64_t>(Mask16Sse2(p + 48, k, kv)) << 48);
}

inline KeyVectors128 Vectors128(const ScanKey& k) {
  return KeyVectors128{_mm_set1_epi8(static_cast<char>(k.first)),
                       _mm_set1_epi8(static_cast<char>(k.middle)),
                       _mm_set1_epi8(static_cast<char>(k.last))};
}

struct KeyVectors256 {
  __m256i first, middle, last;
};

__attribute__((target("avx2"))) inline __m256i Flags32Avx2(const uint8_t* p, const ScanKey& k,
                                                           const KeyVectors256& kv) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k.middleOffset));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k.lastOffset));
  const __m256i t = _mm256_sub_epi8(v, _mm256_set1_epi8(kCtrlS));
  const __m256i range = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(2)), t);
  __m256i m = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(kCtrlC)),
                              _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kCtrlZ)));
  m = _mm256_or_si256(m, range);
  const __m256i hit =
      _mm256_and_si256(_mm256_cmpeq_epi8(v, kv.first), _mm256_cmpeq_epi8(u, kv.middle));
  return _mm256_or_si256(m, _mm256_and_si256(hit, _mm256_cmpeq_epi8(w, kv.last)));
}

__attribute__((target("avx2"))) inline uint32_t Bits32(__m256i flags) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(flags));
}

__attribute__((target("avx2"))) inline uint64_t Mask64Avx2(const uint8_t* p, const ScanKey& k,
                                                            const KeyVectors256& kv) {
  return static_cast<uint64_t>(Bits32(Flags32Avx2(p, k, kv))) |
         (static_cast<uint64_t>(Bits32(Flags32Avx2(p + 32, k, kv))) << 32);
}

__attribute__((target("avx2"))) inline KeyVectors256 Vectors256(const ScanKey& k) {
  return KeyVectors256{_mm256_set1_epi8(static_cast<char>(k.first)),
                       _mm256_set1_epi8(static_cast<char>(k.middle)),
                       _mm256_set1_epi8(static_cast<char>(k.last))};
}

inline uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

size_t NextCandidateSse2(const uint8_t* b, size_t from, size_t to, const ScanKey& k) {
  const KeyVectors128 kv = Vectors128(k);
  for (size_t i = from; i < to; i += 64) {
    const uint64_t m = Mask64Sse2(b + i, k, kv) & LowBits(to - i);
    if (m) return i + static_cast<size_t>(__builtin_ctzll(m));
  }
  return to;
}

size_t PrevCandidateSse2(const uint8_t* b, size_t from, size_t to, const ScanKey& k) {
  const KeyVectors128 kv = Vectors128(k);
  size_t hi = to;
  while (hi > from) {
    const size_t lo = hi - from >= 64 ? hi - 64 : from;
    const uint64_t m = Mask64Sse2(b + lo, k, kv) & LowBits(hi - lo);
    if (m) return lo + 63 - static_cast<size_t>(__builtin_clzll(m));
    hi = lo;
  }
  return kNone;
}

__attribute__((target("avx2"))) size_t NextCandidateAvx2(const uint8_t* b, size_t from, size_t to,
                                                          const ScanKey& k) {
  const KeyVectors256 kv = Vectors256(k);
  size_t i = from;
  // Whole 64-byte chunks first, tested as one vector: most hold no candidate.
  for (; to - i >= 64 && i < to; i += 64) {
    const __m256i f0 = Flags32Avx2(b + i, k, kv);
    const __m256i f1 = Flags32Avx2(b + i + 32, k, kv);
    const __m256i any = _mm256_or_si256(f0, f1);
    if (_mm256_testz_si256(any, any)) continue;
    const uint64_t m =
        static_cast<uint64_t>(Bits32(f0)) | (static_cast<uint64_t>(Bits32(f1)) << 32);
    return i + static_cast<size_t>(__builtin_ctzll(m));
  }
  if (i < to) {
    const uint64_t m = Mask64Avx2(b + i, k, kv) & LowBits(to - i);
    if (m) return i + static_cast<size_t>(__builtin_ctzll(m));
  }
  return to;
}

__attribute__((target("avx2"))) size_t PrevCandidateAvx2(const uint8_t* b, size_t from, size_t to,
                                                          const ScanKey& k) {
  const KeyVectors256 kv = Vectors256(k);
  size_t hi = to;
  while (hi > from) {
    const size_t lo = hi - from >= 64 ? hi - 64 : from;
    const uint64_t m = Mask64Avx2(b + lo, k, kv) & LowBits(hi - lo);
    if (m) return lo + 63 - static_cast<size_t>(__builtin_clzll(m));
    hi = lo;
  }
  return kNone;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif  // __x86_64__

// The first candidate in b[from..to), or `to`.
size_t NextCandidate(const uint8_t* b, size_t from, size_t to, const ScanKey& k) {
#if defined(__x86_64__)
  if (gScan == CallerLogScan::Best && HasAvx2()) return NextCandidateAvx2(b, from, to, k);
  if (gScan != CallerLogScan::Scalar) return NextCandidateSse2(b, from, to, k);
#endif
  return NextCandidateScalar(b, from, to, k);
}

// The last candidate in b[from..to), or kNone.
size_t PrevCandidate(const uint8_t* b, size_t from, size_t to, const ScanKey& k) {
#if defined(__x86_64__)
  if (gScan == CallerLogScan::Best && HasAvx2()) return PrevCandidateAvx2(b, from, to, k);
  if (gScan != CallerLogScan::Scalar) return PrevCandidateSse2(b, from, to, k);
#endif
  return PrevCandidateScalar(b, from, to, k);
}

// The last CR in b[lo..hi), or kNone.
size_t LastCR(const uint8_t* b, size_t lo, size_t hi) {
#if defined(__x86_64__)
  if (gScan != CallerLogScan::Scalar) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
    while (hi - lo >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + hi - 16));
      const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr));
      if (m) return hi - 16 + 31 - static_cast<size_t>(__builtin_clz(static_cast<unsigned>(m)));
      hi -= 16;
    }
  }
#endif
  while (hi > lo) {
    --hi;
    if (b[hi] == kCR) return hi;
  }
  return kNone;
}

// The kept length of the line starting at b[s], with `avail` bytes in b: up to its CR
// (and, reading forward, its Ctrl-Z), at most 255.
// Reads up to 16 bytes past the kept part; the buffers are padded for that.
size_t KeptLength(const uint8_t* b, size_t s, size_t avail, bool ctrlZEnds) {
  const size_t limit = std::min(kMaxLine, avail - s);
#if defined(__x86_64__)
  if (gScan != CallerLogScan::Scalar) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
    const __m128i z = _mm_set1_epi8(static_cast<char>(ctrlZEnds ? kCtrlZ : kCR));
    for (size_t i = 0; i < limit; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + s + i));
      const unsigned m = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, z))));
      if (m) return std::min(limit, i + static_cast<size_t>(__builtin_ctz(m)));
    }
    return limit;
  }
#endif
  size_t n = limit;
  if (const void* cr = std::memchr(b + s, kCR, n))
    n = static_cast<size_t>(static_cast<const uint8_t*>(cr) - (b + s));
  if (ctrlZEnds) {
    if (const void* z = std::memchr(b + s, kCtrlZ, n))
      n = static_cast<size_t>(static_cast<const uint8_t*>(z) - (b + s));
  }
  return n;
}

// ---- Reading. ------------------------------------------------------------------------

// Fills dst with up to `want` bytes at `offset`; fewer only at the end of the log.
size_t ReadAt(const CallerLogSource& log, uint64_t offset, uint8_t* dst, size_t want) {
  if (log.stream == nullptr) {
    if (offset >= log.bytes.size()) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(want, log.bytes.size() - offset));
    std::memcpy(dst, log.bytes.data() + offset, n);
    return n;
  }
  size_t filled = 0;
  while (filled < want) {
    size_t got = 0;
    CheckIo(host::ReadBlockAt(*log.stream, offset + filled,
                              std::span<uint8_t>(dst + filled, want - filled), got));
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

uint64_t LogSize(const CallerLogSource& log) {
  if (log.stream == nullptr) return log.bytes.size();
  uint64_t size = 0;
  CheckIo(host::StreamSize(*log.stream, size));
  return size;
}

// ---- Forward. ------------------------------------------------------------------------

int32_t SearchForward(int32_t speed, std::string_view key, const CallerLogSource& log,
                      size_t blockSize) {
  const ScanKey sk = MakeScanKey(key);
  const size_t capacity = kHistory + kAhead + blockSize;
  std::vector<uint8_t> buffer(capacity + kPad);
  uint8_t* const b = buffer.data();

  uint64_t base = 0;     // log offset of b[0]
  size_t avail = 0;      // bytes held
  uint64_t scanPos = 0;  // next log offset to scan
  // The line of the last candidate: its start, and how far the log is known to hold
  // no CR after it.
  int64_t lineStart = 0;
  uint64_t crFreeTo = 0;
  int64_t evaluated = -1;

  for (;;) {
    avail += ReadAt(log, base + avail, b + avail, capacity - avail);
    const bool last = avail < capacity;
    const uint64_t scanEnd = last ? base + avail : base + avail - kAhead;
    const size_t end = static_cast<size_t>(scanEnd - base);
    size_t i = static_cast<size_t>(scanPos - base);
    while (i < end) {
      i = NextCandidate(b, i, end, sk);
      if (i >= end) break;
      const uint8_t c = b[i];
      if (c == kCtrlZ) return speed;
      if (!IsLead(c) && !(i + key.size() <= avail && std::memcmp(b + i, key.data(), key.size()) == 0)) {
        ++i;
        continue;
      }
      const uint64_t p = base + i;
      const uint64_t lo = std::max(crFreeTo, p >= kBack ? p - kBack : 0);
      const size_t q = LastCR(b, static_cast<size_t>(lo - base), i);
      if (q != kNone) {
        size_t s = q + 1;
        if (b[s] == kLF) ++s;  // s <= i: the LF is in the buffer
        lineStart = static_cast<int64_t>(base + s);
      } else if (lo > crFreeTo) {
        lineStart = kFarLine;
      }
      crFreeTo = p;
      const int64_t offsetInLine = static_cast<int64_t>(p) - lineStart;
      if (offsetInLine >= 0 && offsetInLine < static_cast<int64_t>(kMaxLine) &&
          lineStart != evaluated) {
        evaluated = lineStart;
        const size_t s = static_cast<size_t>(static_cast<uint64_t>(lineStart) - base);
        const size_t n = KeptLength(b, s, avail, true);
        LineSetsSpeed(b + s, n, key, speed);
        // Nothing else of this line can matter: go on at its CR, its Ctrl-Z or its cut
        // (where the next candidate finds the line too long).
        if (s + n > i) {
          i = s + n;
          crFreeTo = base + i;
          continue;
        }
      }
      ++i;
    }
    if (last) return speed;
    const size_t keep = static_cast<size_t>(scanEnd - kHistory - base);
    std::memmove(b, b + keep, avail - keep);
    avail -= keep;
    base += keep;
    scanPos = std::max<uint64_t>(scanEnd, base - keep + i);
  }
}

// ---- Backward. -----------------------------------------------------------------------

enum class Found { None, Line, ShortRead };

// The last line of log[0..end), reading CR as the only line end (a Ctrl-Z is an
// ordinary byte here), whose kept part holds the key and a marker: its speed and the
// end of its kept part.
Found LastMatchingLine(std::string_view key, const CallerLogSource& log, uint64_t end,
                       size_t blockSize, uint8_t* b, int32_t& speed, uint64_t& keptEnd) {
  const ScanKey sk = MakeScanKey(key);
  // The log holds no CR in [crFreeFrom, last candidate); when startKnown, the line
  // there starts at knownStart.
  uint64_t crFreeFrom = kNoOffset;
  bool startKnown = false;
  int64_t knownStart = 0;
  int64_t evaluated = -1;

  uint64_t scanHi = end;
  while (scanHi > 0) {
    const uint64_t scanLo = scanHi > blockSize ? scanHi - blockSize : 0;
    const uint64_t base = scanLo > kBack ? scanLo - kBack : 0;
    const uint64_t top = std::min(end, scanHi + kAhead);
    const size_t want = static_cast<size_t>(top - base);
    if (ReadAt(log, base, b, want) < want) return Found::ShortRead;

    const size_t from = static_cast<size_t>(scanLo - base);
    size_t hi = static_cast<size_t>(scanHi - base);
    size_t i;
    while ((i = PrevCandidate(b, from, hi, sk)) != kNone) {
      hi = i;
      const uint8_t c = b[i];
      if (c == kCtrlZ) continue;
      if (!IsLead(c) && !(i + key.size() <= want && std::memcmp(b + i, key.data(), key.size()) == 0))
        continue;
      const uint64_t p = base + i;
      if (!(p >= crFreeFrom && startKnown)) {
        const uint64_t lo = p >= kBack ? p - kBack : 0;
        const uint64_t top2 = p >= crFreeFrom ? crFreeFrom : p;
        const size_t q = LastCR(b, static_cast<size_t>(lo - base), static_cast<size_t>(top2 - base));
        if (q != kNone) {
          size_t s = q + 1;
          if (b[s] == kLF) ++s;
          crFreeFrom = base + q + 1;
          startKnown = true;
          knownStart = static_cast<int64_t>(base + s);
        } else if (lo == 0) {
          crFreeFrom = 0;
          startKnown = true;
          knownStart = 0;
        } else {
          crFreeFrom = lo;
          startKnown = false;
          continue;  // its line starts 255 or more bytes back
        }
      }
      const int64_t offsetInLine = static_cast<int64_t>(p) - knownStart;
      if (offsetInLine < 0 || offsetInLine >= static_cast<int64_t>(kMaxLine) ||
          knownStart == evaluated)
        continue;
      evaluated = knownStart;
      const size_t s = static_cast<size_t>(static_cast<uint64_t>(knownStart) - base);
      const size_t n = KeptLength(b, s, want, false);
      if (LineSetsSpeed(b + s, n, key, speed)) {
        keptEnd = base + s + n;
        return Found::Line;
      }
      hi = std::min(hi, s);  // the rest of this line cannot matter either
    }
    scanHi = scanLo;
  }
  return Found::None;
}

// The offset of the first Ctrl-Z in log[0..limit), kNoOffset when there is none, or
// ShortRead when the log ends before limit.
Found FirstCtrlZ(const CallerLogSource& log, uint64_t limit, uint8_t* b, size_t blockSize,
                 uint64_t& at) {
  at = kNoOffset;
  for (uint64_t offset = 0; offset < limit;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(blockSize, limit - offset));
    if (ReadAt(log, offset, b, want) < want) return Found::ShortRead;
    if (const void* z = std::memchr(b, kCtrlZ, want)) {
      at = offset + static_cast<uint64_t>(static_cast<const uint8_t*>(z) - b);
      return Found::Line;
    }
    offset += want;
  }
  return Found::None;
}

int32_t SearchBackward(int32_t speedParameter, std::string_view key, const CallerLogSource& log,
                       size_t blockSize) {
  // The Ctrl-Z pass reads in blocks as large as the buffer.
  const size_t bufferSize = blockSize + kBack + kAhead;
  std::vector<uint8_t> buffer(bufferSize + kPad);
  uint8_t* const b = buffer.data();

  int32_t speed = speedParameter;
  uint64_t keptEnd = 0;
  Found found = LastMatchingLine(key, log, LogSize(log), blockSize, b, speed, keptEnd);
  if (found == Found::None) return speedParameter;  // no line of any prefix matches either
  if (found == Found::ShortRead) return SearchForward(speedParameter, key, log, blockSize);

  // The line decides when the log reaches its end: no Ctrl-Z before its kept end.
  uint64_t ctrlZ = 0;
  found = FirstCtrlZ(log, keptEnd, b, bufferSize, ctrlZ);
  if (found == Found::None) return speed;
  if (found == Found::ShortRead) return SearchForward(speedParameter, key, log, blockSize);

  // The log ends at that Ctrl-Z, and holds no other before it.
  speed = speedParameter;
  found = LastMatchingLine(key, log, ctrlZ, blockSize, b, speed, keptEnd);
  if (found == Found::ShortRead) return SearchForward(speedParameter, key, log, blockSize);
  return found == Found::Line ? speed : speedParameter;
}

}  // namespace

std::string StripControlCodes(std::string_view line) {
  std::string out(line.size() + kStripSlack, '\0');
  const size_t m = StripInto(reinterpret_cast<const uint8_t*>(line.data()), line.size(),
                             reinterpret_cast<uint8_t*>(out.data()));
  out.resize(m);
  return out;
}

void SelectCallerLogScan(CallerLogScan scan) { gScan = scan; }

int32_t FindConnectSpeedForward(int32_t speedParameter, std::string_view key,
                                const CallerLogSource& log, size_t blockSize) {
  if (speedParameter == 0) return 0;
  if (!KeyCanOccur(key)) return speedParameter;
  return SearchForward(speedParameter, key, log, std::max<size_t>(blockSize, 1));
}

int32_t FindConnectSpeedBackward(int32_t speedParameter, std::string_view key,
                                 const CallerLogSource& log, size_t blockSize) {
  if (speedParameter == 0) return 0;
  if (!KeyCanOccur(key)) return speedParameter;
  return SearchBackward(speedParameter, key, log, std::max<size_t>(blockSize, 1));
}

int32_t FindConnectSpeed(int32_t speedParameter, std::string_view key, host::InputStream& log) {
  CallerLogSource source;
  source.stream = &log;
  return FindConnectSpeedBackward(speedParameter, key, source, kCallerLogBlockSize);
}

// The log read as a line reader does: a line ends at CR, one LF right after the CR
// belongs to the line end, a line keeps its first 255 characters and skips the rest
// with its end; the end of the bytes or a Ctrl-Z ends the log.
int32_t FindConnectSpeedPlain(int32_t speedParameter, std::string_view key,
                              std::span<const uint8_t> log) {
  if (speedParameter == 0) return 0;
  int32_t speed = speedParameter;
  size_t i = 0;
  while (i < log.size() && log[i] != kCtrlZ) {
    std::string line;
    while (i < log.size() && log[i] != kCR && log[i] != kCtrlZ) {
      if (line.size() < kMaxLine) line.push_back(static_cast<char>(log[i]));
      ++i;
    }
    if (i < log.size() && log[i] == kCR) {
      ++i;
      if (i < log.size() && log[i] == kLF) ++i;
    }
    const std::string text = StripControlCodes(line);
    // An empty text is found nowhere, as with Pos.
    if (key.empty() || text.find(key) == std::string::npos) continue;
    for (const SpeedMarker& marker : SpeedMarkerTable)
      if (text.find(marker.text) != std::string::npos) speed = marker.speed;
  }
  return speed;
}
