#include "common/common_routines.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos_path.h"
#include "tests/support/test_support.h"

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
    AccessLevel a;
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
  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(65535), "65535");
  EXPECT_EQ(IntText(2.5), "3");
  EXPECT_EQ(IntText(-2.5), "-3");
  EXPECT_EQ(IntText(2.4999), "2");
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

TEST(CommonRoutinesDeathTest, IntTextOutsideThe32BitRangeStopsWithError201) {
  EXPECT_EXIT(IntText(3e9), testing::ExitedWithCode(201), "");
}

// A status record whose three data directories are DOS paths on drive C:.
HostStatusRecord StatusWithDirs(const std::string& d1, const std::string& d2, const std::string& d3,
                                bool dir3Enabled) {
  HostStatusRecord s{};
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
    HostStatusRecord s = StatusWithDirs("C:\\d1\\", "C:\\d2\\", "C:\\D3\\", c.enabled);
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

}  // namespace
