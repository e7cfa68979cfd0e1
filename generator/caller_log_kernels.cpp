// The vector pass of the caller-log search, written once over the vector width with
// the compiler's vector types and built for SSE2 (every x86-64 processor), for AVX2
// and for ARM's NEON, beside a plain byte loop; and for AVX-512 with its mask
// registers. The best the processor runs is taken.
//
// A byte is flagged when it is a Ctrl-Z or may start the key. A stripped line holds
// the key only where its first character stands raw and each next raw byte is the
// key's next character, until the lead of a removed sequence: so the key's first byte
// is followed by a lead, or by its second byte and then its third byte or a lead. One
// signed comparison stands for the lead test: it takes the bytes 0 to 21 and 128 to
// 255, which seldom follow a key's first byte in a real log; the driver judges every
// flag exactly.
#include <cstring>

// The vector kernels: SSE2 and AVX2 on x86-64, NEON on little-endian ARM (64-bit,
// and 32-bit where the processor has it); elsewhere the byte loop alone.
#if defined(__x86_64__)
#include <immintrin.h>
#define PETREL_VECTOR_KERNELS 1
#elif (defined(__aarch64__) || defined(__arm__)) && !defined(__ARM_BIG_ENDIAN)
#include <arm_neon.h>
#define PETREL_VECTOR_KERNELS 1
#else
#define PETREL_VECTOR_KERNELS 0
#endif

#include "generator/caller_log_internal.h"
#include "platform/processor.h"

namespace generator::caller_log {

namespace {

inline uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

bool ScalarFlag(const uint8_t* c, const Pattern& k) {
  const bool lead1 = static_cast<int8_t>(c[1]) < k.below[1];
  const bool at2 = c[2] == k.key[2] || static_cast<int8_t>(c[2]) < k.below[2];
  return (c[0] == k.key[0] && (lead1 || (c[1] == k.key[1] && at2))) || c[0] == kCtrlZ;
}

// Reports the chunk at lo (see FindFlags): true when out is full.
inline bool Report(Flagged* out, size_t& n, size_t lo, uint64_t flags) {
  out[n] = {lo, flags};
  return (n += flags != 0) >= kBatch;
}

size_t FindScalar(const uint8_t* b, size_t& from, size_t to, const Pattern& k, Flagged* out) {
  size_t n = 0;  // here, not in out's memory
  for (size_t lo = from; lo < to; lo += 64) {
    uint64_t flags = 0;
    for (size_t i = 0; i < 64 && lo + i < to; ++i)
      if (ScalarFlag(b + lo + i, k)) flags |= uint64_t{1} << i;
    if (Report(out, n, lo, flags)) return from = lo + 64, n;
  }
  return from = to, n;
}

#if PETREL_VECTOR_KERNELS

#if defined(__x86_64__)

#define PETREL_KERNEL inline __attribute__((always_inline))

// Bit i for byte i of 16 bytes that are each 0 or 0xFF.
PETREL_KERNEL uint64_t Bits16(const uint8_t* m) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m))));
}
PETREL_KERNEL uint64_t Bits64(const uint8_t* m) {
  return Bits16(m) | Bits16(m + 16) << 16 | Bits16(m + 32) << 32 | Bits16(m + 48) << 48;
}
PETREL_KERNEL bool Any16(const uint8_t* m) { return Bits16(m) != 0; }

#else  // NEON

// On 32-bit ARM the NEON code is built for NEON whatever the build's baseline, and
// taken only when the processor has it.
#if defined(__aarch64__) || defined(__ARM_NEON)
#define PETREL_NEON
#else
#define PETREL_NEON __attribute__((target("fpu=neon")))
#endif
#define PETREL_KERNEL inline __attribute__((always_inline)) PETREL_NEON

// Bit i for byte i of 64 bytes that are each 0 or 0xFF: each byte keeps its bit of
// its group of eight, and pairwise sums gather each group into one byte, in order.
PETREL_KERNEL uint64_t Bits64(const uint8_t* m) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t t[4];
  for (size_t i = 0; i < 4; ++i) t[i] = vandq_u8(vld1q_u8(m + 16 * i), weights);
#if defined(__aarch64__)
  const uint8x16_t quads = vpaddq_u8(vpaddq_u8(t[0], t[1]), vpaddq_u8(t[2], t[3]));
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quads, quads)), 0);
#else
  uint8x8_t pairs[4];
  for (size_t i = 0; i < 4; ++i) pairs[i] = vpadd_u8(vget_low_u8(t[i]), vget_high_u8(t[i]));
  const uint8x8_t quads0 = vpadd_u8(pairs[0], pairs[1]), quads1 = vpadd_u8(pairs[2], pairs[3]);
  return vget_lane_u64(vreinterpret_u64_u8(vpadd_u8(quads0, quads1)), 0);
#endif
}
PETREL_KERNEL bool Any16(const uint8_t* m) {
  const uint8x16_t v = vld1q_u8(m);
  return vget_lane_u64(vreinterpret_u64_u8(vorr_u8(vget_low_u8(v), vget_high_u8(v))), 0) != 0;
}

#endif

// The flags of p[0..128), W bytes at a time, as two masks; p[128] and p[129] are read
// too. False, with the masks unset, when there is none: testing 128 bytes at once
// costs as much as flagging 32.
template <size_t W>
PETREL_KERNEL bool Flags128(const uint8_t* p, const Pattern& k, uint64_t masks[2]) {
  typedef uint8_t V __attribute__((vector_size(W)));
  typedef int8_t S __attribute__((vector_size(W)));
  typedef uint8_t V16 __attribute__((vector_size(16)));
  constexpr size_t kParts = 128 / W;
  V flag[kParts], any = {};
#pragma GCC unroll 8
  for (size_t i = 0; i < kParts; ++i) {
    V v, n1, n2;
    std::memcpy(&v, p + i * W, W);
    std::memcpy(&n1, p + i * W + 1, W);
    std::memcpy(&n2, p + i * W + 2, W);
#if defined(__x86_64__) && !defined(__clang__)
    // Each byte loaded once: without this g++ loads them again for every comparison,
    // and the loads, not the comparisons, set the pace.
    asm("" : "+x"(v), "+x"(n1), "+x"(n2));
#endif
    const V lead1 = (V)((S)n1 < k.below[1]);
    const V at2 = (V)(n2 == k.key[2]) | (V)((S)n2 < k.below[2]);
    const V start = (V)(v == k.key[0]) & (lead1 | ((V)(n1 == k.key[1]) & at2));
    flag[i] = start | (V)(v == kCtrlZ);
    any |= flag[i];
  }
  V16 folded = {}, part;
  for (size_t i = 0; i < W; i += 16) {
    std::memcpy(&part, reinterpret_cast<const uint8_t*>(&any) + i, 16);
    folded |= part;
  }
  if (!Any16(reinterpret_cast<const uint8_t*>(&folded))) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(flag);
  masks[0] = Bits64(bytes);
  masks[1] = Bits64(bytes + 64);
  return true;
}

template <size_t W>
PETREL_KERNEL size_t Find(const uint8_t* b, size_t& from, size_t to, const Pattern& pattern,
                          Flagged* out) {
  const Pattern k = pattern;  // held in registers, not loaded again after each store
  size_t n = 0;
  uint64_t masks[2];
  for (size_t lo = from; lo < to; lo += 128) {
    if (!Flags128<W>(b + lo, k, masks)) continue;
    const bool full = Report(out, n, lo, masks[0] & LowBits(to - lo));
    if (Report(out, n, lo + 64, lo + 64 < to ? masks[1] & LowBits(to - lo - 64) : 0) || full)
      return from = lo + 128 < to ? lo + 128 : to, n;
  }
  return from = to, n;
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) size_t FindAvx2(const uint8_t* b, size_t& from, size_t to,
                                                const Pattern& k, Flagged* out) {
  return Find<32>(b, from, to, k, out);
}

// The tests as bytes that are 0 where they hold (equal bytes xor to 0, a lead
// saturates to 0, "and" is "or", "or" is the smaller), one test of the result into a
// mask: one comparison instead of six, which take a cycle each. Each 64 bytes are
// loaded once, whole, and the bytes one and two further on shifted in from the next 64
// (a load across two cache lines costs two).
__attribute__((target("avx512f,avx512bw"))) size_t FindAvx512(const uint8_t* b, size_t& from,
                                                              size_t to, const Pattern& k,
                                                              Flagged* out) {
  const __m512i key0 = _mm512_set1_epi8(k.key[0]), key1 = _mm512_set1_epi8(k.key[1]),
                key2 = _mm512_set1_epi8(k.key[2]), top = _mm512_set1_epi8(-128),
                lead1 = _mm512_set1_epi8(k.below[1] + 127),
                lead2 = _mm512_set1_epi8(k.below[2] + 127), ctrlZ = _mm512_set1_epi8(kCtrlZ);
  size_t n = 0;
  __m512i v = _mm512_loadu_si512(b + from);
  for (size_t lo = from; lo < to; lo += 64) {
    const __m512i next = _mm512_loadu_si512(b + lo + 64);
    const __m512i lanes = _mm512_maskz_alignr_epi32(0xFFFF, next, v, 4);  // lanes one on
    const __m512i n1 = _mm512_alignr_epi8(lanes, v, 1), n2 = _mm512_alignr_epi8(lanes, v, 2);
    // (S)n < below: (n ^ 0x80) <= below + 127
    const __m512i at2 = _mm512_min_epu8(_mm512_xor_si512(n2, key2),
                                        _mm512_subs_epu8(_mm512_xor_si512(n2, top), lead2));
    const __m512i at1 = _mm512_min_epu8(_mm512_subs_epu8(_mm512_xor_si512(n1, top), lead1),
                                        _mm512_or_si512(_mm512_xor_si512(n1, key1), at2));
    const __m512i at0 = _mm512_min_epu8(_mm512_or_si512(_mm512_xor_si512(v, key0), at1),
                                        _mm512_xor_si512(v, ctrlZ));
    v = next;
    if (Report(out, n, lo, _mm512_testn_epi8_mask(at0, at0) & LowBits(to - lo)))
      return from = lo + 64, n;
  }
  return from = to, n;
}

#endif

#endif  // PETREL_VECTOR_KERNELS

}  // namespace

Pattern PatternFor(std::string_view key) {
  Pattern p{};
  for (size_t i = 0; i < 3; ++i) {
    const bool open = i >= key.size();
    p.key[i] = open ? 0x7F : static_cast<uint8_t>(key[i]);
    p.below[i] = open ? 127 : kCtrlU + 1;  // the leads: 3, 19, 20 and 21
  }
  return p;
}

FindFlags KernelFor(Kernel kernel) {
  [[maybe_unused]] const platform::VectorUnits units = platform::ProcessorVectorUnits();
#if defined(__x86_64__)
  if (kernel == Kernel::Best)
    kernel = units.avx512bw ? Kernel::Avx512 : units.avx2 ? Kernel::Avx2 : Kernel::Sse2;
  if (kernel == Kernel::Avx512 && units.avx512bw) return FindAvx512;
  if (kernel == Kernel::Avx2 && units.avx2) return FindAvx2;
  if (kernel == Kernel::Sse2) return Find<16>;
#elif PETREL_VECTOR_KERNELS
  if (units.neon && (kernel == Kernel::Best || kernel == Kernel::Neon)) return Find<16>;
#endif
  return kernel == Kernel::Scalar || kernel == Kernel::Best ? FindScalar : nullptr;
}

}  // namespace generator::caller_log
