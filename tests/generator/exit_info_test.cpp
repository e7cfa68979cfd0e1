// The EXITINFO.BBS builders against bytes built from the record tables' offsets.
#include <gtest/gtest.h>

#include <cstring>

#include "generator/exit_info_file.h"
#include "tests/generator/generator_fixtures.h"

using namespace records;
using namespace common;
using namespace generator;

using namespace generator_fixtures;
using testing_support::ByteVec;

namespace {

// The copy length is the record's size, not the vector's, so UserBytes must return at least
// r.size() bytes.
TagUserRecord ToUser(const UserFixture& u) {
  ByteVec b = UserBytes(u);
  TagUserRecord r{};
  std::memcpy(r.data(), b.data(), r.size());
  return r;
}

TagStatusRecord ToStatus(const StatusFixture& s) {
  ByteVec b = StatusBytes(s);
  TagStatusRecord r{};
  std::memcpy(r.data(), b.data(), r.size());
  return r;
}

// These texts reach the builder already formatted and must match lastDateOn, lastTimeOn and city
// in ExpectedExitInfo. Nothing here derives them from the fixture's lastCallDate, lastCallTime or
// cityState.
CallTexts TypicalTexts() { return CallTexts{"07/04/93", "14:35", "Springfield"}; }

// The user record is built first because BuildExitInfoRecord takes it as input. The fixed login
// date and time equal the defaults of ExpectedExitInfo, so whole records can be compared without
// reading the clock.
ByteVec Build(const UserFixture& u, const StatusFixture& s, int32_t speed, int16_t timeLimit,
              const CallTexts& texts = TypicalTexts()) {
  TagUserRecord user = ToUser(u);
  TagStatusRecord status = ToStatus(s);
  QbbsUserRecord boardUser;
  boardUser.fill(0xEE);  // the builder must not depend on what the record held
  BuildQbbsUserRecord(boardUser, user, speed, texts);
  QbbsExitInfoRecord exitInfo;
  // A byte the builder leaves unset stays 0xDD and fails against the zeros that ExitInfoBytes
  // expects between the fields.
  exitInfo.fill(0xDD);
  BuildExitInfoRecord(exitInfo, status, user, boardUser, speed, timeLimit, "03/07/93", "09:05");
  return ByteVec(exitInfo.begin(), exitInfo.end());
}

// The size check must end this helper before the loop indexes got; ASSERT_EQ returns only from
// here, not from the calling test. In an exit info record, offsets 241 to 398 are the user record,
// so subtract 241 to find the field.
void ExpectSameBytes(const ByteVec& got, const ByteVec& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "offset " << i;
}

}  // namespace

TEST(QbbsExitInfoRecord, WholeRecordOfAModemCaller) {
  ExpectedExitInfo e;
  e.speed = 2400;
  // The fixtures and ExpectedExitInfo describe the same caller by default, so only the speed needs
  // setting. As it is above zero, u148 keeps its default 9, the fixture's byte501.
  ExpectSameBytes(Build(UserFixture{}, StatusFixture{}, 2400, 45), ExitInfoBytes(e));
}

TEST(QbbsExitInfoRecord, LocalCallerStoresSpeedZeroAnd14) {
  // Speed 0: offset 0 holds 0 and user record offset 148 holds 14, whatever byte 501 is.
  ExpectedExitInfo e;
  e.speed = 0;
  e.u148 = 14;
  ExpectSameBytes(Build(UserFixture{}, StatusFixture{}, 0, 45), ExitInfoBytes(e));
}

TEST(QbbsExitInfoRecord, LongTextsAreCutToTheirFields) {
  UserFixture u;
  u.userName = std::string(40, 'N');
  u.password = "PASSWORD-OF-20-CHARS";
  u.homePhone = "+1 (555) 123-4567";
  u.dataPhone = "+1 (555) 765-4321";
  StatusFixture s;
  s.lastCallerName = "A Last Caller Whose Name Is 40 Chars..";
  // The literal has 38 characters and resize adds two. The cut at 35 falls inside the literal, so
  // the padding is not in the expected text.
  s.lastCallerName.resize(40, 'x');
  s.startDate = "01/02/1993";  // longer than its room of 8: read as stored, cut to 8
  ExpectedExitInfo e;
  e.speed = 2400;
  e.name = std::string(35, 'N');
  e.password = "PASSWORD-OF-20-";
  e.homePhone = "+1 (555) 123";
  e.dataPhone = "+1 (555) 765";
  e.lastCaller = s.lastCallerName.substr(0, 35);
  e.startDate = "01/02/19";
  ExpectSameBytes(Build(u, s, 2400, 45), ExitInfoBytes(e));
}

TEST(QbbsExitInfoRecord, UserNumberOneGivesZeroAndZeroGivesMinusOne) {
  struct Case {
    uint16_t userNumber;
    uint16_t stored;
  };
  // The field is the user number minus one in 16 bits, so 0 wraps to 0xFFFF. 300 gives 299 =
  // 0x012B, which also exercises the high byte at 446.
  for (Case c : {Case{1, 0}, Case{0, 0xFFFF}, Case{300, 299}}) {
    UserFixture u;
    u.userNumber = c.userNumber;
    ByteVec got = Build(u, StatusFixture{}, 0, 45);
    EXPECT_EQ(got[445] | (got[446] << 8), c.stored) << c.userNumber;
  }
}

TEST(QbbsExitInfoRecord, TimeLimitAndWidenedFields) {
  UserFixture u;
  u.word484 = 65000;  // widened unsigned into the long at 441
  u.securityLevel = 255;
  StatusFixture s;
  s.word3585 = 65535;
  ByteVec got = Build(u, s, 0, -1);
  EXPECT_EQ(got[435], 0xFF);
  EXPECT_EQ(got[436], 0xFF);
  // 65000 is 0xFDE8, low byte first. Its top bit is set, so a signed widening would show as FF FF
  // in the upper two bytes.
  ByteVec want441 = {0xE8, 0xFD, 0x00, 0x00};
  EXPECT_EQ(ByteVec(got.begin() + 441, got.begin() + 445), want441);
  ByteVec want437 = {0xFF, 0x00, 0x00, 0x00};
  EXPECT_EQ(ByteVec(got.begin() + 437, got.begin() + 441), want437);
  ByteVec want2 = {0xFF, 0xFF, 0x00, 0x00};
  EXPECT_EQ(ByteVec(got.begin() + 2, got.begin() + 6), want2);
  // The security level is stored twice, as the long at 437 and as this word at 132 of the user
  // record.
  EXPECT_EQ(got[241 + 132], 255);
  EXPECT_EQ(got[241 + 133], 0);
}

// Connect speed at offset 0: the exact 16-bit pattern for 0..65535, saturated above.
TEST(QbbsExitInfoRecord, ConnectSpeedField) {
  // The cases amount to holding the speed within -32768..65535 and storing its low 16 bits, low
  // byte first: 14400 = 0x3840 gives 40 38. Since -1 and 65535 share the pattern FF FF, only
  // speeds from 0 to 65535 can be read back.
  struct Case {
    int32_t speed;
    uint8_t lo, hi;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0x00, 0x00},          {300, 0x2C, 0x01},        {14400, 0x40, 0x38},
      {32767, 0xFF, 0x7F},      {38400, 0x00, 0x96},      {57600, 0x00, 0xE1},
      {65535, 0xFF, 0xFF},      {65536, 0xFF, 0xFF},      {115200, 0xFF, 0xFF},
      {2147483647, 0xFF, 0xFF}, {-1, 0xFF, 0xFF},         {-32768, 0x00, 0x80},
      {-32769, 0x00, 0x80},     {-2147483647, 0x00, 0x80},
  };
  // clang-format on
  for (const Case& c : cases) {
    ByteVec got = Build(UserFixture{}, StatusFixture{}, c.speed, 45);
    EXPECT_EQ(got[0], c.lo) << c.speed;
    EXPECT_EQ(got[1], c.hi) << c.speed;
    // A door reading the word unsigned gets the speed back wherever it fits.
    if (c.speed >= 0 && c.speed <= 65535) {
      EXPECT_EQ(got[0] | (got[1] << 8), c.speed);
    }
  }
}

TEST(QbbsUserRecord, WholeRecordIsCopiedIntoTheExitInfo) {
  TagUserRecord user = ToUser(UserFixture{});
  // Left uninitialised, so the comparison relies on the builder writing all 158 bytes, including
  // the gaps that BoardUserBytes keeps at zero.
  QbbsUserRecord boardUser;
  BuildQbbsUserRecord(boardUser, user, 2400, TypicalTexts());
  ExpectedExitInfo e;
  ByteVec want = BoardUserBytes(e);
  ExpectSameBytes(ByteVec(boardUser.begin(), boardUser.end()), want);
}

TEST(QbbsUserRecord, AttributeBits) {
  // Option element n is bit n % 8 of byte n / 8, so 16 and 23 are 0x01 and 0x80 of byte 2. The
  // fixed bits make 0x34; element 16 adds 0x48, element 23 adds 0x02 and a gender other than "M"
  // adds 0x80, together 0xFE.
  struct Case {
    uint8_t gender;
    uint8_t optionByte2;
    uint8_t optionByte0;
    uint8_t attribute;
  };
  // clang-format off
  const Case cases[] = {
      {'M', 0x00, 0x00, 0x34},  // neither element: only the fixed bits 2, 4, 5
      {'F', 0x81, 0x00, 0xFE},  // both elements and not "M"
      {'M', 0x01, 0x00, 0x7C},  // element 16: bits 3 and 6
      {'M', 0x80, 0x00, 0x36},  // element 23: bit 1
      {'F', 0x00, 0x00, 0xB4},  // "F" sets bit 7
      {'m', 0x00, 0x00, 0xB4},  // so does any other value than "M", lower case included
      {0, 0x00, 0x00, 0xB4},
      {'M', 0x7E, 0xFF, 0x34},  // other option elements change nothing
  };
  // clang-format on
  for (const Case& c : cases) {
    UserFixture u;
    u.gender = c.gender;
    u.options = {c.optionByte0, 0x00, c.optionByte2};
    QbbsUserRecord boardUser;
    BuildQbbsUserRecord(boardUser, ToUser(u), 0, TypicalTexts());
    EXPECT_EQ(boardUser[119], c.attribute)
        << "gender " << int(c.gender) << " options " << int(c.optionByte2);
  }
}

// Each letter keeps its bit position, counted from A = 1: H is bit 8 (byte 1, 0x01), W bit 23
// (byte 2, 0x80) and Z bit 26 (byte 3, 0x04). Bits 27 to 31 belong to no letter, so the last byte
// can reach only 0x07.
TEST(QbbsUserRecord, FlagsFromTheAccessLetters) {
  struct Case {
    std::array<uint8_t, 4> letters;
    std::array<uint8_t, 4> flags;
  };
  // clang-format off
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00}},  // bit 0 always
      {{0x02, 0x00, 0x00, 0x04}, {0x03, 0x00, 0x00, 0x04}},  // A and Z
      {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x07}},  // untested bits stay out
      {{0x00, 0x01, 0x80, 0x00}, {0x01, 0x01, 0x80, 0x00}},  // H and W
  };
  // clang-format on
  for (const Case& c : cases) {
    UserFixture u;
    u.letters = c.letters;
    QbbsUserRecord boardUser;
    BuildQbbsUserRecord(boardUser, ToUser(u), 0, TypicalTexts());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(boardUser[120 + i], c.flags[i]) << i;
  }
}

TEST(QbbsUserRecord, SumOfThreeCountersModulo65536) {
  struct Case {
    uint16_t a, b, c, sum;
  };
  // 40000 + 30000 + 1000 = 71000, and 71000 - 65536 = 5464. Three times 65535 wraps twice, to
  // 65533.
  for (Case k : {Case{40000, 30000, 1000, 5464}, Case{1, 2, 3, 6}, Case{65535, 65535, 65535, 65533},
                 Case{0, 0, 0, 0}}) {
    UserFixture u;
    u.word466 = k.a;
    u.word468 = k.b;
    u.word470 = k.c;
    QbbsUserRecord boardUser;
    BuildQbbsUserRecord(boardUser, ToUser(u), 0, TypicalTexts());
    EXPECT_EQ(boardUser[128] | (boardUser[129] << 8), k.sum);
  }
}

// The real at USER.LST 452, rounded halves away from zero into 0..65535.
TEST(QbbsUserRecord, RealRoundedAndClampedToTheWord) {
  // Byte 0 is the exponent and the top bit of byte 5 the sign, so the last two rows differ only in
  // sign. Real6 truncates 2.49, which has no exact form, and so keeps it below the half; 2.5 is
  // exact and tests the tie itself.
  struct Case {
    std::array<uint8_t, 6> real;
    uint16_t word;
  };
  // clang-format off
  const Case cases[] = {
      {{129, 0, 0, 0, 0, 0}, 1},                 // exponent 129, all else 0: the value 1
      {{0, 0x12, 0x34, 0x56, 0x78, 0x9A}, 0},    // exponent byte 0: the value 0
      {Real6(1000.5), 1001},                     // half away from zero
      {Real6(2.5), 3},
      {Real6(2.49), 2},
      {Real6(0.5), 1},
      {Real6(0.25), 0},
      {Real6(65535.0), 65535},
      {Real6(65535.25), 65535},
      {Real6(65535.5), 65535},                   // would round to 65536
      {Real6(100000.0), 65535},
      {Real6(1e30), 65535},
      {Real6(-0.25), 0},
      {Real6(-0.5), 0},                          // rounds to -1: held at 0
      {Real6(-300.0), 0},
      {{255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},  // the most negative real
      {{255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 65535},
  };
  // clang-format on
  for (const Case& c : cases) {
    UserFixture u;
    u.real452 = c.real;
    QbbsUserRecord boardUser;
    BuildQbbsUserRecord(boardUser, ToUser(u), 0, TypicalTexts());
    EXPECT_EQ(boardUser[140] | (boardUser[141] << 8), c.word)
        << int(c.real[0]) << " " << int(c.real[5]);
  }
}

// Minutes used today (USER.LST 482) into the signed field at 146, held at 32767.
TEST(QbbsUserRecord, MinutesUsedHeldToTheSignedField) {
  // 32768 would read as -32768 in a signed field, so from there on the stored word stays FF 7F.
  struct Case {
    uint16_t word482;
    uint8_t lo, hi;
  };
  for (Case c : {Case{0, 0x00, 0x00}, Case{120, 0x78, 0x00}, Case{32767, 0xFF, 0x7F},
                 Case{32768, 0xFF, 0x7F}, Case{65535, 0xFF, 0x7F}}) {
    UserFixture u;
    u.word482 = c.word482;
    QbbsUserRecord boardUser;
    BuildQbbsUserRecord(boardUser, ToUser(u), 0, TypicalTexts());
    EXPECT_EQ(boardUser[146], c.lo) << c.word482;
    EXPECT_EQ(boardUser[147], c.hi) << c.word482;
  }
}

TEST(QbbsUserRecord, Byte501OnlyForAModemCaller) {
  struct Case {
    int32_t speed;
    uint16_t stored;
  };
  // Only a speed above zero counts as a modem caller; negative speeds get 14 like speed 0. The
  // value 200 has its top bit set, so the check also shows that the byte is widened unsigned.
  for (Case c : {Case{0, 14}, Case{-1, 14}, Case{-32768, 14}, Case{1, 200}, Case{115200, 200}}) {
    UserFixture u;
    u.byte501 = 200;
    QbbsUserRecord boardUser;
    BuildQbbsUserRecord(boardUser, ToUser(u), c.speed, TypicalTexts());
    EXPECT_EQ(boardUser[148] | (boardUser[149] << 8), c.stored) << c.speed;
  }
}

TEST(QbbsUserRecord, Word492InTheUpperHalfOfTheLong) {
  UserFixture u;
  u.word492 = 0xBEEF;
  QbbsUserRecord boardUser;
  BuildQbbsUserRecord(boardUser, ToUser(u), 0, TypicalTexts());
  // The long is 0xBEEF0000: its low word at 154 is zero and word492 follows at 156. It ends the
  // 158-byte record, so end() bounds exactly four bytes.
  ByteVec want = {0x00, 0x00, 0xEF, 0xBE};
  EXPECT_EQ(ByteVec(boardUser.begin() + 154, boardUser.end()), want);
}

TEST(QbbsExitInfoRecord, UserPartGivesTheEmbeddedRecord) {
  QbbsExitInfoRecord exitInfo{};
  // The bytes count up and wrap at 256, so the part must start with 241 and pass from 255 to 0 at
  // its index 15. A copy starting a few bytes off fails at once.
  for (size_t i = 0; i < exitInfo.size(); ++i) exitInfo[i] = static_cast<uint8_t>(i);
  QbbsUserRecord part = UserPart(exitInfo);
  for (size_t i = 0; i < part.size(); ++i) EXPECT_EQ(part[i], static_cast<uint8_t>(241 + i));
}
