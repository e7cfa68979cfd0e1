#include "tests/generator/generator_fixtures.h"

#include <cmath>

namespace generator_fixtures {

using testing_support::PutLong;
using testing_support::PutString;
using testing_support::PutWord;

std::array<uint8_t, 6> Real6(double value) {
  std::array<uint8_t, 6> r{};
  if (value == 0) return r;
  int exp = 0;
  double m = std::frexp(std::fabs(value), &exp);  // m in [0.5, 1)
  // |value| = (2m) * 2^(exp-1) with 2m in [1, 2)
  r[0] = static_cast<uint8_t>(exp - 1 + 129);
  uint64_t f = static_cast<uint64_t>(std::ldexp(2 * m - 1, 39));
  for (int i = 0; i < 5; ++i) r[1 + i] = static_cast<uint8_t>(f >> (8 * i));
  if (value < 0) r[5] |= 0x80;
  return r;
}

ByteVec UserBytes(const UserFixture& u) {
  ByteVec b(585, u.filler);
  // Text fields: length byte and characters; the rest of their room keeps the filler.
  auto text = [&b](size_t off, const std::string& s) {
    b[off] = static_cast<uint8_t>(s.size());
    for (size_t i = 0; i < s.size(); ++i) b[off + 1 + i] = static_cast<uint8_t>(s[i]);
  };
  text(0, u.alias);
  text(37, u.userName);
  text(136, u.cityState);
  PutWord(b, 198, u.lastCallDate);
  PutWord(b, 200, u.lastCallTime);
  text(202, u.password);
  text(219, u.homePhone);
  text(243, u.dataPhone);
  for (size_t i = 0; i < 6; ++i) b[452 + i] = u.real452[i];
  PutWord(b, 464, u.userNumber);
  PutWord(b, 466, u.word466);
  PutWord(b, 468, u.word468);
  PutWord(b, 470, u.word470);
  PutWord(b, 472, u.word472);
  PutWord(b, 474, u.word474);
  PutWord(b, 476, u.word476);
  PutWord(b, 482, u.word482);
  PutWord(b, 484, u.word484);
  PutWord(b, 492, u.word492);
  b[497] = u.securityLevel;
  b[501] = u.byte501;
  b[504] = u.gender;
  for (size_t i = 0; i < 4; ++i) b[509 + i] = u.letters[i];
  for (size_t i = 0; i < 3; ++i) b[513 + i] = u.options[i];
  return b;
}

ByteVec StatusBytes(const StatusFixture& s) {
  ByteVec b(6253, s.filler);
  auto text = [&b](size_t off, const std::string& t) {
    b[off] = static_cast<uint8_t>(t.size());
    for (size_t i = 0; i < t.size(); ++i) b[off + 1 + i] = static_cast<uint8_t>(t[i]);
  };
  text(0, s.dataDir2);
  text(260, s.lastCallerName);
  text(363, s.startDate);
  text(762, s.dataDir3);
  text(814, s.dataDir1);
  PutWord(b, 3585, s.word3585);
  b[3636] = s.dataDir3Enabled;
  return b;
}

ByteVec BoardConfigBytes(const std::string& messageBasePath) {
  ByteVec b(2084, 0x33);
  PutString(b, 822, 66, messageBasePath);
  return b;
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
