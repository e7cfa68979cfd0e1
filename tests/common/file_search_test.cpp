#include "common/file_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/drive_table.h"
#include "tests/support/test_support.h"

using namespace records;
using namespace common;

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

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

// A board in a temporary directory as drive C: for the test's length.
class FileSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PETREL_DRIVES", ("C=" + board.path()).c_str(), 1);
    platform::ReloadDriveTable();
  }
  void TearDown() override {
    unsetenv("PETREL_DRIVES");
    platform::ReloadDriveTable();
  }
  TempDir board;
};

TEST_F(FileSearch, LocateDataFilePrefersTheLaterDirectory) {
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
}

// The data directories of STATUS.DAT end at their first NUL, like every directory
// text: what follows it is never part of the name looked for, nor of the answer.
TEST_F(FileSearch, LocateDataFileTakesEachDirectoryUpToItsNul) {
  using namespace std::string_literals;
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
}

}  // namespace
