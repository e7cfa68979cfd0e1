/*
 * Decodes the packed parts of a TAG user record: access letters, the option set and 6-byte reals.
 * Letters are copied out of the record first, then tested one at a time, and that test also drives
 * the conversion to QuickBBS flags.
 */
#include "records/user_lst.h"

#include <cmath>

namespace records {

FlagLetters GetFlagLetters(const TagUserRecord& user) {
  ConstBytes b = Get(user, TagUser::AccessLetters);
  return FlagLetters{b[0], b[1], b[2], b[3]};
}

namespace {
// Where a capital letter lies in the packed set: bit (code mod 8) of byte (code div 8 - 8).
size_t LetterByte(char letter) { return static_cast<unsigned char>(letter) / 8u - 8u; }
uint8_t LetterMask(char letter) {
  return static_cast<uint8_t>(1u << (static_cast<unsigned char>(letter) % 8u));
}
bool IsCapital(char letter) { return letter >= 'A' && letter <= 'Z'; }
}  // namespace

bool HasLetter(const FlagLetters& letters, char letter) {
  // Guards the index: only A..Z give bytes 0..3, while 'a' (97) would give byte 4, past the array.
  if (!IsCapital(letter)) return false;
  return (letters[LetterByte(letter)] & LetterMask(letter)) != 0;
}

FlagLetters LetterSet(char letter) {
  FlagLetters set{};
  if (IsCapital(letter)) set[LetterByte(letter)] |= LetterMask(letter);
  return set;
}

void ConvertAccess(QbbsAccess& access, uint8_t level, const FlagLetters& letters) {
  access.Security = level;
  access.Flags = SecurityFlags{};
  access.Flags[0] = 0x01;
  // Walking the letters leaves behind stored bits for codes 64 and 91..95. 'H' gives bit 8, so
  // byte 1, mask 0x01.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!HasLetter(letters, letter)) continue;
    unsigned bit = static_cast<unsigned>(letter - 'A' + 1);
    access.Flags[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
}

bool HasOption(const TagUserRecord& user, unsigned element) {
  // Element 23 is bit 7 of byte 2, the last of the set's three bytes.
  if (element > 23) return false;
  ConstBytes set = Get(user, TagUser::OptionSet);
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
  // Exponent 130 with byte 5 = 0xC0 and the rest zero gives 1.5 * 2, negated to -3.
  double value = std::ldexp(mantissa, static_cast<int>(six[0]) - 129 - 39);
  return (six[5] & 0x80) ? -value : value;
}

}  // namespace records
