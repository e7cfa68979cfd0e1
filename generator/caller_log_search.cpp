// The connect speed from the caller log.
//
// The plain reading (FindConnectSpeedPlain) follows the line rules one byte at a time.
// The fast searches rest on one observation: a line can only matter when its kept part
// (its first 255 bytes) holds a key start: the key standing raw, or a raw prefix of it
// right before a control lead byte (see the candidate scan). A vector pass over 64-byte
// chunks finds the key starts and the Ctrl-Z; the line of a key start is found by a
// short backward search for CR (a byte 255 or more into its line is never kept) and
// read once with the exact per-line rule.
//
// Memory stays constant: one block buffer, with a carried history of 512 bytes (a key
// start lies up to 254 bytes before the lead it is found from, its line's CR up to 256
// bytes before it) and a lookahead of 256 bytes (a kept line ends at most 255 bytes
// after any of its bytes). Blocks are read at multiples of the block size into a
// page-aligned place, so the kernel copies whole pages onto whole pages.
//
// A log that is a regular file is scanned in place instead, through mapped windows of
// 2 MiB, one at a time, without the copy: a window holds the history, the lookahead
// and the padding itself, so the next forward window starts at the page holding the
// history of where the scan goes on, and the next backward one ends just past the
// padding of the block below. Only what lies within the log's size is mapped; its last
// part is read in blocks. When the log shrinks under a window (host::WindowDamaged),
// what that window gave is discarded: the forward search reads on from the window's
// start, the backward one gives way to the forward search, as for a short read.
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
// History kept below the bytes scanned, forward and backward. A key start found from a
// lead lies up to 64 + 255 bytes below the chunk scanned, and the CR before that start
// up to kBack below it: the history must hold all of that (64 + 255 + 256 < 1024).
constexpr size_t kHistory = 1024;
static_assert(kHistory >= 64 + kMaxLine + kBack);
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

// The key bytes the vector filter compares: the first, the middle and the last; and
// whether the vector scans turn leads into key starts themselves (see below).
struct ScanKey {
  uint8_t first;
  uint8_t middle;
  uint8_t last;
  size_t middleOffset;  // key length / 2
  size_t lastOffset;    // key length - 1, also the reach of a lead back to its key start
  bool resolveLeads;
};

// ---- The candidate scan. -------------------------------------------------------------
//
// A lead matters only through the key start it may belong to. A stripped line holds
// the key only where a kept byte equal to key[0] survives and the next surviving byte
// is key[1], and so on; between them lie only removed sequences, each beginning with a
// lead. So either the whole key stands raw at the start p, or a raw prefix key[0..j)
// (j from 1 to len-1) stands at p and b[p + j] is the first lead after p. Such a p is
// a key start; a search reads the line of every key start in a kept part, and no other.
//
// The scans look at 64-byte chunks and hand back the first (forward) or last
// (backward) chunk holding a candidate, with its masks. Candidates are: the places
// where the key's first, middle and last bytes stand where the key would put them,
// the lead bytes, and in the forward scan the Ctrl-Z. The vector scans flag a superset
// of the leads (3, 4, 5, 19, 20, 21: one range test on the byte with bit 4 cleared).
//
// With resolveLeads (a vector scan, a key of 2 to 65 bytes without the bytes 4 and 5)
// a chunk's leads are turned into key starts with mask arithmetic: the bytes equal to
// key[0] at most len-1 bytes before a lead of the chunk, among them those of the 64
// bytes below the chunk with no lead between them and the chunk. Then the scan goes on
// past chunks whose leads stand for no key start, and each key start comes from one
// chunk only: the one holding its first lead (StartsKey takes the start from the
// chunk's own bytes only when that lead lies in the chunk). Without it the searches
// walk back from each lead (KeyBeforeLead).
//
// Loads reach up to 64 + lastOffset bytes past the scanned range, and 64 bytes below a
// chunk from the 64th byte of the buffer on; the buffers are padded for that.

ScanKey MakeScanKey(std::string_view key) {
  bool plainBytes = true;
  for (char ch : key) plainBytes = plainBytes && ch != 4 && ch != 5;
  return ScanKey{static_cast<uint8_t>(key.front()),
                 static_cast<uint8_t>(key[key.size() / 2]),
                 static_cast<uint8_t>(key.back()),
                 key.size() / 2,
                 key.size() - 1,
                 gScan != CallerLogScan::Scalar && key.size() >= 2 && key.size() <= 65 &&
                     plainBytes};
}

// A chunk's candidates: bit j of `below` for b[lo - 64 + j] (key starts only), bit j
// of `in` for b[lo + j].
struct ChunkMask {
  uint64_t below = 0;
  uint64_t in = 0;
};

inline uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

inline bool IsCandidate(const uint8_t* b, size_t i, const ScanKey& k, bool ctrlZ) {
  const uint8_t c = b[i];
  return IsLead(c) || (ctrlZ && c == kCtrlZ) ||
         (c == k.first && b[i + k.middleOffset] == k.middle && b[i + k.lastOffset] == k.last);
}

uint64_t MaskScalar(const uint8_t* b, size_t lo, size_t n, const ScanKey& k, bool ctrlZ) {
  uint64_t m = 0;
  for (size_t j = 0; j < n; ++j)
    if (IsCandidate(b, lo + j, k, ctrlZ)) m |= uint64_t{1} << j;
  return m;
}

size_t NextChunkScalar(const uint8_t* b, size_t from, size_t to, const ScanKey& k,
                       ChunkMask& mask) {
  mask = ChunkMask{};
  for (size_t i = from; i < to; ++i) {
    if (IsCandidate(b, i, k, true)) {
      mask.in = MaskScalar(b, i, std::min<size_t>(64, to - i), k, true);
      return i;
    }
  }
  return to;
}

size_t PrevChunkScalar(const uint8_t* b, size_t from, size_t hi, const ScanKey& k,
                       ChunkMask& mask) {
  mask = ChunkMask{};
  for (size_t i = hi; i > from;) {
    --i;
    if (IsCandidate(b, i, k, false)) {
      const size_t lo = i - from >= 63 ? i - 63 : from;
      mask.in = MaskScalar(b, lo, i + 1 - lo, k, false);
      return lo;
    }
  }
  return kNone;
}

#if defined(__x86_64__)

// The key starts a chunk's leads stand for (see above), from the masks of key[0] and
// of the leads in the chunk and in the 64 bytes below it; `others` joins the chunk's
// other candidates.
inline ChunkMask ResolveLeads(uint64_t firstBelow, uint64_t leadBelow, uint64_t first,
                              uint64_t lead, uint64_t others, size_t reach) {
  using Bits128 = unsigned __int128;
  // Bit x: a lead at x + 1 .. x + reach (x counted from 64 bytes below the chunk).
  Bits128 near = (static_cast<Bits128>(lead) << 64) >> 1;
  for (size_t covered = 1; covered < reach;) {
    const size_t step = std::min(covered, reach - covered);
    near |= near >> step;
    covered += step;
  }
  const Bits128 starts = near & ((static_cast<Bits128>(first) << 64) | firstBelow);
  // Below the chunk only above its last lead: there the chunk holds the first lead.
  const uint64_t open = leadBelow ? ~LowBits(64 - static_cast<size_t>(__builtin_clzll(leadBelow)))
                                  : ~uint64_t{0};
  ChunkMask m;
  m.below = static_cast<uint64_t>(starts) & open;
  m.in = static_cast<uint64_t>(starts >> 64) | others;
  return m;
}

// The masks of key[0] and of the leads in the 64 bytes below b + lo, for a chunk that
// starts less than 64 bytes into the buffer.
inline void BelowMasksScalar(const uint8_t* b, size_t lo, const ScanKey& k, uint64_t& first,
                             uint64_t& lead) {
  first = 0;
  lead = 0;
  for (size_t j = 0; j < lo; ++j) {
    const uint8_t c = b[j];
    const uint64_t bit = uint64_t{1} << (64 - lo + j);
    if (c == k.first) first |= bit;
    if (IsLead(c) || c == 4 || c == 5) lead |= bit;
  }
}

struct KeyVectors128 {
  __m128i first, middle, last;
};

__attribute__((always_inline)) inline KeyVectors128 Vectors128(const ScanKey& k) {
  return KeyVectors128{_mm_set1_epi8(static_cast<char>(k.first)),
                       _mm_set1_epi8(static_cast<char>(k.middle)),
                       _mm_set1_epi8(static_cast<char>(k.last))};
}

// The byte with bit 4 cleared, plus 125 (wrapping), below -125 as a signed byte: the
// byte is 3, 4, 5, 19, 20 or 21.
__attribute__((always_inline)) inline __m128i Leads16(__m128i v) {
  const __m128i t = _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(~0x10)), _mm_set1_epi8(125));
  return _mm_cmpgt_epi8(_mm_set1_epi8(-125), t);
}

// The candidates of 16 bytes other than leads.
__attribute__((always_inline)) inline __m128i Others16(const uint8_t* p, __m128i v, const ScanKey& k, const KeyVectors128& kv,
                        bool ctrlZ) {
  const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k.middleOffset));
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k.lastOffset));
  __m128i m = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, kv.first), _mm_cmpeq_epi8(u, kv.middle)),
                            _mm_cmpeq_epi8(w, kv.last));
  if (ctrlZ) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ)));
  return m;
}

__attribute__((always_inline)) inline uint64_t Bits64(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(a))) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(b))) << 16) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(c))) << 32) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(d))) << 48);
}

// The masks of a chunk that holds candidates, from its masks of leads, of the other
// candidates and of key[0], limited to its first n bytes: false when none remain.
__attribute__((noinline)) bool FinishChunk(const uint8_t* b, size_t lo, size_t n,
                                           const ScanKey& k, uint64_t leads, uint64_t others,
                                           uint64_t first, ChunkMask& mask) {
  const uint64_t limit = LowBits(n);
  leads &= limit;
  others &= limit;
  if (!k.resolveLeads || leads == 0) {
    mask.below = 0;
    mask.in = k.resolveLeads ? others : others | leads;
    return mask.in != 0;
  }
  uint64_t firstBelow, leadBelow;
  if (lo >= 64) {
    const __m128i kf = _mm_set1_epi8(static_cast<char>(k.first));
    __m128i f[4], l[4];
    for (int q = 0; q < 4; ++q) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + lo - 64 + 16 * q));
      f[q] = _mm_cmpeq_epi8(x, kf);
      l[q] = Leads16(x);
    }
    firstBelow = Bits64(f[0], f[1], f[2], f[3]);
    leadBelow = Bits64(l[0], l[1], l[2], l[3]);
  } else {
    BelowMasksScalar(b, lo, k, firstBelow, leadBelow);
  }
  mask = ResolveLeads(firstBelow, leadBelow, first & limit, leads, others, k.lastOffset);
  return (mask.below | mask.in) != 0;
}

// The candidates of the 64 bytes at b + lo, limited to the first n: false when none.
__attribute__((always_inline)) inline bool ChunkSse2(const uint8_t* b, size_t lo, size_t n, const ScanKey& k, const KeyVectors128& kv,
               bool ctrlZ, ChunkMask& mask) {
  const uint8_t* p = b + lo;
  __m128i v[4], lead[4], others[4];
  for (int q = 0; q < 4; ++q) {
    v[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
    lead[q] = Leads16(v[q]);
    others[q] = Others16(p + 16 * q, v[q], k, kv, ctrlZ);
  }
  const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(lead[0], others[0]),
                                                _mm_or_si128(lead[1], others[1])),
                                   _mm_or_si128(_mm_or_si128(lead[2], others[2]),
                                                _mm_or_si128(lead[3], others[3])));
  if (_mm_movemask_epi8(any) == 0) return false;
  return FinishChunk(b, lo, n, k, Bits64(lead[0], lead[1], lead[2], lead[3]),
                     Bits64(others[0], others[1], others[2], others[3]),
                     Bits64(_mm_cmpeq_epi8(v[0], kv.first), _mm_cmpeq_epi8(v[1], kv.first),
                            _mm_cmpeq_epi8(v[2], kv.first), _mm_cmpeq_epi8(v[3], kv.first)),
                     mask);
}

size_t NextChunkSse2(const uint8_t* b, size_t from, size_t to, const ScanKey& k,
                     ChunkMask& mask) {
  const KeyVectors128 kv = Vectors128(k);
  for (size_t lo = from; lo < to; lo += 64)
    if (ChunkSse2(b, lo, to - lo, k, kv, true, mask)) return lo;
  mask = ChunkMask{};
  return to;
}

size_t PrevChunkSse2(const uint8_t* b, size_t from, size_t hi, const ScanKey& k,
                     ChunkMask& mask) {
  const KeyVectors128 kv = Vectors128(k);
  while (hi > from) {
    const size_t lo = hi - from >= 64 ? hi - 64 : from;
    if (ChunkSse2(b, lo, hi - lo, k, kv, false, mask)) return lo;
    hi = lo;
  }
  mask = ChunkMask{};
  return kNone;
}

struct KeyVectors256 {
  __m256i first, middle, last;
};

__attribute__((target("avx2"), always_inline)) inline KeyVectors256 Vectors256(const ScanKey& k) {
  return KeyVectors256{_mm256_set1_epi8(static_cast<char>(k.first)),
                       _mm256_set1_epi8(static_cast<char>(k.middle)),
                       _mm256_set1_epi8(static_cast<char>(k.last))};
}

__attribute__((target("avx2"), always_inline)) inline __m256i Leads32(__m256i v) {
  const __m256i t =
      _mm256_add_epi8(_mm256_and_si256(v, _mm256_set1_epi8(~0x10)), _mm256_set1_epi8(125));
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-125), t);
}

__attribute__((target("avx2"), always_inline)) inline __m256i Others32(const uint8_t* p, __m256i v,
                                                        const ScanKey& k,
                                                        const KeyVectors256& kv, bool ctrlZ) {
  const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k.middleOffset));
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k.lastOffset));
  __m256i m = _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpeq_epi8(v, kv.first), _mm256_cmpeq_epi8(u, kv.middle)),
      _mm256_cmpeq_epi8(w, kv.last));
  if (ctrlZ) m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kCtrlZ)));
  return m;
}

__attribute__((target("avx2"), always_inline)) inline uint64_t Bits64(__m256i lo32, __m256i hi32) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lo32))) |
         (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi32))) << 32);
}

// As ChunkSse2, 32 bytes at a time; the two halves tested as one vector first.
__attribute__((target("avx2"), always_inline)) inline bool ChunkAvx2(const uint8_t* b, size_t lo, size_t n,
                                                      const ScanKey& k,
                                                      const KeyVectors256& kv, bool ctrlZ,
                                                      ChunkMask& mask) {
  const uint8_t* p = b + lo;
  const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i l0 = Leads32(v0), l1 = Leads32(v1);
  const __m256i o0 = Others32(p, v0, k, kv, ctrlZ), o1 = Others32(p + 32, v1, k, kv, ctrlZ);
  const __m256i any = _mm256_or_si256(_mm256_or_si256(l0, o0), _mm256_or_si256(l1, o1));
  if (_mm256_testz_si256(any, any)) return false;
  return FinishChunk(b, lo, n, k, Bits64(l0, l1), Bits64(o0, o1),
                     Bits64(_mm256_cmpeq_epi8(v0, kv.first), _mm256_cmpeq_epi8(v1, kv.first)),
                     mask);
}

__attribute__((target("avx2"))) size_t NextChunkAvx2(const uint8_t* b, size_t from, size_t to,
                                                      const ScanKey& k, ChunkMask& mask) {
  const KeyVectors256 kv = Vectors256(k);
  for (size_t lo = from; lo < to; lo += 64)
    if (ChunkAvx2(b, lo, to - lo, k, kv, true, mask)) return lo;
  mask = ChunkMask{};
  return to;
}

__attribute__((target("avx2"))) size_t PrevChunkAvx2(const uint8_t* b, size_t from, size_t hi,
                                                      const ScanKey& k, ChunkMask& mask) {
  const KeyVectors256 kv = Vectors256(k);
  while (hi > from) {
    const size_t lo = hi - from >= 64 ? hi - 64 : from;
    if (ChunkAvx2(b, lo, hi - lo, k, kv, false, mask)) return lo;
    hi = lo;
  }
  mask = ChunkMask{};
  return kNone;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif  // __x86_64__

// The first chunk [lo, lo + 64) of b[from..to) holding a forward candidate (a Ctrl-Z
// counted), with its masks (nothing at or past `to`); `to` and empty masks when none.
size_t NextChunk(const uint8_t* b, size_t from, size_t to, const ScanKey& k, ChunkMask& mask) {
#if defined(__x86_64__)
  if (gScan == CallerLogScan::Best && HasAvx2()) return NextChunkAvx2(b, from, to, k, mask);
  if (gScan != CallerLogScan::Scalar) return NextChunkSse2(b, from, to, k, mask);
#endif
  return NextChunkScalar(b, from, to, k, mask);
}

// The last chunk [lo, lo + 64) of b[from..hi) holding a backward candidate (Ctrl-Z not
// counted), with its masks (nothing in the chunk below `from` or at or past `hi`);
// kNone and empty masks when none.
size_t PrevChunk(const uint8_t* b, size_t from, size_t hi, const ScanKey& k, ChunkMask& mask) {
#if defined(__x86_64__)
  if (gScan == CallerLogScan::Best && HasAvx2()) return PrevChunkAvx2(b, from, hi, k, mask);
  if (gScan != CallerLogScan::Scalar) return PrevChunkSse2(b, from, hi, k, mask);
#endif
  return PrevChunkScalar(b, from, hi, k, mask);
}

// Whether b[p] (with `limit` bytes in b) is a key start: the whole key stands there,
// or a raw key prefix stands there followed by a lead before leadsTo.
inline bool StartsKey(const uint8_t* b, size_t p, size_t limit, std::string_view key,
                      size_t leadsTo) {
  const size_t n = std::min(key.size(), limit - p);
  size_t j = 0;
  while (j < n && b[p + j] == static_cast<uint8_t>(key[j])) ++j;
  if (j == key.size()) return true;
  return j > 0 && p + j < std::min(leadsTo, limit) && IsLead(b[p + j]);
}

// The key start of a lead at b[r], when the scan leaves leads to the search: the
// lowest p, at most len-1 bytes back and not below `floor`, with key[0..r-p) standing
// raw in b[p..r) (then b[r] is the first lead after p); kNone when there is none. Key
// bytes are never leads nor CR, so the walk stops at either.
size_t KeyBeforeLead(const uint8_t* b, size_t r, size_t floor, std::string_view key) {
  const uint8_t first = static_cast<uint8_t>(key[0]);
  const size_t reach = std::min(key.size() - 1, r - floor);
  if (reach == 0) return kNone;
  if (reach <= 8 && r >= 8) {
    // Most leads have no key[0] in reach: the eight bytes before the lead tested at
    // once for a byte equal to it (a zero byte of x ^ first; the test may say yes
    // wrongly, never no wrongly).
    uint64_t x;
    std::memcpy(&x, b + r - 8, 8);
    constexpr uint64_t kOnes = 0x0101010101010101u;
    const uint64_t y = x ^ (kOnes * first);
    const uint64_t zero = (y - kOnes) & ~y & (kOnes << 7);
    if ((zero & (~uint64_t{0} << (8 * (8 - reach)))) == 0) return kNone;
  }
  size_t found = kNone;
  for (size_t d = 1; d <= reach; ++d) {
    const uint8_t c = b[r - d];
    if (IsLead(c) || c == kCR) break;
    if (c == first && std::memcmp(b + r - d, key.data(), d) == 0) found = r - d;
  }
  return found;
}

// The key start a candidate at b[c] stands for, or kNone; `chunkEnd` ends the chunk
// that flagged it (kNoLimit for a start flagged below its chunk).
constexpr size_t kNoLimit = static_cast<size_t>(-1);

inline size_t CandidateKeyStart(const uint8_t* b, size_t c, size_t limit, std::string_view key,
                                const ScanKey& sk, size_t chunkEnd) {
  if (!sk.resolveLeads && IsLead(b[c])) return KeyBeforeLead(b, c, 0, key);
  return StartsKey(b, c, limit, key, sk.resolveLeads ? chunkEnd : 0) ? c : kNone;
}

// The last CR in b[lo..hi), or kNone.
size_t LastCR(const uint8_t* b, size_t lo, size_t hi) {
#if defined(__x86_64__)
  if (gScan != CallerLogScan::Scalar) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
    // hi >= lo + 16, not hi - lo >= 16: an empty range may come inverted (hi < lo).
    while (hi >= lo + 16) {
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

// A zeroed buffer for `size` bytes and the padding, placed so that b + lead lies on a
// page boundary: reads of whole pages at page offsets of the log then copy page onto
// page. lead is at most kPage.
constexpr size_t kPage = 4096;

uint8_t* PlaceBuffer(std::vector<uint8_t>& storage, size_t size, size_t lead) {
  storage.assign(size + kPad + kPage, 0);
  const uintptr_t at = reinterpret_cast<uintptr_t>(storage.data()) + lead;
  const uintptr_t page = (at + kPage - 1) & ~static_cast<uintptr_t>(kPage - 1);
  return reinterpret_cast<uint8_t*>(page - lead);
}

// ---- Mapped windows. -----------------------------------------------------------------

// The smallest window worth mapping: it must hold the carried bytes and more.
constexpr size_t kMinWindow = 16 * 1024;

// Whether a search maps windows of the log, and of what size.
size_t WindowSizeFor(const CallerLogSource& log) {
  if (log.stream == nullptr || log.windowSize < kMinWindow) return 0;
  return host::CanMapWindows(*log.stream) ? log.windowSize : 0;
}

// A window of the log mapped for a search, unmapped when the search is done with it.
struct Window {
  const CallerLogSource* log = nullptr;
  uint64_t start = 0;  // log[start, start + length) at data
  size_t length = 0;
  const uint8_t* data = nullptr;
  bool refused = false;  // a map failed: the search reads from then on
  ~Window() { Drop(); }
  bool Map(uint64_t offset, size_t n) {
    Drop();
    if (!refused && log->beforeWindow) log->beforeWindow(offset);
    if (refused || !host::MapWindow(*log->stream, offset, n, data).ok()) {
      refused = true;
      data = nullptr;
      return false;
    }
    start = offset;
    length = n;
    return true;
  }
  void Drop() {
    if (data != nullptr) host::UnmapWindow(*log->stream);
    data = nullptr;
    length = 0;
  }
  bool Holds(uint64_t offset, size_t n) const {
    return data != nullptr && offset >= start && offset + n <= start + length;
  }
};

// ---- Forward. ------------------------------------------------------------------------

// What the forward search carries from one block or window to the next.
struct ForwardState {
  int32_t speed;
  uint64_t scanPos = 0;  // next log offset to scan
  // The line of the last candidate: its start, and how far the log is known to hold
  // no CR after it.
  int64_t lineStart = 0;
  uint64_t crFreeTo = 0;
  int64_t evaluated = -1;
};

// Scans log[st.scanPos, scanEnd) held in b[0..avail) (log offset base, readable up to
// avail + kPad, scanPos at least kHistory above base unless base is 0, and scanEnd at
// least kAhead below base + avail unless the log ends there). True when it reaches a
// Ctrl-Z, which ends the log; `next` is where the chunks would go on.
bool ScanForward(const uint8_t* b, uint64_t base, size_t avail, uint64_t scanEnd,
                 std::string_view key, const ScanKey& sk, ForwardState& st, size_t& next) {
  const size_t end = static_cast<size_t>(scanEnd - base);
  next = static_cast<size_t>(st.scanPos - base);  // where the chunks go on
  size_t lo = 0;                                  // the chunk of mask m
  ChunkMask m;
  for (;;) {
    if ((m.below | m.in) == 0) {
      if (next >= end) break;
      lo = NextChunk(b, next, end, sk, m);
      if ((m.below | m.in) == 0) {
        next = end;
        break;
      }
      next = std::min(lo + 64, end);
    }
    size_t c, chunkEnd;
    if (m.below) {
      c = lo - 64 + static_cast<size_t>(__builtin_ctzll(m.below));
      m.below &= m.below - 1;
      chunkEnd = kNoLimit;
    } else {
      c = lo + static_cast<size_t>(__builtin_ctzll(m.in));
      m.in &= m.in - 1;
      chunkEnd = lo + 64;
    }
    if (b[c] == kCtrlZ) return true;
    const size_t i = CandidateKeyStart(b, c, avail, key, sk, chunkEnd);
    if (i == kNone) continue;
    // Key starts come in increasing order; one before crFreeTo (the line last read
    // ends past it) lies in the line at lineStart.
    const uint64_t p = base + i;
    if (p >= st.crFreeTo) {
      const uint64_t from = std::max(st.crFreeTo, p >= kBack ? p - kBack : 0);
      const size_t q = LastCR(b, static_cast<size_t>(from - base), i);
      if (q != kNone) {
        size_t s = q + 1;
        if (b[s] == kLF) ++s;  // s <= i + 1: in the buffer
        st.lineStart = static_cast<int64_t>(base + s);
      } else if (from > st.crFreeTo) {
        st.lineStart = kFarLine;
      }
      st.crFreeTo = p;
    }
    const int64_t offsetInLine = static_cast<int64_t>(p) - st.lineStart;
    if (offsetInLine >= 0 && offsetInLine < static_cast<int64_t>(kMaxLine) &&
        st.lineStart != st.evaluated) {
      st.evaluated = st.lineStart;
      const size_t s = static_cast<size_t>(static_cast<uint64_t>(st.lineStart) - base);
      const size_t n = KeptLength(b, s, avail, true);
      LineSetsSpeed(b + s, n, key, st.speed);
      // Nothing else of this line can matter: go on at its CR, its Ctrl-Z or its cut
      // (where the next candidate finds the line too long).
      if (s + n > i) {
        const size_t j = s + n;
        st.crFreeTo = base + j;
        if (j >= next) {
          m = ChunkMask{};
          next = j;
        } else {
          if (j >= lo) {
            m.below = 0;
            m.in &= ~LowBits(j - lo);
          } else if (j + 64 > lo) {
            m.below &= ~LowBits(j + 64 - lo);
          }
        }
      }
    }
  }
  return false;
}

int32_t SearchForward(int32_t speed, std::string_view key, const CallerLogSource& log,
                      size_t blockSize) {
  const ScanKey sk = MakeScanKey(key);
  ForwardState st;
  st.speed = speed;
  uint64_t base = 0;  // log offset of the first byte held

  // Whole windows while they lie within the log, each scanned in place: the next one
  // starts at the page that holds the history of where the scan goes on.
  if (const size_t windowSize = WindowSizeFor(log)) {
    const uint64_t size = LogSize(log);
    Window w;
    w.log = &log;
    while (base + windowSize <= size && w.Map(base, windowSize)) {
      const size_t avail = windowSize - kPad;
      const uint64_t scanEnd = base + avail - kAhead;
      const ForwardState before = st;
      size_t next = 0;
      const bool ended = ScanForward(w.data, base, avail, scanEnd, key, sk, st, next);
      if (host::WindowDamaged()) {
        // The log shrank: what this window gave is discarded, and the reads below see
        // its real end.
        st = before;
        break;
      }
      if (ended) return st.speed;
      st.scanPos = std::max<uint64_t>(scanEnd, base + next);
      base = (scanEnd - kHistory) & ~static_cast<uint64_t>(kPage - 1);
    }
  }

  // Blocks read into a buffer, carrying the history and the lookahead.
  constexpr size_t kCarry = kHistory + kAhead;
  const size_t capacity = kCarry + blockSize;
  std::vector<uint8_t> storage;
  // Every read after the first lands at b + kCarry, at a multiple of blockSize.
  uint8_t* const b = PlaceBuffer(storage, capacity, kCarry);
  size_t avail = 0;  // bytes held
  for (;;) {
    // Whole blocks, until more than the carried bytes are held or the log ends.
    bool last = false;
    do {
      const size_t want = std::min(blockSize, capacity - avail);
      const size_t got = ReadAt(log, base + avail, b + avail, want);
      avail += got;
      last = got < want;
    } while (!last && avail <= kCarry);
    const uint64_t scanEnd = last ? base + avail : base + avail - kAhead;
    size_t next = 0;
    if (ScanForward(b, base, avail, scanEnd, key, sk, st, next) || last) return st.speed;
    const uint64_t resume = base + next;
    const size_t keep = static_cast<size_t>(scanEnd - kHistory - base);
    std::memmove(b, b + keep, avail - keep);
    avail -= keep;
    base += keep;
    st.scanPos = std::max<uint64_t>(scanEnd, resume);
  }
}

// ---- Backward. -----------------------------------------------------------------------

enum class Found { None, Line, ShortRead };

// The last line of log[0..end), reading CR as the only line end (a Ctrl-Z is an
// ordinary byte here), whose kept part holds the key and a marker: its speed and the
// end of its kept part. b holds blockSize + kHistory + kAhead bytes and the padding,
// with b + kHistory on a page boundary; the blocks lie at multiples of blockSize, each
// read with the history below it (a key start found from a lead lies up to 254 bytes
// below the block, its line's CR up to 256 further) and the lookahead above.
//
// With a window (w not null, windowSize its size, size the log's size when the search
// began) a block whose bytes and padding lie within the log is scanned in place, in a
// window mapped to reach down from it; a damaged window gives ShortRead.
const uint8_t* WindowBelow(Window* w, size_t windowSize, uint64_t size, uint64_t offset,
                           size_t want) {
  if (w == nullptr) return nullptr;
  if (!w->Holds(offset, want + kPad)) {
    const uint64_t top = offset + want + kPad;
    if (top > size || want + kPad + kPage > windowSize) return nullptr;
    const uint64_t reach = windowSize - kPage;
    const uint64_t start = top > reach ? (top - reach) & ~static_cast<uint64_t>(kPage - 1) : 0;
    if (!w->Map(start, static_cast<size_t>(std::min<uint64_t>(windowSize, size - start))))
      return nullptr;
  }
  return w->data + (offset - w->start);
}

Found LastMatchingLine(std::string_view key, const CallerLogSource& log, uint64_t end,
                       size_t blockSize, uint8_t* b, Window* w, size_t windowSize,
                       uint64_t size, int32_t& speed, uint64_t& keptEnd) {
  const ScanKey sk = MakeScanKey(key);
  // The log holds no CR in [crFreeFrom, last candidate); when startKnown, the line
  // there starts at knownStart.
  uint64_t crFreeFrom = kNoOffset;
  bool startKnown = false;
  int64_t knownStart = 0;
  int64_t evaluated = -1;

  uint64_t scanHi = end;
  while (scanHi > 0) {
    const uint64_t scanLo = (scanHi - 1) / blockSize * blockSize;
    const uint64_t base = scanLo > kHistory ? scanLo - kHistory : 0;
    const uint64_t top = std::min(end, scanHi + kAhead);
    const size_t want = static_cast<size_t>(top - base);
    const uint8_t* d = WindowBelow(w, windowSize, size, base, want);  // log offset base
    const bool mapped = d != nullptr;
    if (!mapped) {
      uint8_t* const into = b + (kHistory - (scanLo - base));
      if (ReadAt(log, base, into, want) < want) return Found::ShortRead;
      d = into;
    }

    const size_t from = static_cast<size_t>(scanLo - base);
    size_t hi = static_cast<size_t>(scanHi - base);  // where the chunks go on, downward
    size_t lo = 0;                                   // the chunk of mask m
    ChunkMask m;
    for (;;) {
      if ((m.below | m.in) == 0) {
        lo = PrevChunk(d, from, hi, sk, m);
        if ((m.below | m.in) == 0) break;
        hi = lo;
      }
      size_t c, chunkEnd;
      if (m.in) {
        const size_t bit = 63 - static_cast<size_t>(__builtin_clzll(m.in));
        c = lo + bit;
        m.in &= LowBits(bit);
        chunkEnd = lo + 64;
      } else {
        const size_t bit = 63 - static_cast<size_t>(__builtin_clzll(m.below));
        c = lo - 64 + bit;
        m.below &= LowBits(bit);
        chunkEnd = kNoLimit;
      }
      // Key starts come in decreasing order.
      const size_t i = CandidateKeyStart(d, c, want, key, sk, chunkEnd);
      if (i == kNone) continue;
      const uint64_t p = base + i;
      if (!(p >= crFreeFrom && startKnown)) {
        const uint64_t lo2 = p >= kBack ? p - kBack : 0;
        const uint64_t top2 = p >= crFreeFrom ? crFreeFrom : p;
        const size_t q =
            LastCR(d, static_cast<size_t>(lo2 - base), static_cast<size_t>(top2 - base));
        if (q != kNone) {
          size_t s = q + 1;
          if (d[s] == kLF) ++s;
          crFreeFrom = base + q + 1;
          startKnown = true;
          knownStart = static_cast<int64_t>(base + s);
        } else if (lo2 == 0) {
          crFreeFrom = 0;
          startKnown = true;
          knownStart = 0;
        } else {
          crFreeFrom = lo2;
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
      const size_t n = KeptLength(d, s, want, false);
      if (LineSetsSpeed(d + s, n, key, speed)) {
        if (mapped && host::WindowDamaged()) return Found::ShortRead;
        keptEnd = base + s + n;
        return Found::Line;
      }
      // The rest of this line cannot matter either.
      if (s >= lo) {
        m.in &= LowBits(s - lo);
      } else {
        m.in = 0;
        m.below = s + 64 > lo ? m.below & LowBits(s + 64 - lo) : 0;
        hi = std::min(hi, s);
      }
    }
    if (mapped && host::WindowDamaged()) return Found::ShortRead;
    scanHi = scanLo;
  }
  return Found::None;
}

// The offset of the first Ctrl-Z in log[0..limit), kNoOffset when there is none, or
// ShortRead when the log ends before limit (or a window of it is damaged). Scans
// windows in place when w maps them (limit lies within the log), else reads blocks of
// blockSize at its multiples into b (page aligned, blockSize bytes), where memchr finds
// them still in the cache.
Found FirstCtrlZ(const CallerLogSource& log, uint64_t limit, uint8_t* b, size_t blockSize,
                 Window* w, size_t windowSize, uint64_t& at) {
  at = kNoOffset;
  for (uint64_t offset = 0; offset < limit;) {
    const uint8_t* p = nullptr;
    size_t want = 0;
    if (w != nullptr) {
      want = static_cast<size_t>(std::min<uint64_t>(windowSize, limit - offset));
      if (w->Map(offset, want)) p = w->data;
    }
    if (p == nullptr) {
      want = static_cast<size_t>(std::min<uint64_t>(blockSize, limit - offset));
      if (ReadAt(log, offset, b, want) < want) return Found::ShortRead;
      p = b;
    }
    const void* z = std::memchr(p, kCtrlZ, want);
    if (p != b && host::WindowDamaged()) return Found::ShortRead;
    if (z != nullptr) {
      at = offset + static_cast<uint64_t>(static_cast<const uint8_t*>(z) - p);
      return Found::Line;
    }
    offset += want;
  }
  return Found::None;
}

int32_t SearchBackward(int32_t speedParameter, std::string_view key, const CallerLogSource& log,
                       size_t blockSize) {
  std::vector<uint8_t> storage;
  uint8_t* const b = PlaceBuffer(storage, blockSize + kHistory + kAhead, kHistory);
  const size_t windowSize = WindowSizeFor(log);
  Window window;
  window.log = &log;
  Window* const w = windowSize != 0 ? &window : nullptr;
  const uint64_t size = LogSize(log);
  // When the log is shorter than it was, or shrinks under a window: the forward search
  // from the start.
  auto readForward = [&] {
    window.Drop();
    return SearchForward(speedParameter, key, log, blockSize);
  };

  int32_t speed = speedParameter;
  uint64_t keptEnd = 0;
  Found found =
      LastMatchingLine(key, log, size, blockSize, b, w, windowSize, size, speed, keptEnd);
  if (found == Found::None) return speedParameter;  // no line of any prefix matches either
  if (found == Found::ShortRead) return readForward();

  // The line decides when the log reaches its end: no Ctrl-Z before its kept end.
  uint64_t ctrlZ = 0;
  found = FirstCtrlZ(log, keptEnd, b + kHistory, blockSize, w, windowSize, ctrlZ);
  if (found == Found::None) return speed;
  if (found == Found::ShortRead) return readForward();

  // The log ends at that Ctrl-Z, and holds no other before it.
  speed = speedParameter;
  found = LastMatchingLine(key, log, ctrlZ, blockSize, b, w, windowSize, size, speed, keptEnd);
  if (found == Found::ShortRead) return readForward();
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
