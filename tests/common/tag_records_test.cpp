#include "records/status_dat.h"
#include "records/user_lst.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace records;

namespace {

// The expected values show the storage forms: a string is a length byte followed by its
// characters, and a word has its low byte first. The record starts zeroed, so a field read at a
// wrong offset tends to give zero or a neighbour's value instead of the expected one.
TEST(TagRecords, FieldOffsetsAreThoseOfTheFiles) {
  // Each field written at its literal offset is read back through the record table.
  TagStatusRecord s{};
  // clang-format off
  s[0] = 3; s[1] = 'C'; s[2] = ':'; s[3] = '\\';
  s[260] = 2; s[261] = 'J'; s[262] = 'o';
  s[354] = 0x54;
  // clang-format on
  s[363] = 8;
  for (int i = 0; i < 8; ++i) s[364 + i] = static_cast<uint8_t>('0' + i);
  // clang-format off
  s[372] = 0x72; s[373] = 0x73; s[374] = 0x01; s[375] = 0x75; s[376] = 0x02; s[377] = 0x77; s[378] = 0x03;
  s[761] = 4;
  s[762] = 1; s[763] = '3';
  s[814] = 1; s[815] = '1';
  s[858] = 1; s[859] = 'B';
  s[946] = 1; s[947] = 'X';
  s[1025] = 1; s[1026] = 'Y';
  // Low byte first: 0x34 then 0x12 must read back as 0x1234.
  s[3585] = 0x34; s[3586] = 0x12;
  s[3628] = 9; s[3636] = 1; s[3660] = 0x66;
  // Both ends of the table are written, which fixes its base and its stride: entry 255 lies at
  // 3685 + 510, so its two bytes are 4195 and 4196.
  s[3685] = 60; s[3686] = 0; s[3685 + 2 * 255] = 0xFF; s[3686 + 2 * 255] = 0xFF;
  // clang-format on
  EXPECT_EQ(Get(s, TagStatus::DataDir2), "C:\\");
  EXPECT_EQ(Get(s, TagStatus::LastCallerName), "Jo");
  EXPECT_EQ(Get(s, TagStatus::Byte354), 0x54);
  EXPECT_EQ(Get(s, TagStatus::StartDate), "01234567");
  EXPECT_EQ(Get(s, TagStatus::AddressZone), 0x72);
  EXPECT_EQ(Get(s, TagStatus::AddressNet), 0x0173);
  EXPECT_EQ(Get(s, TagStatus::AddressNode), 0x0275);
  EXPECT_EQ(Get(s, TagStatus::AddressPoint), 0x0377);
  EXPECT_EQ(Get(s, TagStatus::ModemRecordNumber), 4);
  EXPECT_EQ(Get(s, TagStatus::DataDir3), "3");
  EXPECT_EQ(Get(s, TagStatus::DataDir1), "1");
  EXPECT_EQ(Get(s, TagStatus::BbsName), "B");
  EXPECT_EQ(Get(s, TagStatus::SwapDir), "X");
  EXPECT_EQ(Get(s, TagStatus::NodelistDir), "Y");
  EXPECT_EQ(Get(s, TagStatus::CallCount), 0x1234);
  EXPECT_EQ(Get(s, TagStatus::Byte3628), 9);
  EXPECT_EQ(Get(s, TagStatus::DataDir3Enabled), 1);
  EXPECT_EQ(Get(s, TagStatus::Byte3660), 0x66);
  EXPECT_EQ(Get(s, TagStatus::LevelLimits.At(0)), 60);
  EXPECT_EQ(Get(s, TagStatus::LevelLimits.At(255)), 65535);

  TagUserRecord u{};
  // clang-format off
  u[0] = 1; u[1] = 'A';
  u[37] = 1; u[38] = 'N';
  u[136] = 1; u[137] = 'C';
  u[198] = 0x11; u[199] = 0x22;
  u[200] = 0x33; u[201] = 0x44;
  u[202] = 1; u[203] = 'P';
  u[219] = 1; u[220] = 'H';
  u[243] = 1; u[244] = 'D';
  // The second byte counts 256: 7 + 1 * 256 = 263, which shows that the number is a word and not a
  // byte.
  u[464] = 7; u[465] = 1;
  u[466] = 1; u[468] = 2; u[470] = 3; u[472] = 4; u[474] = 5; u[476] = 6;
  u[482] = 8; u[484] = 9; u[492] = 10;
  u[497] = 100; u[501] = 24; u[504] = 'F';
  // clang-format on
  EXPECT_EQ(Get(u, TagUser::Alias), "A");
  EXPECT_EQ(Get(u, TagUser::UserName), "N");
  EXPECT_EQ(Get(u, TagUser::CityState), "C");
  EXPECT_EQ(Get(u, TagUser::LastCallDate), 0x2211);
  EXPECT_EQ(Get(u, TagUser::LastCallTime), 0x4433);
  EXPECT_EQ(Get(u, TagUser::Password), "P");
  EXPECT_EQ(Get(u, TagUser::HomePhone), "H");
  EXPECT_EQ(Get(u, TagUser::DataPhone), "D");
  EXPECT_EQ(Get(u, TagUser::UserNumber), 263);
  EXPECT_EQ(Get(u, TagUser::Word466), 1);
  EXPECT_EQ(Get(u, TagUser::Word468), 2);
  EXPECT_EQ(Get(u, TagUser::Word470), 3);
  EXPECT_EQ(Get(u, TagUser::Word472), 4);
  EXPECT_EQ(Get(u, TagUser::Word474), 5);
  EXPECT_EQ(Get(u, TagUser::Word476), 6);
  EXPECT_EQ(Get(u, TagUser::MinutesToday), 8);
  EXPECT_EQ(Get(u, TagUser::Credit), 9);
  EXPECT_EQ(Get(u, TagUser::Word492), 10);
  EXPECT_EQ(Get(u, TagUser::SecurityLevel), 100);
  EXPECT_EQ(Get(u, TagUser::ScreenLength), 24);
  EXPECT_EQ(Get(u, TagUser::Gender), 'F');
}

// A letter's bit number is its distance from '@', counted from the lowest bit of the first byte. A
// is bit 1 (0x02 in byte 0), H is bit 8 (0x01 in byte 1), and Z is bit 26 (0x04 in byte 3).
TEST(TagRecords, FlagLettersAndOptionSet) {
  TagUserRecord u{};
  // clang-format off
  u[509] = 0x02; u[510] = 0x00; u[511] = 0x00; u[512] = 0x04;  // A and Z
  // clang-format on
  FlagLetters letters = GetFlagLetters(u);
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(HasLetter(letters, c), c == 'A' || c == 'Z') << c;
  // Bit 0 and bits 27 to 31 belong to no letter. '@' would compute to bit 0, which is set here, so
  // only a range check makes the answer false.
  EXPECT_FALSE(HasLetter(FlagLetters{0x01, 0, 0, 0xF8}, '@'));  // never-tested bits
  EXPECT_TRUE(HasLetter(FlagLetters{0, 0x01, 0, 0}, 'H'));
  EXPECT_TRUE(HasLetter(FlagLetters{0, 0, 0x80, 0}, 'W'));

  // The set of one letter: the letter's own bit, the same bit HasLetter tests.
  EXPECT_EQ(LetterSet('A'), (FlagLetters{0x02, 0, 0, 0}));
  EXPECT_EQ(LetterSet('H'), (FlagLetters{0, 0x01, 0, 0}));
  EXPECT_EQ(LetterSet('Z'), (FlagLetters{0, 0, 0, 0x04}));
  // The neighbours of the range, '@' and '[', must give the empty set rather than bits 0 and 27.
  for (char c : {'@', '[', 'a', ' ', '\0'}) EXPECT_EQ(LetterSet(c), FlagLetters{}) << int(c);
  for (char c = 'A'; c <= 'Z'; ++c)
    for (char d = 'A'; d <= 'Z'; ++d) EXPECT_EQ(HasLetter(LetterSet(c), d), c == d) << c << d;

  // An option's element number picks byte element / 8 and bit element % 8: element 9 is bit 1 of
  // the second byte, and 23 is bit 7 of the third.
  struct Case {
    uint8_t b0, b1, b2;
    unsigned element;
    bool present;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 0x01, 16, true}, {0, 0, 0x01, 23, false}, {0, 0, 0x80, 23, true},
      {0, 0, 0x80, 16, false}, {0x01, 0, 0, 0, true}, {0, 0x02, 0, 9, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // clang-format off
    u[513] = c.b0; u[514] = c.b1; u[515] = c.b2;
    // clang-format on
    EXPECT_EQ(HasOption(u, c.element), c.present) << c.element;
  }
}

// Encodes a value as the 6-byte real independently of the decoder: frexp gives
// m in [0.5, 1), value = m * 2^exp = (2m) * 2^(exp - 1), so the biased exponent is
// exp - 1 + 129 and the fraction is (2m - 1) * 2^39.
std::array<uint8_t, 6> EncodeReal6(double v) {
  std::array<uint8_t, 6> r{};
  if (v == 0) return r;
  int exp = 0;
  // For 3.0, m is 0.75 and exp is 2, so the fraction is 0.5 * 2^39 = 2^38, the first byte is 130
  // and the last is 0x40.
  double m = std::frexp(std::fabs(v), &exp);
  uint64_t f = static_cast<uint64_t>(std::ldexp(2 * m - 1, 39));
  r[0] = static_cast<uint8_t>(exp - 1 + 129);
  for (int i = 0; i < 5; ++i) r[1 + i] = static_cast<uint8_t>(f >> (8 * i));
  // The fraction is below 2^39, so the top bit of the last byte is still free to hold the sign.
  if (v < 0) r[5] |= 0x80;
  return r;
}

TEST(TagRecords, ConvertAccessSetsBitZeroAndEachLetterOneAbove) {
  struct Case {
    uint8_t level;
    FlagLetters letters;
    uint16_t security;
    SecurityFlags flags;
  };
  // clang-format off
  const Case cases[] = {
      {0, {0, 0, 0, 0}, 0, {0x01, 0, 0, 0}},                                 // no letters
      {255, {0xFE, 0xFF, 0xFF, 0x07}, 255, {0xFF, 0xFF, 0xFF, 0x07}},       // A..Z: 07FFFFFFh
      {10, {0x0A, 0, 0, 0}, 10, {0x0B, 0, 0, 0}},                           // A and C: bits 0, 1, 3
      {7, {0x01, 0, 0, 0xF8}, 7, {0x01, 0, 0, 0}},                          // never-tested bits
      {1, {0, 0x01, 0, 0}, 1, {0x01, 0x01, 0, 0}},                          // H: flag bit 8
      {2, {0, 0, 0, 0x04}, 2, {0x01, 0, 0, 0x04}},                          // Z: flag bit 26
  };
  // clang-format on
  for (const Case& c : cases) {
    QbbsAccess a;
    a.Flags = {0xEE, 0xEE, 0xEE, 0xEE};  // stale bits must be cleared
    ConvertAccess(a, c.level, c.letters);
    EXPECT_EQ(a.Security, c.security);
    EXPECT_EQ(a.Flags, c.flags) << int(c.level);
  }
}

TEST(TagRecords, SixByteRealDecodesExactly) {
  // Worked examples.
  EXPECT_EQ(DecodeReal6(std::array<uint8_t, 6>{0, 1, 2, 3, 4, 5}), 0.0);
  EXPECT_EQ(DecodeReal6(std::array<uint8_t, 6>{129, 0, 0, 0, 0, 0}), 1.0);
  EXPECT_EQ(DecodeReal6(std::array<uint8_t, 6>{130, 0, 0, 0, 0, 0x40}), 3.0);  // 1.5 * 2
  EXPECT_EQ(DecodeReal6(std::array<uint8_t, 6>{128, 0, 0, 0, 0, 0x80}), -0.5);
  // Values with at most 40 significant bits come back exactly.
  for (double v : {1.0, 2.5, -7.25, 65535.0, 65535.5, 1099511627775.0, -0.375}) {
    EXPECT_EQ(DecodeReal6(EncodeReal6(v)), v) << v;
  }
  // Others come back within the 39-bit fraction's precision.
  for (double v : {0.1, 123456.789, 1e-10, -3.0e20}) {
    // The encoder truncates the fraction, which loses less than 2^-39 of the value; the tolerance
    // is twice that.
    EXPECT_NEAR(DecodeReal6(EncodeReal6(v)), v, std::fabs(v) * std::ldexp(1.0, -38)) << v;
  }
  // The lowest fraction bit is kept: 1 + 2^-39.
  EXPECT_EQ(DecodeReal6(std::array<uint8_t, 6>{129, 1, 0, 0, 0, 0}), 1.0 + std::ldexp(1.0, -39));
}

// The date is 93 * 512 + 7 * 32 + 4, with the year counted from 1900, not from 1980 as in DOS file
// dates. The time is 14 * 2048 + 35 * 32 + 11, and the seconds are stored halved, so 11 reads as
// 22.
TEST(TagRecords, PackedDateAndTimeFields) {
  EXPECT_EQ(PackedYear(47844), 1993u);
  EXPECT_EQ(PackedMonth(47844), 7u);
  EXPECT_EQ(PackedDay(47844), 4u);
  EXPECT_EQ(PackedHours(29803), 14u);
  EXPECT_EQ(PackedMinutes(29803), 35u);
  EXPECT_EQ(PackedSeconds(29803), 22u);
}

}  // namespace
