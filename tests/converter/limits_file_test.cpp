// LIMITS.CTL: 256 lines "level limit 300", CR LF each, nothing after the last.
#include <gtest/gtest.h>

#include "converter/limits_file.h"
#include "tests/converter/builder_fixture.h"

using namespace records;
using namespace common;
using namespace converter;

namespace {

using namespace converter_fixtures;
using testing_support::ReadFile;

// The table may hold fewer than 256 entries; the levels beyond its end are expected with a limit
// of 0.
struct LimitsCase {
  const char* label;
  std::vector<uint16_t> table;
};

void PrintTo(const LimitsCase& c, std::ostream* os) { *os << c.label; }

class LimitsTest : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(LimitsTest, WholeFile) {
  BuilderBoard board;
  StatusFields status;
  status.levelLimits = GetParam().table;
  board.Open(status, ModemBytes({}), {}, {});
  ASSERT_TRUE(BuildLimitsFile(board.run).ok());
  ByteVec got = ReadFile(board.dir / "out/LIMITS.CTL");
  // Compared as one string, so a wrong line end or an extra byte after the last line fails too.
  EXPECT_EQ(std::string(got.begin(), got.end()), ExpectedLimits(GetParam().table));
}

// Multiplying by 257 puts k in both bytes of the word, which gives each level its own limit and
// ends exactly at 255 * 257 = 65535, without overflow. As both bytes are equal, byte order is left
// to Level10Is60, where swapped bytes would read 15360.
std::vector<uint16_t> Ramp() {
  std::vector<uint16_t> t(256);
  for (int k = 0; k < 256; ++k) t[k] = static_cast<uint16_t>(k * 257);
  return t;
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitsTest,
                         ::testing::Values(LimitsCase{"AllZero", {}},
                                           LimitsCase{"Level10Is60",
                                                      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60}},
                                           LimitsCase{"Ramp", Ramp()},
                                           LimitsCase{"AllMax", std::vector<uint16_t>(256, 65535)}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Limits, LiteralLines) {
  TagStatusRecord status{};
  // Entry k is a word at 3685 + 2 * k, low byte first; the high byte at offset 21 stays zero.
  status[3685 + 20] = 60;  // level 10
  status[3685 + 510] = 0xFF;
  status[3685 + 511] = 0xFF;  // level 255
  // LimitsLine returns the text without CR LF, so the file builder has to add the line ends.
  EXPECT_EQ(LimitsLine(status, 0).value(), "0 0 300");
  EXPECT_EQ(LimitsLine(status, 10).value(), "10 60 300");
  EXPECT_EQ(LimitsLine(status, 255).value(), "255 65535 300");
}

}  // namespace
