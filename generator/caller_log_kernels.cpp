// The vector pass of the caller-log search, written once over the vector width with
// the compiler's vector types and built for SSE2 (every x86-64 processor) and for
// AVX2 (taken when the processor has it), beside a plain byte loop.
//
// A byte is flagged when it is a Ctrl-Z or may start the key. A stripped line holds
// the key only where its first character stands raw and each next raw byte is the
// key's next character, until the lead of a removed sequence: so the key's first byte
// is followed by a lead, or by its second byte and then its third byte or a lead. One
// signed comparison stands for the lead test: it takes the bytes 0 to 21 and 128 to
// 255, which seldom follow a key's first byte in a real log; the driver judges every
// flag exactly.
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "generator/caller_log_internal.h"

namespace caller_log {

namespace {

inline uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

bool ScalarFlag(const uint8_t* c, const Pattern& k) {
  const bool lead1 = static_cast<int8_t>(c[1]) < k.below[1];
  const bool at2 = c[2] == k.key[2] || static_cast<int8_t>(c[2]) < k.below[2];
  return (c[0] == k.key[0] && (lead1 || (c[1] == k.key[1] && at2))) || c[0] == kCtrlZ;
}

size_t FindScalar(const uint8_t* b, size_t from, size_t to, const Pattern& k, uint64_t& flags) {
  for (size_t lo = from; lo < to; lo += 64) {
    flags = 0;
    for (size_t i = 0; i < 64 && lo + i < to; ++i)
      if (ScalarFlag(b + lo + i, k)) flags |= uint64_t{1} << i;
    if (flags != 0) return lo;
  }
  flags = 0;
  return to;
}

#if defined(__x86_64__)

// Bit i for byte i of 16 bytes that are each 0 or 0xFF.
__attribute__((always_inline)) inline uint64_t Bits16(const void* m) {
  __m128i v;
  std::memcpy(&v, m, 16);
  return static_cast<uint32_t>(_mm_movemask_epi8(v));
}

// The flags of p[0..128), W bytes at a time, as two masks; p[128] and p[129] are read
// too. False, with the masks unset, when there is none: testing 128 bytes at once
// costs as much as flagging 32.
template <size_t W>
__attribute__((always_inline)) inline bool Flags128(const uint8_t* p, const Pattern& k,
                                                    uint64_t masks[2]) {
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
#if !defined(__clang__)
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
  if (Bits16(&folded) == 0) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(flag);
  for (size_t m = 0; m < 2; ++m, bytes += 64)
    masks[m] = Bits16(bytes) | Bits16(bytes + 16) << 16 | Bits16(bytes + 32) << 32 |
               Bits16(bytes + 48) << 48;
  return true;
}

template <size_t W>
__attribute__((always_inline)) inline size_t Find(const uint8_t* b, size_t from, size_t to,
                                                  const Pattern& pattern, uint64_t& flags) {
  const Pattern k = pattern;  // held in registers, not loaded again after each store
  uint64_t masks[2];
  for (size_t lo = from; lo < to; lo += 128) {
    if (!Flags128<W>(b + lo, k, masks)) continue;
    for (size_t m = 0; m < 2 && lo + 64 * m < to; ++m)
      if ((flags = masks[m] & LowBits(to - lo - 64 * m)) != 0) return lo + 64 * m;
  }
  flags = 0;
  return to;
}

size_t FindSse2(const uint8_t* b, size_t from, size_t to, const Pattern& k, uint64_t& flags) {
  return Find<16>(b, from, to, k, flags);
}

__attribute__((target("avx2"))) size_t FindAvx2(const uint8_t* b, size_t from, size_t to,
                                                const Pattern& k, uint64_t& flags) {
  return Find<32>(b, from, to, k, flags);
}

#endif  // __x86_64__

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
#if defined(__x86_64__)
  const bool avx2 = __builtin_cpu_supports("avx2");
  if (kernel == Kernel::Best) return avx2 ? FindAvx2 : FindSse2;
  if (kernel == Kernel::Avx2) return avx2 ? FindAvx2 : nullptr;
  if (kernel == Kernel::Sse2) return FindSse2;
#else
  if (kernel == Kernel::Best) return FindScalar;
#endif
  return kernel == Kernel::Scalar ? FindScalar : nullptr;
}

}  // namespace caller_log
