/*
 * Checks the text helpers on spaces, embedded NULs, high bytes and 300-character inputs.
 */
#include "common/counted_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace common;

namespace {

TEST(CountedText, CutUpCaseAndTidying) {
  using namespace std::string_literals;
  // Without the s suffix the text would end at its first NUL.
  EXPECT_EQ(Squeeze(" \0 \0\0  "s), "");
  EXPECT_EQ(Squeeze("C:\\MY DIR\\\0X"s), "C:\\MYDIR\\X");
  EXPECT_EQ(LastChar(""), "\0"s);
  EXPECT_EQ(LastChar("ab\\"), "\\");
  // ` and { sit just outside a..z, so they stay.
  EXPECT_EQ(UpCaseStr("c:\\tag\\\x81\xe1z{`@"), "C:\\TAG\\\x81\xe1Z{`@");
  EXPECT_EQ(UpCaseStr("NOTHING-TO-DO 123"), "NOTHING-TO-DO 123");
  EXPECT_EQ(UpCaseStr(std::string(300, 'x')), std::string(255, 'X'));
  EXPECT_EQ(Cut255(std::string(300, 'x')).size(), 255u);
}

}  // namespace
