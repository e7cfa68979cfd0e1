// RemoveColourCodes and LetterAccess.
#include <gtest/gtest.h>

#include "converter/tag_board_fields.h"

using namespace records;
using namespace converter;

namespace {

struct ColourCase {
  const char* label;
  std::string text;
  std::string expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.label; }

class RemoveColourCodesTest : public ::testing::TestWithParam<ColourCase> {};

// The code is byte 3. Both it and the one character after it go, whatever that character is, and a
// code at the very end goes alone.
TEST_P(RemoveColourCodesTest, RemovesEachCodeWithTheCharacterAfterIt) {
  EXPECT_EQ(RemoveColourCodes(GetParam().text), GetParam().expected);
}

// An octal escape takes at most three digits, so "\0034" is byte 3 and then the character 4. A hex
// escape has no such limit and would swallow the digit, so \x03 is used only where no hex digit
// follows. In "a\x03\x03\0039b" the first two bytes go as one pair, then byte 3 goes with the 9,
// leaving "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveColourCodesTest,
    ::testing::Values(ColourCase{"NoCode", "Plain Board", "Plain Board"},
                      ColourCase{"Empty", "", ""}, ColourCase{"CodeAtEnd", "Main\0034", "Main"},
                      ColourCase{"LoneCodeAtEnd", "Main\x03", "Main"},
                      ColourCase{"OnlyCodes", "\0031\0032\0033", ""},
                      ColourCase{"TwoCodesInARow", "\0031\0032Word", "Word"},
                      // code 3 directly after code 3 is the pair; the character after them stays
                      ColourCase{"CodeAfterCode", "\x03\x03X", "X"},
                      ColourCase{"CodeAfterCodeThenCode", "a\x03\x03\0039b", "ab"},
                      ColourCase{"CodesInside", "\0034Ma\0031in Bo\0037ard", "Main Board"},
                      ColourCase{"OnlyLoneCode", "\x03", ""},
                      ColourCase{"HighBytesStay", "\xB0\0035\xDB", "\xB0\xDB"}),
    [](const auto& info) { return std::string(info.param.label); });

struct LetterCase {
  const char* label;
  uint8_t level;
  char letter;
  uint16_t security;
  // The expected bytes in order, lowest bits first: bit n of the set is bit n % 8 of byte n / 8.
  uint8_t flags[4];
};

void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.label; }

class LetterAccessTest : public ::testing::TestWithParam<LetterCase> {};

TEST_P(LetterAccessTest, SetsLevelBitZeroAndTheLettersBit) {
  const LetterCase& c = GetParam();
  QbbsAccess access;
  // Starts with every bit set, so a level or flag that is merged in instead of assigned fails the
  // case.
  access.Security = 0xFFFF;
  access.Flags = {0xFF, 0xFF, 0xFF, 0xFF};  // every earlier bit is cleared
  LetterAccess(access, c.level, c.letter);
  EXPECT_EQ(access.Security, c.security);
  EXPECT_EQ(access.Flags[0], c.flags[0]);
  EXPECT_EQ(access.Flags[1], c.flags[1]);
  EXPECT_EQ(access.Flags[2], c.flags[2]);
  EXPECT_EQ(access.Flags[3], c.flags[3]);
}

// A is bit 1 and Z bit 26, beside bit 0, which is set in every case. G is bit 7, giving 0x80 +
// 0x01 = 0x81; H is bit 8, the first of the second byte; W is bit 23, the top of the third. The
// characters just outside A to Z, lower case and 0xC1, which is 'A' with the high bit set, add no
// letter's bit.
INSTANTIATE_TEST_SUITE_P(Cases, LetterAccessTest,
                         ::testing::Values(LetterCase{"C20", 20, 'C', 20, {0x09, 0, 0, 0}},
                                           LetterCase{"A", 0, 'A', 0, {0x03, 0, 0, 0}},
                                           LetterCase{"G", 1, 'G', 1, {0x81, 0, 0, 0}},
                                           LetterCase{"H", 2, 'H', 2, {0x01, 0x01, 0, 0}},
                                           LetterCase{"W", 3, 'W', 3, {0x01, 0, 0x80, 0}},
                                           LetterCase{"Z255", 255, 'Z', 255, {0x01, 0, 0, 0x04}},
                                           LetterCase{"LowerCase", 20, 'a', 20, {0x01, 0, 0, 0}},
                                           LetterCase{"Blank", 20, ' ', 20, {0x01, 0, 0, 0}},
                                           LetterCase{"Nul", 20, '\0', 20, {0x01, 0, 0, 0}},
                                           LetterCase{"At", 9, '@', 9, {0x01, 0, 0, 0}},
                                           LetterCase{"Bracket", 9, '[', 9, {0x01, 0, 0, 0}},
                                           LetterCase{"High", 9, '\xC1', 9, {0x01, 0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
