// The pieces of the Windows side that petrel-bridge stands on, with real Windows
// directories, share modes and a real child (child_helper): a node directory held
// once, what stands at a name, answers moved into place, the child's output waited
// on, change notification, and where a directory lies on the drive table.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/directory_hold.h"
#include "platform/directory_watch.h"
#include "platform/dos_path.h"
#include "platform/file_identity.h"
#include "platform/held_files.h"
#include "platform/output_file.h"
#include "platform/wait_set.h"
#include "platform/windows/windows_text.h"
#include "tests/windows/windows_fixture.h"

namespace windows_test {
namespace {

using BridgePlatformTest = WindowsDirFixture;
using Clock = std::chrono::steady_clock;

TEST_F(BridgePlatformTest, ADirectoryLiesOnTheDriveTableByItsOwnSpelling) {
  MakeDir(At("Board"));
  MakeDir(At("Board\\QBBS"));
  MakeDir(At("Board\\QBBS\\Node1"));
  MakeDir(At("outside"));
  WriteBytes(At("Board\\file"), "x");
  SetDrives(("C=" + At("board")).c_str());
  std::optional<platform::RealDirectory> real =
      platform::RealDirectoryOf(At("BOARD\\qbbs\\NODE1\\"));
  ASSERT_TRUE(real);
  EXPECT_EQ(real->nativePath, At("Board\\QBBS\\Node1"));
  EXPECT_EQ(real->dosPath, "C:\\QBBS\\Node1");
  EXPECT_EQ(platform::DirectoryIdentity(At("board\\qbbs\\node1")), real->identity);
  EXPECT_NE(platform::DirectoryIdentity(At("Board\\QBBS")), real->identity);
  std::optional<platform::RealDirectory> root = platform::RealDirectoryOf(At("Board"));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->dosPath, "C:\\");
  std::optional<platform::RealDirectory> off = platform::RealDirectoryOf(At("outside"));
  ASSERT_TRUE(off);
  EXPECT_EQ(off->dosPath, "");
  EXPECT_FALSE(platform::RealDirectoryOf(At("Board\\file")));
  EXPECT_FALSE(platform::DirectoryIdentity(At("Board\\file")));
  EXPECT_FALSE(platform::RealDirectoryOf(At("missing")));
}

// The lock file of the directory `node` in this user's own lock directory.
std::string LockFileOf(const std::string& node) {
  std::optional<platform::FileIdentity> id = platform::DirectoryIdentity(node);
  char base[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", base, MAX_PATH);
  if (!id || n == 0 || n >= MAX_PATH) return "";
  return std::string(base, n) + "\\petrel-bridge\\" + platform::HoldFileName(*id);
}

// A node is held by a lock file in this user's own %LOCALAPPDATA%, never in the node
// directory, which others may write.
TEST_F(BridgePlatformTest, ANodeIsHeldOnceAndItsLockGoesWithTheHold) {
  MakeDir(At("node"));
  WriteBytes(At("file"), "x");
  std::string reason;
  const std::string lock = LockFileOf(At("node"));
  ASSERT_NE(lock, "");
  {
    platform::DirectoryHold first;
    ASSERT_EQ(first.Take(At("node"), reason), platform::HoldResult::kHeld) << reason;
    EXPECT_TRUE(Exists(lock)) << lock;
    EXPECT_EQ(Names(At("node")), std::vector<std::string>{});
    platform::DirectoryHold second;
    EXPECT_EQ(second.Take(At("node"), reason), platform::HoldResult::kHeldElsewhere);
    EXPECT_EQ(platform::ProbeHold(At("node"), reason), platform::HoldResult::kHeldElsewhere);
    // Only opened, it is not held against anyone.
    EXPECT_EQ(second.Take(At("node"), reason, false), platform::HoldResult::kHeld);
    EXPECT_EQ(second.identity(), first.identity());
    // Held, it is neither renamed nor removed.
    EXPECT_FALSE(MoveFileW(platform::WideFromUtf8(At("node")).c_str(),
                           platform::WideFromUtf8(At("moved")).c_str()));
    EXPECT_TRUE(Exists(At("node")));
    platform::DirectoryHold moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(first.held());
  }
  EXPECT_FALSE(Exists(lock));
  EXPECT_EQ(platform::ProbeHold(At("node"), reason), platform::HoldResult::kHeld);
  EXPECT_EQ(Names(At("node")), std::vector<std::string>{});
  platform::DirectoryHold none;
  EXPECT_EQ(none.Take(At("file"), reason), platform::HoldResult::kNoDirectory);
  EXPECT_EQ(none.Take(At("missing"), reason), platform::HoldResult::kNoDirectory);
  EXPECT_FALSE(none.held());
}

TEST_F(BridgePlatformTest, EntriesAreLookedAtReadAndAnswersMovedIntoPlace) {
  MakeDir(At("node"));
  MakeDir(At("node\\SUB"));
  WriteBytes(At("node\\PETREL.REQ"), "0123456789");
  std::string reason;
  platform::DirectoryHold dir;
  ASSERT_EQ(dir.Take(At("node"), reason), platform::HoldResult::kHeld) << reason;
  platform::EntryFacts req = platform::LookAtEntry(dir, "petrel.req");
  EXPECT_EQ(req.kind, platform::EntryKind::kRegular);
  EXPECT_EQ(req.size, 10u);
  EXPECT_GT(req.changedNs, 0);
  EXPECT_EQ(platform::LookAtEntry(dir, "SUB").kind, platform::EntryKind::kDirectory);
  EXPECT_EQ(platform::LookAtEntry(dir, "NONE").kind, platform::EntryKind::kNone);
  std::string content;
  platform::EntryFacts facts;
  ASSERT_TRUE(platform::ReadRegularFile(dir, "PETREL.REQ", 4, content, facts, reason)) << reason;
  EXPECT_EQ(content, "01234");  // the limit and one byte more
  EXPECT_EQ(facts.inode, req.inode);
  EXPECT_FALSE(platform::ReadRegularFile(dir, "SUB", 4, content, facts, reason));
  EXPECT_EQ(reason, "SUB is a directory");
  EXPECT_EQ(platform::FindEntryIgnoringCase(dir, "Petrel.Req"), "Petrel.Req");
  EXPECT_EQ(platform::FindEntryIgnoringCase(dir, "NONE"), std::nullopt);
  EXPECT_EQ(platform::WritableProblem(dir), "");

  // A left-over temporary is replaced, an old answer too; nothing else is left.
  WriteBytes(At("node\\PETREL.ATM"), "left over");
  WriteBytes(At("node\\PETREL.ANS"), "old answer");
  platform::Result<platform::OutputFile> answer =
      platform::CreateOutputFileIn(dir, "PETREL.ANS", "PETREL.ATM");
  ASSERT_TRUE(answer.ok());
  platform::WriteBytes(answer.value(), "new");
  platform::Result<void> written = platform::CloseOutputFile(answer.value());
  ASSERT_TRUE(written.ok()) << written.failure().reason;
  EXPECT_EQ(ReadBytes(At("node\\PETREL.ANS")), "new");
  EXPECT_FALSE(Exists(At("node\\PETREL.ATM")));
  // A directory at the temporary name is not written into, and nothing is moved.
  MakeDir(At("node\\PETREL.ATM"));
  answer = platform::CreateOutputFileIn(dir, "PETREL.ANS", "PETREL.ATM");
  if (answer.ok()) {
    platform::WriteBytes(answer.value(), "newer");
    written = platform::CloseOutputFile(answer.value());
  } else {
    written = answer.failure();
  }
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.failure().nativePath, "PETREL.ATM") << written.failure().reason;
  EXPECT_EQ(ReadBytes(At("node\\PETREL.ANS")), "new");
  // An answer dropped before its close leaves no temporary, and the old answer.
  ASSERT_TRUE(RemoveDirectoryW(platform::WideFromUtf8(At("node\\PETREL.ATM")).c_str()));
  {
    platform::Result<platform::OutputFile> dropped =
        platform::CreateOutputFileIn(dir, "PETREL.ANS", "PETREL.ATM");
    ASSERT_TRUE(dropped.ok());
    platform::WriteBytes(dropped.value(), "never");
    EXPECT_TRUE(Exists(At("node\\PETREL.ATM")));
  }
  EXPECT_FALSE(Exists(At("node\\PETREL.ATM")));
  EXPECT_EQ(ReadBytes(At("node\\PETREL.ANS")), "new");
  EXPECT_FALSE(platform::RemoveEntry(dir, "SUB"));
  EXPECT_TRUE(platform::RemoveEntry(dir, "PETREL.ANS"));
  EXPECT_FALSE(platform::RemoveEntry(dir, "PETREL.ANS"));
}

// child_helper.exe lies beside this test program.
std::string Helper() { return platform::ProgramBesideSelf("child_helper"); }

TEST_F(BridgePlatformTest, AChildRunsWhereItIsToldWithItsOutputWaitedOn) {
  EXPECT_EQ(Helper().substr(Helper().size() - 17), "\\child_helper.exe");
  std::string reason;
  std::string program = platform::RunnableProgram(Helper().substr(0, Helper().size() - 4), reason);
  EXPECT_EQ(program, Helper()) << reason;
  EXPECT_EQ(platform::RunnableProgram(base_, reason), "");
  EXPECT_EQ(platform::RunnableProgram(At("none.exe"), reason), "");

  MakeDir(At("my dir"));
  std::optional<platform::FileIdentity> here = platform::DirectoryIdentity(At("my dir"));
  ASSERT_TRUE(here);
  platform::ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(program, {"a b", "\"", "50%", "x\\"}, At("my dir"),
                          {{"CHILD_HELPER_AS_PETREL", "1"}, {"PETREL_PAUSE", "0"}}, error, &*here))
      << error;
  std::string out;
  platform::ChildOutcome ended;
  auto until = Clock::now() + std::chrono::seconds(20);
  while (!child.Ended(ended) && Clock::now() < until) {
    platform::WaitSet waits;
    size_t at = waits.Add(child.outputHandle());
    waits.Add(-1);
    waits.Wait(1000);
    if (waits.Ready(at)) child.ReadOutput(out, 1 << 16);
  }
  while (child.ReadOutput(out, 1 << 16)) {}
  EXPECT_FALSE(child.outputOpen());
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 7);
  EXPECT_EQ(out, "cwd=" + At("my dir") + "|\npause=0|\na b|\n\"|\n50%|\nx\\|\n");

  // The working directory is checked to be the one expected.
  MakeDir(At("other"));
  platform::ChildProcess wrong;
  EXPECT_FALSE(wrong.Start(program, {}, At("other"), {}, error, &*here));
  EXPECT_EQ(error, "the working directory " + At("other") + " was replaced before petrel ran");
  EXPECT_FALSE(wrong.running());
}

// Whatever another program holds open in the node directory, with no sharing (the
// lock file's old name among them), is no bridge: the node is held all the same.
TEST_F(BridgePlatformTest, AFileHeldInTheNodeDirectoryIsNoBridge) {
  MakeDir(At("node"));
  for (const char* name : {"PETRELBR.LCK", "PETREL.REQ", "OTHER.LCK"}) {
    SCOPED_TRACE(name);
    HANDLE held = CreateFileW(platform::WideFromUtf8(At("node\\") + name).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string reason;
    EXPECT_EQ(platform::ProbeHold(At("node"), reason), platform::HoldResult::kHeld) << reason;
    platform::DirectoryHold hold;
    EXPECT_EQ(hold.Take(At("node"), reason), platform::HoldResult::kHeld) << reason;
    hold.Release();
    CloseHandle(held);
    DeleteFileW(platform::WideFromUtf8(At("node\\") + name).c_str());
  }
}

TEST_F(BridgePlatformTest, AKilledChildEndsAtOnce) {
  platform::ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(Helper(), {"sleep", "60000"}, base_, {}, error)) << error;
  auto start = Clock::now();
  child.Kill();  // never waits
  platform::ChildOutcome ended;
  while (!child.Ended(ended) && Clock::now() - start < std::chrono::seconds(5)) Sleep(10);
  EXPECT_FALSE(child.running());
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
}

TEST_F(BridgePlatformTest, ANewFileInAWatchedDirectoryEndsTheWait) {
  MakeDir(At("node"));
  std::string reason;
  platform::DirectoryHold dir;
  ASSERT_EQ(dir.Take(At("node"), reason), platform::HoldResult::kHeld) << reason;
  platform::DirectoryWatch watch;
  ASSERT_TRUE(watch.Start(dir, reason)) << reason;
  EXPECT_TRUE(watch.Notifies());
  std::vector<std::string> spellings;
  {
    platform::WaitSet waits;
    size_t at = waits.Add(watch.nativeHandle());
    waits.Wait(300);
    if (waits.Ready(at)) watch.TakeEvents("PETREL.REQ", spellings);  // the lock file's
  }
  platform::WaitSet idle;
  size_t at = idle.Add(watch.nativeHandle());
  auto start = Clock::now();
  idle.Wait(200);
  EXPECT_FALSE(idle.Ready(at));
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.15);

  WriteBytes(At("node\\PETREL.REQ"), "x");
  platform::WaitSet told;
  at = told.Add(watch.nativeHandle());
  start = Clock::now();
  told.Wait(5000);
  EXPECT_TRUE(told.Ready(at));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 3.0);
  spellings.clear();
  EXPECT_FALSE(watch.TakeEvents("PETREL.REQ", spellings));
  EXPECT_EQ(spellings, std::vector<std::string>{"PETREL.REQ"});
}

}  // namespace
}  // namespace windows_test
