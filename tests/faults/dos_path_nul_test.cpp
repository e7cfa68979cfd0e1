// A DOS path ends at its first NUL, as DOS reads it: a path text from a board file
// that holds ".." and a NUL never leads the host outside the drive (the host, which
// also stops at the NUL, would otherwise read "..").
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/find_first.h"
#include "tests/support/test_support.h"

namespace {

struct NulCase {
  const char* name;
  std::string dosPath;
  std::string nativeBelowRoot;  // the host path the text leads to, below drive C:'s root
};

class DosPathNul : public ::testing::TestWithParam<NulCase> {};

TEST_P(DosPathNul, EndsAtTheFirstNul) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "c/TAG/STATUS.DAT", std::string("x"));
  std::string root = std::filesystem::canonical(dir / "c").string();
  setenv("PETREL_DRIVES", ("C=" + root).c_str(), 1);
  platform::ReloadDriveTable();
  // "C:NAME" is relative to the current directory of C:, its root here.
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(root);
  platform::Result<platform::ResolvedPath> r = platform::ResolveDosPath(GetParam().dosPath);
  std::filesystem::current_path(saved);
  ASSERT_TRUE(r.ok()) << r.failure().reason;
  EXPECT_EQ(r.value().nativePath, root + GetParam().nativeBelowRoot);
  EXPECT_EQ(r.value().nativePath.find('\0'), std::string::npos);
  unsetenv("PETREL_DRIVES");
  platform::ReloadDriveTable();
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Paths, DosPathNul,
    ::testing::Values(NulCase{"DotDotThenNul", "C:\\..\0\\EXITINFO.BBS"s, ""},
                      NulCase{"FoundFuzzing", "c:..\\..\\\\..\0\0\0\\c"s, ""},
                      NulCase{"NameThenNul", "C:\\TAG\\STATUS.DAT\0junk"s, "/TAG/STATUS.DAT"},
                      NulCase{"DirectoryThenNul", "C:\\tag\\\0\\..\\..\\x"s, "/TAG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DosPathNul, FindFirstStopsAtTheNul) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "c/TAG/STATUS.DAT", std::string("x"));
  setenv("PETREL_DRIVES", ("C=" + dir.path() + "/c").c_str(), 1);
  platform::ReloadDriveTable();
  // "C:\TAG\.." NUL "x": the search is for ".." in C:\TAG, which exists; a name that
  // the NUL cuts short is looked for as far as the NUL.
  EXPECT_TRUE(platform::FindFirst("C:\\TAG\\..\0x"s));
  EXPECT_TRUE(platform::FindFirst("C:\\TAG\\STATUS.DAT\0.BAK"s));
  EXPECT_FALSE(platform::FindFirst("C:\\..\0\\*.*"s));  // the root has no ".."
  unsetenv("PETREL_DRIVES");
  platform::ReloadDriveTable();
}

}  // namespace
