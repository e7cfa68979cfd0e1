#include "common/directory_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_text.h"

using namespace common;

namespace {

// The directory rule, with and without the string[255] cut: a "\" is added when the
// last character is another; in the cut form a text of 255 characters has no room.
TEST(DirectoryText, DirectoryRuleWithAndWithoutTheCut) {
  struct Case {
    std::string text;
    std::string plain;  // WithTrailingBackslash
    std::string cut;    // WithTrailingBackslash255
  };
  const std::string a254(254, 'A'), a255(255, 'A'), a256(256, 'A');
  // clang-format off
  const Case cases[] = {
      {"", "\\", "\\"},
      {"C:\\TAG", "C:\\TAG\\", "C:\\TAG\\"},
      {"C:\\TAG\\", "C:\\TAG\\", "C:\\TAG\\"},
      {"c:/tag", "c:/tag\\", "c:/tag\\"},  // no case change, no separator change
      {a254, a254 + "\\", a254 + "\\"},
      {a255, a255 + "\\", a255},
      {a256, a256 + "\\", a255},
      {a255 + "\\", a255 + "\\", a255},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(WithTrailingBackslash(c.text), c.plain) << c.text.size();
    EXPECT_EQ(WithTrailingBackslash255(c.text), c.cut) << c.text.size();
  }
  // DirectoryText: upper case, then the cut form.
  EXPECT_EQ(DirectoryText(""), "\\");
  EXPECT_EQ(DirectoryText("c:\\tag"), "C:\\TAG\\");
  EXPECT_EQ(DirectoryText("C:\\TAG\\"), "C:\\TAG\\");
  EXPECT_EQ(DirectoryText(std::string(254, 'a')), std::string(254, 'A') + "\\");
  EXPECT_EQ(DirectoryText(std::string(300, 'a')), std::string(255, 'A'));
}

// A directory text ends at its first NUL before a name is joined to it or a "\" is
// added: NULs before, inside and padded after the path, as a fixed-width field holds
// them. "/" becomes "\" only where asked (Backslashes).
TEST(DirectoryText, DirectoryTextsEndAtTheirFirstNul) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string upToNul;    // platform::UpToNul
    std::string joined;     // JoinDirectory(text, "USER.LST")
    std::string directory;  // DirectoryText
  };
  // clang-format off
  const Case cases[] = {
      {"C:\\HUDSON\\" + std::string(56, '\0'), "C:\\HUDSON\\", "C:\\HUDSON\\USER.LST", "C:\\HUDSON\\"},
      {"C:\\TAG\\STATUS.DAT\0"s,             "C:\\TAG\\STATUS.DAT", "C:\\TAG\\STATUS.DATUSER.LST", "C:\\TAG\\STATUS.DAT\\"},
      {"C:\\TAG\\DATA\\\0ZZ"s,               "C:\\TAG\\DATA\\", "C:\\TAG\\DATA\\USER.LST", "C:\\TAG\\DATA\\"},
      {"c:\\hudson\0\\x\\"s,                 "c:\\hudson", "c:\\hudsonUSER.LST", "C:\\HUDSON\\"},
      {"\0C:\\HUDSON\\"s,                    "", "USER.LST", "\\"},
      {"c:/Hudson/",                         "c:/Hudson/", "c:/Hudson/USER.LST", "C:/HUDSON/\\"},
      {"",                                   "", "USER.LST", "\\"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(platform::UpToNul(c.text), c.upToNul) << c.upToNul;
    EXPECT_EQ(JoinDirectory(c.text, "USER.LST"), c.joined) << c.upToNul;
    EXPECT_EQ(DirectoryText(c.text), c.directory) << c.upToNul;
    EXPECT_EQ(WithTrailingBackslash(c.text), WithTrailingBackslash(c.upToNul)) << c.upToNul;
  }
  // Nothing is cut by the join: an output's path is never shortened into another name.
  EXPECT_EQ(JoinDirectory(std::string(250, 'A'), "EXITINFO.BBS").size(), 262u);
  EXPECT_EQ(Backslashes("c:/tag\\data/"), "c:\\tag\\data\\");
  EXPECT_EQ(Backslashes("C:\\TAG\\"), "C:\\TAG\\");
}

}  // namespace
