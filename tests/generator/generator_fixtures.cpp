/*
 * Turns the fixture structs into raw bytes for both sides of the generator tests. StatusBytes
 * passes the input fields to the tag_board writer, while ExitInfoBytes lays out the expected
 * record and takes its user part from BoardUserBytes. The expected side does not call the builders
 * under test, so a wrong offset in a builder shows as a difference.
 */
#include "tests/generator/generator_fixtures.h"

#include <cmath>

namespace generator_fixtures {

using testing_support::PutLong;
using testing_support::PutString;
using testing_support::PutWord;

std::array<uint8_t, 6> Real6(double value) {
  std::array<uint8_t, 6> r{};
  // Zero is all zero bytes; the steps below would give it exponent byte 128.
  if (value == 0) return r;
  int exp = 0;
  double m = std::frexp(std::fabs(value), &exp);  // m in [0.5, 1)
  // |value| = (2m) * 2^(exp-1) with 2m in [1, 2)
  r[0] = static_cast<uint8_t>(exp - 1 + 129);
  // The leading 1 is implied, leaving 39 fraction bits. For 1000.5, exp is 10, so byte 0 is 138,
  // and the fraction 0.9541015625 gives 0x7A in r[5] and 0x20 in r[4].
  uint64_t f = static_cast<uint64_t>(std::ldexp(2 * m - 1, 39));
  for (int i = 0; i < 5; ++i) r[1 + i] = static_cast<uint8_t>(f >> (8 * i));
  // The 39 bits leave bit 7 of r[5] free for the sign.
  if (value < 0) r[5] |= 0x80;
  return r;
}

ByteVec StatusBytes(const StatusFixture& s) {
  tag_board::Status t;
  t.filler = s.filler;
  t.dataDir1 = s.dataDir1;
  t.dataDir2 = s.dataDir2;
  t.dataDir3 = s.dataDir3;
  t.dataDir3Enabled = s.dataDir3Enabled;
  t.lastCallerName = s.lastCallerName;
  t.startDate = s.startDate;
  t.word3585 = s.word3585;
  return tag_board::StatusBytes(t);
}

ByteVec BoardUserBytes(const ExpectedExitInfo& e) {
  ByteVec u(158, 0);
  PutString(u, 0, 35, e.name);
  PutString(u, 36, 25, e.city);
  PutString(u, 62, 15, e.password);
  PutString(u, 78, 12, e.dataPhone);
  PutString(u, 91, 12, e.homePhone);
  PutString(u, 104, 5, e.lastTimeOn);
  PutString(u, 110, 8, e.lastDateOn);
  u[119] = e.attribute;
  for (size_t i = 0; i < 4; ++i) u[120 + i] = e.flags[i];
  PutWord(u, 124, e.u124);
  PutWord(u, 128, e.u128);
  PutWord(u, 132, e.u132);
  PutWord(u, 134, e.u134);
  PutWord(u, 136, e.u136);
  PutWord(u, 138, e.u138);
  PutWord(u, 140, e.u140);
  PutWord(u, 146, e.u146);
  PutWord(u, 148, e.u148);
  PutWord(u, 150, 1);  // combined pointer
  PutWord(u, 152, 1);  // alias pointer
  PutWord(u, 156, e.u156);
  return u;
}

ByteVec ExitInfoBytes(const ExpectedExitInfo& e) {
  ByteVec b(644, 0);
  PutWord(b, 0, e.speed);
  PutLong(b, 2, e.callCount);
  PutString(b, 6, 35, e.lastCaller);
  PutString(b, 170, 8, e.startDate);
  ByteVec u = BoardUserBytes(e);
  for (size_t i = 0; i < u.size(); ++i) b[241 + i] = u[i];
  PutString(b, 420, 5, e.loginTime);
  PutString(b, 426, 8, e.loginDate);
  PutWord(b, 435, e.timeLimit);
  PutLong(b, 437, e.level437);
  PutLong(b, 441, e.long441);
  PutWord(b, 445, e.userNumber445);
  PutWord(b, 447, 32);
  PutWord(b, 451, 3);
  b[454] = 1;
  PutString(b, 635, 8, "MESSAGE");
  return b;
}

}  // namespace generator_fixtures
