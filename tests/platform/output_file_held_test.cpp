// Output files made in a held directory: what stands at the temporary's name is
// removed and never opened or written through, the output lands in the very
// directory held, and one dropped before its close or failing at it leaves nothing at
// the temporary's name and the old file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/directory_hold.h"
#include "platform/output_file.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ByteVec;
using testing_support::PathExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

ByteVec Bytes(const std::string& text) { return ByteVec(text.begin(), text.end()); }

// An output made in `hold` as PETREL.ANS through PETREL.ATM, holding `bytes`.
platform::Result<void> WriteAnswer(const platform::DirectoryHold& hold, const std::string& bytes) {
  platform::Result<platform::OutputFile> out =
      platform::CreateOutputFileIn(hold, "PETREL.ANS", "PETREL.ATM");
  if (!out.ok()) return std::move(out).TakeFailure();
  platform::WriteBytes(out.value(), bytes);
  return platform::CloseOutputFile(out.value());
}

TEST(PlatformHeldOutput, WhatStandsAtTheTemporaryIsRemovedNeverOpened) {
  TempDir dir;
  std::string node = dir.path() + "/NODE", elsewhere = dir.path() + "/ELSEWHERE";
  std::string fifo = dir.path() + "/FIFO", temp = node + "/PETREL.ATM";
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a left-over", [&] { WriteFile(temp, std::string("half an answer")); }},
      {"a symbolic link to a file", [&] { fs::create_symlink(elsewhere, temp); }},
      {"a hard link to a file", [&] { fs::create_hard_link(elsewhere, temp); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(temp.c_str(), 0644), 0); }},
      {"a symbolic link to a FIFO", [&] { fs::create_symlink(fifo, temp); }},
      {"a symbolic link to nothing", [&] { fs::create_symlink(dir.path() + "/NONE", temp); }},
  };
  for (const Case& c : cases) {
    fs::remove_all(node);
    testing_support::MakeDirs(node);
    WriteFile(elsewhere, std::string("keep"));
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    c.make();
    auto hold = platform::DirectoryHold::Take(node);
    ASSERT_TRUE(hold.ok()) << hold.failure().reason;
    platform::Result<void> r = WriteAnswer(hold.value(), "answer");
    EXPECT_TRUE(r.ok()) << c.what << ": " << r.failure().nativePath << ": " << r.failure().reason;
    EXPECT_EQ(ReadFile(node + "/PETREL.ANS"), Bytes("answer")) << c.what;
    struct stat st;
    ASSERT_EQ(lstat((node + "/PETREL.ANS").c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
    EXPECT_EQ(st.st_nlink, 1u) << c.what;  // a new inode, no other file's
    EXPECT_FALSE(PathExists(temp) || fs::is_symlink(fs::symlink_status(temp))) << c.what;
    EXPECT_EQ(ReadFile(elsewhere), Bytes("keep")) << c.what;
    EXPECT_TRUE(fs::is_fifo(fifo)) << c.what;
  }
}

// A directory with something in it at the temporary's name cannot be removed: the
// failure names it, in the system's words, and the old answer stays.
TEST(PlatformHeldOutput, AFailureNamesTheEntryItMet) {
  TempDir dir;
  std::string node = dir.path() + "/NODE";
  testing_support::MakeDirs(node + "/PETREL.ATM/x");
  WriteFile(node + "/PETREL.ANS", std::string("old"));
  auto hold = platform::DirectoryHold::Take(node);
  ASSERT_TRUE(hold.ok()) << hold.failure().reason;
  platform::Result<void> r = WriteAnswer(hold.value(), "new");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().operation, "create");
  EXPECT_EQ(r.failure().nativePath, "PETREL.ATM");
  EXPECT_EQ(r.failure().reason, "File exists");
  EXPECT_EQ(ReadFile(node + "/PETREL.ANS"), Bytes("old"));
  EXPECT_TRUE(fs::is_directory(node + "/PETREL.ATM/x"));
  // Not held (the hold moved on): nothing is made anywhere.
  platform::DirectoryHold moved = std::move(hold).value();
  r = WriteAnswer(hold.value(), "new");  // NOLINT(bugprone-use-after-move): what is tried
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().reason, "the directory is not held");
}

// The output lies in the very directory held, even once its name leads elsewhere; one
// dropped before its close (moved first, or not) leaves no temporary and the old file.
TEST(PlatformHeldOutput, TheHeldDirectoryItselfAndNothingLeftWhenDropped) {
  TempDir dir;
  std::string node = dir.path() + "/NODE", moved = dir.path() + "/MOVED";
  testing_support::MakeDirs(node);
  WriteFile(node + "/PETREL.ANS", std::string("old"));
  auto held = platform::DirectoryHold::Take(node);
  ASSERT_TRUE(held.ok()) << held.failure().reason;
  const platform::DirectoryHold& hold = held.value();
  fs::rename(node, moved);
  testing_support::MakeDirs(node);  // the old name leads to another directory now
  {
    platform::Result<platform::OutputFile> made =
        platform::CreateOutputFileIn(hold, "PETREL.ANS", "PETREL.ATM");
    ASSERT_TRUE(made.ok());
    platform::OutputFile out = std::move(made).value();
    platform::WriteBytes(out, "never");
    EXPECT_TRUE(PathExists(moved + "/PETREL.ATM"));
    platform::OutputFile taken = std::move(out);
  }
  EXPECT_FALSE(PathExists(moved + "/PETREL.ATM"));
  EXPECT_EQ(ReadFile(moved + "/PETREL.ANS"), Bytes("old"));
  ASSERT_TRUE(WriteAnswer(hold, "new").ok());
  EXPECT_EQ(ReadFile(moved + "/PETREL.ANS"), Bytes("new"));
  EXPECT_TRUE(fs::is_empty(node));
}

// A disk that fills up: the write at the close fails, naming the temporary, the
// temporary goes and the old answer stays whole.
TEST(PlatformHeldOutput, AFullDiskIsTheTemporarysAndLeavesTheOldFile) {
  TempDir dir;
  std::string node = dir.path() + "/NODE";
  testing_support::MakeDirs(node);
  testing_support::SmallDisk disk(node, 8192);
  PETREL_REQUIRE_REAL_CAUSE(disk.ok(), disk.error());
  WriteFile(node + "/PETREL.ANS", std::string(3000, 'o'));
  auto hold = platform::DirectoryHold::Take(node);
  ASSERT_TRUE(hold.ok()) << hold.failure().reason;
  platform::Result<void> written = WriteAnswer(hold.value(), std::string(20000, 'n'));
  ASSERT_FALSE(written.ok());
  const platform::Failure& r = written.failure();
  EXPECT_EQ(r.dosError, 101);
  EXPECT_EQ(r.operation, "write");
  EXPECT_EQ(r.nativePath, "PETREL.ATM");
  EXPECT_EQ(r.reason, "No space left on device");
  EXPECT_EQ(ReadFile(node + "/PETREL.ANS"), ByteVec(3000, 'o'));
  EXPECT_FALSE(PathExists(node + "/PETREL.ATM"));
}

}  // namespace
