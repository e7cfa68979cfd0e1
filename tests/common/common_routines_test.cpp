#include "common/common_routines.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/drive_table.h"
#include "tests/support/test_support.h"

using namespace records;
using namespace common;

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(CommonRoutines, ConvertAccessSetsBitZeroAndEachLetterOneAbove) {
  struct Case {
    uint8_t level;
    FlagLetters letters;
    uint16_t security;
    SecurityFlags flags;
  };
  // clang-format off
  const Case cases[] = {
      {0, {0, 0, 0, 0}, 0, {0x01, 0, 0, 0}},                                 // no letters
      {255, {0xFE, 0xFF, 0xFF, 0x07}, 255, {0xFF, 0xFF, 0xFF, 0x07}},       // A..Z: 07FFFFFFh
      {10, {0x0A, 0, 0, 0}, 10, {0x0B, 0, 0, 0}},                           // A and C: bits 0, 1, 3
      {7, {0x01, 0, 0, 0xF8}, 7, {0x01, 0, 0, 0}},                          // never-tested bits
      {1, {0, 0x01, 0, 0}, 1, {0x01, 0x01, 0, 0}},                          // H: flag bit 8
      {2, {0, 0, 0, 0x04}, 2, {0x01, 0, 0, 0x04}},                          // Z: flag bit 26
  };
  // clang-format on
  for (const Case& c : cases) {
    QbbsAccess a;
    a.Flags = {0xEE, 0xEE, 0xEE, 0xEE};  // stale bits must be cleared
    ConvertAccess(a, c.level, c.letters);
    EXPECT_EQ(a.Security, c.security);
    EXPECT_EQ(a.Flags, c.flags) << int(c.level);
  }
}

TEST(CommonRoutines, DateAndTimeText) {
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
    if (c.date) {
      EXPECT_EQ(DateText(c.word), c.date) << c.word;
    }
    if (c.time) {
      EXPECT_EQ(TimeText(c.word), c.time) << c.word;
    }
  }
}

TEST(CommonRoutines, TextTidying) {
  using namespace std::string_literals;
  EXPECT_EQ(Squeeze(" \0 \0\0  "s), "");
  EXPECT_EQ(Squeeze("C:\\MY DIR\\\0X"s), "C:\\MYDIR\\X");
  EXPECT_EQ(LastChar(""), "\0"s);
  EXPECT_EQ(LastChar("ab\\"), "\\");
  EXPECT_EQ(UpCaseStr("c:\\tag\\\x81\xe1z{`@"), "C:\\TAG\\\x81\xe1Z{`@");
  EXPECT_EQ(UpCaseStr("NOTHING-TO-DO 123"), "NOTHING-TO-DO 123");
  EXPECT_EQ(DirectoryText(""), "\\");
  EXPECT_EQ(DirectoryText("c:\\tag"), "C:\\TAG\\");
  EXPECT_EQ(DirectoryText("C:\\TAG\\"), "C:\\TAG\\");
  EXPECT_EQ(IntText(0).value(), "0");
  EXPECT_EQ(IntText(65535).value(), "65535");
  EXPECT_EQ(IntText(2.5).value(), "3");
  EXPECT_EQ(IntText(-2.5).value(), "-3");
  EXPECT_EQ(IntText(2.4999).value(), "2");
  EXPECT_EQ(Cut255(std::string(300, 'x')).size(), 255u);
  EXPECT_FALSE(DesqviewPresent());
  EXPECT_FALSE(SharePresent());
}

// The directory rule, with and without the string[255] cut: a "\" is added when the
// last character is another; in the cut form a text of 255 characters has no room.
TEST(CommonRoutines, DirectoryRuleWithAndWithoutTheCut) {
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
  EXPECT_EQ(DirectoryText(std::string(254, 'a')), std::string(254, 'A') + "\\");
  EXPECT_EQ(DirectoryText(std::string(300, 'a')), std::string(255, 'A'));
}

TEST(CommonRoutines, IntTextOutsideThe32BitRangeFailsWithError201) {
  for (double value : {3e9, -3e9, 2147483647.5}) {
    ErrorOr<std::string> text = IntText(value);
    ASSERT_FALSE(text.ok()) << value;
    EXPECT_EQ(text.fault().code, 201);
    EXPECT_FALSE(text.fault().io.has_value());  // no file to name
  }
  EXPECT_EQ(IntText(2147483647.0).value(), "2147483647");
  EXPECT_EQ(IntText(-2147483648.0).value(), "-2147483648");
}

// A status record whose three data directories are DOS paths on drive C:.
TagStatusRecord StatusWithDirs(const std::string& d1, const std::string& d2, const std::string& d3,
                               bool dir3Enabled) {
  TagStatusRecord s{};
  auto put = [&](size_t off, const std::string& t) {
    s[off] = static_cast<uint8_t>(t.size());
    for (size_t i = 0; i < t.size(); ++i) s[off + 1 + i] = static_cast<uint8_t>(t[i]);
  };
  put(814, d1);
  put(0, d2);
  put(762, d3);
  s[3636] = dir3Enabled ? 1 : 0;
  return s;
}

TEST(CommonRoutines, LocateDataFilePrefersTheLaterDirectory) {
  TempDir board;
  setenv("PETREL_DRIVES", ("C=" + board.path()).c_str(), 1);
  platform::ReloadDriveTable();
  WriteFile(board / "d1/USER.LST", "1");
  WriteFile(board / "d2/user.lst", "2");
  WriteFile(board / "d3/User.Lst", "3");
  WriteFile(board / "d1/ONLY1.DAT", "1");
  struct Case {
    bool enabled;
    const char* file;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {true, "USER.LST", "C:\\D3\\"},
      {false, "USER.LST", "C:\\d2\\"},
      {true, "ONLY1.DAT", "C:\\d1\\"},
      {true, "NOWHERE.DAT", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    TagStatusRecord s = StatusWithDirs("C:\\d1\\", "C:\\d2\\", "C:\\D3\\", c.enabled);
    EXPECT_EQ(LocateDataFile(s, c.file), c.expected) << c.file << " " << c.enabled;
  }
  EXPECT_TRUE(FileExists("C:\\D1\\USER.LST"));
  EXPECT_TRUE(FileExists("C:\\D1"));
  EXPECT_TRUE(FileExists("C:\\D1\\*.LST"));
  EXPECT_FALSE(FileExists("C:\\D1\\NOPE.LST"));
  EXPECT_FALSE(FileExists("Q:\\D1\\USER.LST"));
  unsetenv("PETREL_DRIVES");
  platform::ReloadDriveTable();
}

// A directory text ends at its first NUL before a name is joined to it or a "\" is
// added: NULs before, inside and padded after the path, as a fixed-width field holds
// them. "/" becomes "\" only where asked (Backslashes).
TEST(CommonRoutines, DirectoryTextsEndAtTheirFirstNul) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string upToNul;    // DirectoryUpToNul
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
    EXPECT_EQ(DirectoryUpToNul(c.text), c.upToNul) << c.upToNul;
    EXPECT_EQ(JoinDirectory(c.text, "USER.LST"), c.joined) << c.upToNul;
    EXPECT_EQ(DirectoryText(c.text), c.directory) << c.upToNul;
    EXPECT_EQ(WithTrailingBackslash(c.text), WithTrailingBackslash(c.upToNul)) << c.upToNul;
  }
  // Nothing is cut by the join: an output's path is never shortened into another name.
  EXPECT_EQ(JoinDirectory(std::string(250, 'A'), "EXITINFO.BBS").size(), 262u);
  EXPECT_EQ(Backslashes("c:/tag\\data/"), "c:\\tag\\data\\");
  EXPECT_EQ(Backslashes("C:\\TAG\\"), "C:\\TAG\\");
}

// The data directories of STATUS.DAT end at their first NUL, like every directory
// text: what follows it is never part of the name looked for, nor of the answer.
TEST(CommonRoutines, LocateDataFileTakesEachDirectoryUpToItsNul) {
  using namespace std::string_literals;
  TempDir board;
  setenv("PETREL_DRIVES", ("C=" + board.path()).c_str(), 1);
  platform::ReloadDriveTable();
  WriteFile(board / "d1/USER.LST", "1");
  WriteFile(board / "d2/MZSCAN.DAT", "2");
  WriteFile(board / "d3/CALLERS.LOG", "3");
  TagStatusRecord s = StatusWithDirs("C:\\d1\\\0ZZ"s, "C:\\d2\\" + std::string(40, '\0'),
                                     "c:/d3/\0\\..\\d1\\"s, true);
  EXPECT_EQ(LocateDataFile(s, "USER.LST"), "C:\\d1\\");
  EXPECT_EQ(LocateDataFile(s, "MZSCAN.DAT"), "C:\\d2\\");
  EXPECT_EQ(LocateDataFile(s, "Callers.Log"), "c:/d3/");
  // A NUL first: the empty directory, the current one, which holds none of them.
  TagStatusRecord empty = StatusWithDirs("\0C:\\d1\\"s, "\0"s, "\0c:\\d3\\"s, true);
  EXPECT_EQ(LocateDataFile(empty, "USER.LST"), "");
  unsetenv("PETREL_DRIVES");
  platform::ReloadDriveTable();
}

}  // namespace
