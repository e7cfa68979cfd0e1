/*
 * Reads packed sets and 6-byte reals out of user record bytes, testing single bits in place
 * instead of unpacking whole sets.
 */
#include "common/host_records.h"

#include <cmath>

FlagLetters GetFlagLetters(const HostUserRecord& user) {
  ConstBytes b = Get(user, HostUser::AccessLetters);
  return FlagLetters{b[0], b[1], b[2], b[3]};
}

bool HasLetter(const FlagLetters& letters, char letter) {
  // Keeps the byte index within 0..3: 'A' (65) gives byte 0, bit 1 and 'Z' (90) gives byte 3, bit
  // 2. A code below 64 would wrap the unsigned index.
  if (letter < 'A' || letter > 'Z') return false;
  unsigned code = static_cast<unsigned char>(letter);
  return (letters[code / 8 - 8] >> (code % 8)) & 1u;
}

bool HasOption(const HostUserRecord& user, unsigned element) {
  if (element > 23) return false;
  ConstBytes set = Get(user, HostUser::OptionSet);
  return (set[element / 8] >> (element % 8)) & 1u;
}

double DecodeReal6(ConstBytes six) {
  if (six.size() < 6 || six[0] == 0) return 0.0;
  uint64_t fraction = static_cast<uint64_t>(six[1]) | (static_cast<uint64_t>(six[2]) << 8) |
                      (static_cast<uint64_t>(six[3]) << 16) |
                      (static_cast<uint64_t>(six[4]) << 24) |
                      (static_cast<uint64_t>(six[5] & 0x7F) << 32);
  // (1 + f / 2^39) * 2^(e - 129) = (2^39 + f) * 2^(e - 129 - 39); 40 bits fit a double.
  double mantissa = static_cast<double>((uint64_t{1} << 39) | fraction);
  // With exponent byte 130 and a zero fraction this is 2^39 * 2^-38 = 2.0.
  double value = std::ldexp(mantissa, static_cast<int>(six[0]) - 129 - 39);
  return (six[5] & 0x80) ? -value : value;
}
