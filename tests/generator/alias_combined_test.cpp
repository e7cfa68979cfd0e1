// ALIAS.BBS and COMBINED.BBS records, and the MZSCAN.DAT bit test.
#include <gtest/gtest.h>

#include <cstring>

#include "generator/alias_combined_files.h"
#include "tests/generator/generator_fixtures.h"

using namespace records;
using namespace common;
using namespace generator;

using namespace generator_fixtures;
using testing_support::ByteVec;

namespace {
// Bit n goes into byte n / 8 with the value 1 << (n % 8), so bit 198 becomes 0x40 in byte 24. The
// numbers are not checked here: each must stay within 0..1023, the bits of the 128-byte record.
TagMailScanRecord ScanOf(std::initializer_list<int> bits, uint8_t fill = 0) {
  TagMailScanRecord r;
  r.fill(fill);
  for (int n : bits) r[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
  return r;
}
}  // namespace

TEST(TestScanBit, BitNIsValue2PowNModEightOfByteNDivEight) {
  struct Case {
    int byte;
    uint8_t value;
    uint16_t n;
    bool set;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0x01, 0, true},    {0, 0x01, 1, false},   {0, 0x80, 7, true},
      {1, 0x01, 8, true},    {1, 0x01, 0, false},   {24, 0x80, 199, true},
      {127, 0x80, 1023, true}, {127, 0x40, 1022, true}, {127, 0x40, 1023, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    TagMailScanRecord r{};
    r[c.byte] = c.value;
    EXPECT_EQ(TestScanBit(r, c.n), c.set) << c.n;
  }
  // With every bit set, a false answer for 1024 can only come from a range check, because that bit
  // would lie in byte 128, one past the end.
  TagMailScanRecord all;
  all.fill(0xFF);
  EXPECT_FALSE(TestScanBit(all, 1024));  // beyond the record: never set
}

TEST(QbbsCombinedRecord, SwitchesFromTheScanBits) {
  // Area k takes bit k - 1, so bits 7, 8 and 198 select areas 8, 9 and 199. Area 200 is 1 in every
  // row, even with all bits zero, which is why bit 199 makes no difference.
  struct Case {
    const char* what;
    TagMailScanRecord scan;
    std::vector<int> selected;  // areas 1..200 that are 1
  };
  std::vector<int> everyArea;
  for (int k = 1; k <= 200; ++k) everyArea.push_back(k);
  // clang-format off
  const Case cases[] = {
      {"all zero", ScanOf({}), {200}},
      {"all one", ScanOf({}, 0xFF), everyArea},
      {"bit 0 only", ScanOf({0}), {1, 200}},
      {"bits 7, 8, 198", ScanOf({7, 8, 198}), {8, 9, 199, 200}},
      {"bits 199..1023 have no effect", ScanOf({199, 200, 500, 1023}), {200}},
  };
  // clang-format on
  for (const Case& c : cases) {
    QbbsCombinedRecord record;
    // The expected bytes are only 0 and 1, so a byte the builder leaves unwritten would show up as
    // 0x77.
    record.fill(0x77);
    BuildCombinedRecord(record, c.scan);
    ByteVec want(200, 0);
    for (int k : c.selected) want[k - 1] = 1;
    EXPECT_EQ(ByteVec(record.begin(), record.end()), want) << c.what;
  }
}

TEST(QbbsAliasRecord, AliasCutTo35AndZeroAfterIt) {
  struct Case {
    std::string alias;
    std::string stored;
  };
  // clang-format off
  const Case cases[] = {
      {"Stormy Petrel", "Stormy Petrel"},
      {"", ""},
      {std::string(35, 'a'), std::string(35, 'a')},
      {std::string(36, 'b'), std::string(35, 'b')},
  };
  // clang-format on
  for (const Case& c : cases) {
    UserFixture u;
    u.alias = c.alias;
    ByteVec bytes = UserBytes(u);
    TagUserRecord user;
    std::memcpy(user.data(), bytes.data(), user.size());
    QbbsAliasRecord record;
    // The builder must overwrite the whole record: a leftover 0x99 after a short or empty alias
    // would differ from the zeros in the 36 expected bytes.
    record.fill(0x99);
    BuildAliasRecord(record, user);
    ByteVec want(36, 0);
    testing_support::PutString(want, 0, 35, c.stored);
    EXPECT_EQ(ByteVec(record.begin(), record.end()), want) << c.alias;
  }
}
