// The pieces of platform/ the bridge stands on, each against the real system: a child
// with its output captured in a group of its own, a directory held once, files by name
// that never block or write through a link, the watch that tells of a new file, and a
// directory's real place on the drive table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/child_process.h"
#include "platform/directory_hold.h"
#include "platform/directory_watch.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/file_identity.h"
#include "platform/held_files.h"
#include "platform/output_file.h"
#include "platform/wait_set.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

std::string RunToEnd(platform::ChildProcess& child, platform::ChildOutcome& ended) {
  std::string out;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!child.Ended(ended) && std::chrono::steady_clock::now() < until) {
    child.ReadOutput(out, 1 << 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  while (child.ReadOutput(out, 1 << 20)) {}
  return out;
}

TEST(PlatformChild, RunsInItsDirectoryWithItsEnvironmentInAGroupOfItsOwn) {
  TempDir dir;
  platform::ChildProcess child;
  std::string error;
  setenv("PETREL_TEST_KEPT", "kept", 1);
  setenv("PETREL_TEST_SET", "old", 1);
  ASSERT_TRUE(child.Start("/bin/sh",
                          {"-c",
                           "pwd; echo $PETREL_TEST_KEPT $PETREL_TEST_SET; "
                           "ps -o pgid= -p $$ | tr -d ' '; echo $$; cat; exit 9"},
                          dir.path(), {{"PETREL_TEST_SET", "new"}}, error))
      << error;
  platform::ChildOutcome ended;
  std::string out = RunToEnd(child, ended);
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 9);
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << out;  // standard input is empty: cat adds nothing
  EXPECT_EQ(lines[0], fs::canonical(dir.path()).string());
  EXPECT_EQ(lines[1], "kept new");
  EXPECT_EQ(lines[2], lines[3]);  // its own process group
  unsetenv("PETREL_TEST_KEPT");
  unsetenv("PETREL_TEST_SET");
}

TEST(PlatformChild, ItIsNotStartedInADirectoryOtherThanTheOneExpected) {
  TempDir dir;
  testing_support::MakeDirs(dir / "A");
  testing_support::MakeDirs(dir / "B");
  std::optional<platform::FileIdentity> b = platform::DirectoryIdentity(dir / "B");
  ASSERT_TRUE(b);
  platform::ChildProcess child;
  std::string error;
  EXPECT_FALSE(child.Start("/bin/true", {}, dir / "A", {}, error, &*b));
  EXPECT_EQ(error, "the working directory " + (dir / "A") + " was replaced before petrel ran");
  EXPECT_FALSE(child.running());
  EXPECT_TRUE(child.Start("/bin/true", {}, dir / "B", {}, error, &*b)) << error;
  platform::ChildOutcome ended;
  RunToEnd(child, ended);
  EXPECT_TRUE(ended.exited && ended.code == 0);
  platform::ChildProcess missing;
  EXPECT_FALSE(missing.Start(dir / "nothing", {}, dir.path(), {}, error));
  EXPECT_EQ(error, "cannot run " + (dir / "nothing") + ": No such file or directory");
}

TEST(PlatformHold, ADirectoryIsHeldByOneHolderAtATime) {
  TempDir dir;
  testing_support::MakeDirs(dir / "NODE");
  fs::create_directory_symlink(dir / "NODE", dir / "LINK");
  std::string reason;
  platform::DirectoryHold first, second;
  ASSERT_EQ(first.Take(dir / "NODE", reason), platform::HoldResult::kHeld) << reason;
  EXPECT_EQ(second.Take(dir / "LINK", reason), platform::HoldResult::kHeldElsewhere);
  EXPECT_EQ(platform::ProbeHold(dir / "NODE", reason), platform::HoldResult::kHeldElsewhere);
  EXPECT_EQ(second.Take(dir / "NONE", reason), platform::HoldResult::kNoDirectory);
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0644), 0);
  EXPECT_EQ(second.Take(dir / "FIFO", reason), platform::HoldResult::kNoDirectory);
  first.Release();
  EXPECT_EQ(second.Take(dir / "LINK", reason), platform::HoldResult::kHeld) << reason;
  EXPECT_EQ(second.identity(), *platform::DirectoryIdentity(dir / "NODE"));
}

TEST(PlatformHeldFiles, NothingAtANameBlocksFollowsALinkOrIsWrittenThrough) {
  TempDir dir;
  testing_support::MakeDirs(dir / "NODE");
  testing_support::WriteFile(dir / "ELSEWHERE", std::string("keep"));
  platform::DirectoryHold hold;
  std::string reason, content;
  ASSERT_EQ(hold.Take(dir / "NODE", reason), platform::HoldResult::kHeld);
  ASSERT_EQ(mkfifo((dir / "NODE/FIFO").c_str(), 0644), 0);
  fs::create_symlink(dir / "ELSEWHERE", dir / "NODE/LINK");
  fs::create_hard_link(dir / "ELSEWHERE", dir / "NODE/TEMP");
  testing_support::WriteFile(dir / "NODE/FILE", std::string("0123456789"));
  struct Case {
    const char* name;
    platform::EntryKind kind;
    bool read;
  } cases[] = {{"FIFO", platform::EntryKind::kFifo, false},
               {"LINK", platform::EntryKind::kLink, false},
               {"NONE", platform::EntryKind::kNone, false},
               {"FILE", platform::EntryKind::kRegular, true}};
  for (const Case& c : cases) {
    platform::EntryFacts facts = platform::LookAtEntry(hold, c.name);
    EXPECT_EQ(facts.kind, c.kind) << c.name;
    EXPECT_EQ(platform::ReadRegularFile(hold, c.name, 4, content, facts, reason), c.read) << c.name;
  }
  EXPECT_EQ(content, "01234");  // the limit and one byte more
  platform::Result<platform::OutputFile> out = platform::CreateOutputFileIn(hold, "FILE", "TEMP");
  ASSERT_TRUE(out.ok());
  platform::WriteBytes(out.value(), "answer");
  platform::Result<void> written = platform::CloseOutputFile(out.value());
  EXPECT_TRUE(written.ok()) << written.failure().reason;
  EXPECT_EQ(testing_support::ReadFile(dir / "NODE/FILE"),
            testing_support::ByteVec({'a', 'n', 's', 'w', 'e', 'r'}));
  EXPECT_EQ(testing_support::ReadFile(dir / "ELSEWHERE"),
            testing_support::ByteVec({'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(testing_support::PathExists(dir / "NODE/TEMP"));
  // A directory at the final name: the reason names it, and no temporary is left.
  testing_support::MakeDirs(dir / "NODE/DIR/x");
  out = platform::CreateOutputFileIn(hold, "DIR", "TEMP");
  ASSERT_TRUE(out.ok());
  platform::WriteBytes(out.value(), "answer");
  written = platform::CloseOutputFile(out.value());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.failure().nativePath, "DIR");
  EXPECT_FALSE(testing_support::PathExists(dir / "NODE/TEMP"));
  EXPECT_EQ(platform::FindEntryIgnoringCase(hold, "file"), std::optional<std::string>("FILE"));
  EXPECT_EQ(platform::FindEntryIgnoringCase(hold, "nope"), std::nullopt);
}

TEST(PlatformWatch, ANewFileIsToldAtOnce) {
  TempDir dir;
  testing_support::MakeDirs(dir / "NODE");
  platform::DirectoryHold hold;
  std::string reason;
  ASSERT_EQ(hold.Take(dir / "NODE", reason), platform::HoldResult::kHeld);
  platform::DirectoryWatch watch;
  ASSERT_TRUE(watch.Start(hold, reason)) << reason;  // a local file system tells
  EXPECT_TRUE(watch.Notifies());
  platform::WaitSet idle;
  size_t at = idle.Add(watch.nativeHandle());
  idle.Wait(0);
  EXPECT_FALSE(idle.Ready(at));
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    testing_support::WriteFile(dir / "NODE/OTHER", std::string("x"));
    testing_support::WriteFile(dir / "NODE/TEMP", std::string("x"));
    fs::rename(dir / "NODE/TEMP", dir / "NODE/Petrel.Req");
  });
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> spellings;
  while (spellings.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    platform::WaitSet waits;
    size_t i = waits.Add(watch.nativeHandle());
    waits.Wait(5000);
    if (waits.Ready(i)) watch.TakeEvents("PETREL.REQ", spellings);
  }
  writer.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(spellings, std::vector<std::string>{"Petrel.Req"});
  EXPECT_LT(seconds, 1.0);
}

TEST(PlatformIdentity, ADirectoryIsPlacedOnTheDriveWhereItReallyLies) {
  TempDir c, outside;
  testing_support::MakeDirs(c / "QBBS/Node1");
  fs::create_directory_symlink(c / "QBBS/Node1", c / "LINK");
  fs::create_directory_symlink(outside.path(), c / "OFF");
  setenv("PETREL_DRIVES", ("C=" + c.path() + ";D=" + c.path() + "/QBBS").c_str(), 1);
  platform::ReloadDriveTable();
  std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(c / "LINK");
  ASSERT_TRUE(real);
  EXPECT_EQ(real->nativePath, fs::canonical(c / "QBBS/Node1").string());
  EXPECT_EQ(real->dosPath, "D:\\Node1");  // the longest root
  EXPECT_EQ(real->identity, *platform::DirectoryIdentity(c / "QBBS/Node1"));
  std::optional<platform::RealDirectory> off = platform::RealDirectoryOf(c / "OFF");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->dosPath, "");
  EXPECT_EQ(platform::RealDirectoryOf(c / "NONE"), std::nullopt);
  unsetenv("PETREL_DRIVES");
  platform::ReloadDriveTable();
}

}  // namespace
