/*
 * Checks the text made from 16-bit packed dates and times, and the rounding of doubles to integer
 * text with its failure result outside the signed 32-bit range.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace common;

namespace {

// 47844 is 93 << 9 | 7 << 5 | 4, giving 1900 + 93, month 7, day 4. Out-of-range parts are printed
// as they are, so 0xFFFF has month 15 and minute 63.
TEST(NumberText, DateAndTimeText) {
  struct Case {
    uint16_t word;
    const char* date;
    const char* time;
  };
  // clang-format off
  const Case cases[] = {
      {47844, "07/04/1993", nullptr},
      {0, "00/00/1900", "00:00:00"},
      {static_cast<uint16_t>(100 << 9 | 1 << 5 | 1), "01/01/2000", nullptr},
      {0xFFFF, "15/31/2027", "31:63:62"},
      {29803, nullptr, "14:35:22"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A null text skips that half of the check.
    if (c.date) {
      EXPECT_EQ(DateText(c.word), c.date) << c.word;
    }
    if (c.time) {
      EXPECT_EQ(TimeText(c.word), c.time) << c.word;
    }
  }
}

TEST(NumberText, IntTextRoundsHalvesAwayFromZero) {
  EXPECT_EQ(IntText(0).value(), "0");
  EXPECT_EQ(IntText(65535).value(), "65535");
  EXPECT_EQ(IntText(2.5).value(), "3");
  EXPECT_EQ(IntText(-2.5).value(), "-3");
  EXPECT_EQ(IntText(2.4999).value(), "2");
}

TEST(NumberText, IntTextOutsideThe32BitRangeFailsWithError201) {
  // 2147483647.5 rounds away from zero to 2147483648, one past the largest accepted value.
  for (double value : {3e9, -3e9, 2147483647.5}) {
    ErrorOr<std::string> text = IntText(value);
    ASSERT_FALSE(text.ok()) << value;
    EXPECT_EQ(text.fault().code, 201);
    EXPECT_FALSE(text.fault().io.has_value());  // no file to name
  }
  EXPECT_EQ(IntText(2147483647.0).value(), "2147483647");
  EXPECT_EQ(IntText(-2147483648.0).value(), "-2147483648");
}

}  // namespace
