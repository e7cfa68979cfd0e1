// The call facts and the command-line number rule.
#include <gtest/gtest.h>

#include "generator/call_facts.h"
#include "generator/generator_driver.h"

using namespace records;
using namespace common;
using namespace generator;

// The accepted form is leading blanks, at most one sign, an optional $ for hexadecimal, then
// digits up to the end of the text. Anything else gives 0, so a caller cannot tell bad text from a
// real zero. The magnitude is limited to 2147483647 whatever the sign, which is why -2147483648
// gives 0 although an int32_t could hold it.
TEST(ParseWholeNumber, Table) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"7", 7},
      {"007", 7},
      {"  42", 42},
      {"+42", 42},
      {"-15", -15},
      {"  -15", -15},
      {"$10", 16},
      {"$ff", 255},
      {"$FF", 255},
      {"-$1A", -26},
      {"+$7FFFFFFF", 2147483647},
      {"$80000000", 0},       // magnitude 2^31
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"2147483648", 0},
      {"-2147483648", 0},     // magnitude 2^31 too
      {"99999999999999999999", 0},
      {"115200", 115200},
      {"42 ", 0},             // trailing blank
      {"4 2", 0},
      {"12a", 0},             // a letter
      {"1.5", 0},             // a point
      {"abc", 0},
      {"$", 0},
      {"-", 0},
      {"+", 0},
      {"  ", 0},
      {"$g", 0},
      {"--1", 0},
      {" - 1", 0},
      {"\t1", 0},             // only blanks are skipped
      {"0x10", 0},
      {"$-1", 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST(Parameter, AbsentIsEmptyAndTextsAreCutTo255) {
  // Parameters are numbered from 1, so number 1 is params[0]. A number past the end of the list
  // gives the same empty text as a parameter that is present but empty.
  std::vector<std::string> params = {"a", "", std::string(300, 'x')};
  EXPECT_EQ(Parameter(params, 1), "a");
  EXPECT_EQ(Parameter(params, 2), "");
  EXPECT_EQ(Parameter(params, 3), std::string(255, 'x'));
  EXPECT_EQ(Parameter(params, 4), "");
  EXPECT_EQ(Parameter(params, 9), "");
}

// The sign is dropped and the result capped at 32767, so 65536 does not wrap to 0. The one
// exception is exactly -32768, which gives 40, while its neighbours -32767 and -32769 both give
// 32767.
TEST(TimeLimit, Table) {
  struct Case {
    int32_t parameter;
    int16_t minutes;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0},         {45, 45},       {-15, 15},        {32767, 32767}, {-32767, 32767},
      {-32768, 40},   {32768, 32767}, {-32769, 32767},  {65536, 32767}, {2147483647, 32767},
      {-2147483647, 32767},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(TimeLimit(c.parameter), c.minutes) << c.parameter;
}

// The key is built from text, not from a number: leading zeros, blanks and values above 16 bits
// all stay as they were typed.
TEST(CallerLogKey, HashAndTheTextUnchanged) {
  EXPECT_EQ(CallerLogKey("007"), "#007");
  EXPECT_EQ(CallerLogKey(""), "#");
  EXPECT_EQ(CallerLogKey(" 5x"), "# 5x");
  EXPECT_EQ(CallerLogKey("65536"), "#65536");
}

TEST(LoginTexts, FromTheClock) {
  // The seconds are cut off, not rounded: 09:05:59 stays 09:05. The year keeps its last two
  // digits, so 2109 reads 09.
  struct Case {
    platform::LocalDateTime now;
    const char* date;
    const char* time;
  };
  // clang-format off
  const Case cases[] = {
      {{1993, 3, 7, 9, 5, 59}, "03/07/93", "09:05"},
      {{2000, 12, 31, 23, 59, 0}, "12/31/00", "23:59"},
      {{2024, 1, 1, 0, 0, 0}, "01/01/24", "00:00"},
      {{2109, 10, 10, 10, 10, 10}, "10/10/09", "10:10"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(LoginDateText(c.now), c.date);
    EXPECT_EQ(LoginTimeText(c.now), c.time);
  }
}

TEST(LastOnTexts, DateAndTimeWithoutCenturyAndSeconds) {
  // The date packs the year above bit 9, the month above bit 5 and the day below, with years
  // counted from 1900: 47844 is 93 * 512 + 7 * 32 + 4, giving 07/04/93. The time packs hours above
  // bit 11 and minutes above bit 5: 29803 is 14 * 2048 + 35 * 32 + 11. Nothing is validated, so
  // all ones print as month 15 and minute 63.
  struct Case {
    uint16_t date, time;
    const char* dateText;
    const char* timeText;
  };
  // clang-format off
  const Case cases[] = {
      {47844, 29803, "07/04/93", "14:35"},  // 07/04/1993 14:35:22
      {0, 0, "00/00/00", "00:00"},
      {(100 << 9) | (2 << 5) | 29, (23 << 11) | (59 << 5) | 29, "02/29/00", "23:59"},
      {0xFFFF, 0xFFFF, "15/31/27", "31:63"},  // every bit pattern as it comes
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(LastOnDateText(c.date), c.dateText) << c.date;
    EXPECT_EQ(LastOnTimeText(c.time), c.timeText) << c.time;
  }
}

TEST(CityText, TextBeforeTheFirstComma) {
  // A text without a comma gives an empty city, not the whole text. What stands before the first
  // comma is cut to 25 characters.
  struct Case {
    const char* cityState;
    const char* city;
  };
  // clang-format off
  const Case cases[] = {
      {"Springfield, IL", "Springfield"},
      {"Springfield", ""},
      {"", ""},
      {",IL", ""},
      {"A,B,C", "A"},
      {"Llanfairpwllgwyngyllgogerychwyrndrobwll, Wales", "Llanfairpwllgwyngyllgoger"},
      {"Exactly Twenty-Five Chars,X", "Exactly Twenty-Five Chars"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(CityText(c.cityState), c.city) << c.cityState;
}
