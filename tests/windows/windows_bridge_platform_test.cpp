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

// The same directory is reached through several spellings, and the result must carry the names as
// they stand on disk. Drive C is set to `board`, the lookup asks for `BOARD\qbbs\NODE1\`, and the
// answer is `Board\QBBS\Node1` without the trailing backslash, or `C:\QBBS\Node1` on the drive
// table. Matching the drive's directory therefore has to ignore case.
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
  // Identity belongs to the directory, not to its text: another spelling gives an equal one, while
  // the parent directory gives a different one.
  EXPECT_EQ(platform::DirectoryIdentity(At("board\\qbbs\\node1")), real->identity);
  EXPECT_NE(platform::DirectoryIdentity(At("Board\\QBBS")), real->identity);
  std::optional<platform::RealDirectory> root = platform::RealDirectoryOf(At("Board"));
  ASSERT_TRUE(root);
  // At the drive's own directory nothing is left after the prefix, yet the backslash stays: `C:\`,
  // not `C:`.
  EXPECT_EQ(root->dosPath, "C:\\");
  // Lying outside the drive table is no failure. The lookup succeeds with an empty dosPath, so a
  // caller has to test dosPath as well as the optional.
  std::optional<platform::RealDirectory> off = platform::RealDirectoryOf(At("outside"));
  ASSERT_TRUE(off);
  EXPECT_EQ(off->dosPath, "");
  EXPECT_FALSE(platform::RealDirectoryOf(At("Board\\file")));
  EXPECT_FALSE(platform::DirectoryIdentity(At("Board\\file")));
  EXPECT_FALSE(platform::RealDirectoryOf(At("missing")));
}

// The lock file of the directory `node` in this user's own lock directory.
std::string LockFileOf(const std::string& node) {
  // The lock's name comes from the directory's identity, so each spelling of one node leads to the
  // same lock file.
  std::optional<platform::FileIdentity> id = platform::DirectoryIdentity(node);
  char base[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("LOCALAPPDATA", base, MAX_PATH);
  // On success n is the length without the terminator; when the buffer is too small it is the size
  // needed, and base can't be used. Hence n >= MAX_PATH is refused along with 0, and the caller
  // gets an empty string.
  if (!id || n == 0 || n >= MAX_PATH) return "";
  return std::string(base, n) + "\\petrel-bridge\\" + platform::HoldFileName(*id);
}

// A node is held by a lock file in this user's own %LOCALAPPDATA%, never in the node
// directory, which others may write.
TEST_F(BridgePlatformTest, ANodeIsHeldOnceAndItsLockGoesWithTheHold) {
  MakeDir(At("node"));
  WriteBytes(At("file"), "x");
  // Worked out before any hold is taken, which the existing directory allows. The check that it
  // isn't empty matters, since the later test that the lock is gone would mean nothing for an
  // empty path.
  const std::string lock = LockFileOf(At("node"));
  ASSERT_NE(lock, "");
  auto problemOf = [](const auto& tried) {
    return tried.ok() ? "held" : std::string(platform::HoldProblemWords(tried.failure().problem));
  };
  {
    // The scope is the point here: the lock must last as long as the hold and vanish when the
    // block ends.
    auto first = platform::DirectoryHold::Take(At("node"));
    ASSERT_TRUE(first.ok()) << first.failure().reason;
    EXPECT_TRUE(Exists(lock)) << lock;
    EXPECT_EQ(Names(At("node")), std::vector<std::string>{});
    // Both attempts come from this same process and are still refused, so the exclusion works
    // between holds and not just between processes.
    EXPECT_EQ(problemOf(platform::DirectoryHold::Take(At("node"))), "another process holds it");
    EXPECT_EQ(problemOf(platform::ProbeHold(At("node"))), "another process holds it");
    // Only opened, it is not held against anyone.
    auto second = platform::DirectoryHold::Take(At("node"), false);
    ASSERT_TRUE(second.ok()) << second.failure().reason;
    EXPECT_EQ(second.value().identity(), first.value().identity());
    // Held, it is neither renamed nor removed.
    EXPECT_FALSE(MoveFileW(platform::WideFromUtf8(At("node")).c_str(),
                           platform::WideFromUtf8(At("moved")).c_str()));
    EXPECT_TRUE(Exists(At("node")));
    // Moving hands the lock over: the hold stays in force under its new owner, and the lock file
    // must not go with the moved-from object.
    platform::DirectoryHold moved = std::move(first).value();
    EXPECT_TRUE(moved.held());
    EXPECT_TRUE(Exists(lock));
  }
  EXPECT_FALSE(Exists(lock));
  EXPECT_TRUE(platform::ProbeHold(At("node")).ok());
  EXPECT_EQ(Names(At("node")), std::vector<std::string>{});
  EXPECT_EQ(problemOf(platform::DirectoryHold::Take(At("file"))), "no directory");
  EXPECT_EQ(problemOf(platform::DirectoryHold::Take(At("missing"))), "no directory");
}

// The steps build on one another in a single directory, so their order matters: the answer "new"
// written midway is what the later failed and dropped answers must leave in place.
TEST_F(BridgePlatformTest, EntriesAreLookedAtReadAndAnswersMovedIntoPlace) {
  MakeDir(At("node"));
  MakeDir(At("node\\SUB"));
  WriteBytes(At("node\\PETREL.REQ"), "0123456789");
  auto held = platform::DirectoryHold::Take(At("node"));
  ASSERT_TRUE(held.ok()) << held.failure().reason;
  // A reference into `held`, which has to outlive every use of `dir` below.
  const platform::DirectoryHold& dir = held.value();
  platform::EntryFacts req = platform::LookAtEntry(dir, "petrel.req");
  EXPECT_EQ(req.kind, platform::EntryKind::kRegular);
  EXPECT_EQ(req.size, 10u);
  EXPECT_GT(req.changedNs, 0);
  EXPECT_EQ(platform::LookAtEntry(dir, "SUB").kind, platform::EntryKind::kDirectory);
  EXPECT_EQ(platform::LookAtEntry(dir, "NONE").kind, platform::EntryKind::kNone);
  // The extra byte lets a caller tell a file that is too long from one that just fits: ten bytes
  // read with a limit of 4 give five, one more than the limit.
  auto read = platform::ReadRegularFile(dir, "PETREL.REQ", 4);
  ASSERT_TRUE(read.ok()) << read.failure().reason;
  EXPECT_EQ(read.value().content, "01234");  // the limit and one byte more
  EXPECT_EQ(read.value().facts.identity, req.identity);
  EXPECT_NE(req.identity, platform::LookAtEntry(dir, "SUB").identity);
  auto sub = platform::ReadRegularFile(dir, "SUB", 4);
  ASSERT_FALSE(sub.ok());
  EXPECT_EQ(sub.failure().reason, "SUB is a directory");
  EXPECT_EQ(sub.failure().facts.kind, platform::EntryKind::kDirectory);
  auto spelled = platform::FindEntryIgnoringCase(dir, "Petrel.Req");
  ASSERT_TRUE(spelled.ok()) << spelled.failure().reason;
  // The name comes back as it was asked for, though the file was created as PETREL.REQ.
  EXPECT_EQ(spelled.value(), "Petrel.Req");
  auto none = platform::FindEntryIgnoringCase(dir, "NONE");
  ASSERT_TRUE(none.ok()) << none.failure().reason;
  // An absent entry is a success holding nullopt, which keeps it apart from a search that failed.
  EXPECT_EQ(none.value(), std::nullopt);
  auto writable = platform::CheckWritable(dir);
  EXPECT_TRUE(writable.ok()) << writable.failure().reason;
  EXPECT_TRUE(platform::CheckNoOtherWriters(dir).ok());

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
  // The refusal may come at creation or only at the close, and either is accepted. Both paths end
  // in `written`, so the checks below serve for both.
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
    // Shows that the temporary really existed while the output was open; otherwise its absence
    // after the block would prove nothing.
    EXPECT_TRUE(Exists(At("node\\PETREL.ATM")));
  }
  EXPECT_FALSE(Exists(At("node\\PETREL.ATM")));
  EXPECT_EQ(ReadBytes(At("node\\PETREL.ANS")), "new");
  EXPECT_FALSE(platform::RemoveEntry(dir, "SUB").ok());
  EXPECT_TRUE(platform::RemoveEntry(dir, "PETREL.ANS").ok());
  auto again = platform::RemoveEntry(dir, "PETREL.ANS");
  ASSERT_FALSE(again.ok());
  // 2 is the system's code for a file not found: removing an entry that is already gone counts as
  // a failure, not as done.
  EXPECT_EQ(again.failure().dosError, 2) << again.failure().reason;
}

// child_helper.exe lies beside this test program.
std::string Helper() { return platform::ProgramBesideSelf("child_helper"); }

TEST_F(BridgePlatformTest, AChildRunsWhereItIsToldWithItsOutputWaitedOn) {
  // 17 is the length of the expected ending: one backslash, twelve characters of child_helper and
  // four of .exe.
  EXPECT_EQ(Helper().substr(Helper().size() - 17), "\\child_helper.exe");
  // The last four characters, .exe, are cut off, so RunnableProgram has to find the extension
  // again.
  auto runnable = platform::RunnableProgram(Helper().substr(0, Helper().size() - 4));
  ASSERT_TRUE(runnable.ok()) << runnable.failure().reason;
  std::string program = runnable.value();
  EXPECT_EQ(program, Helper());
  EXPECT_FALSE(platform::RunnableProgram(base_).ok());
  EXPECT_FALSE(platform::RunnableProgram(At("none.exe")).ok());

  MakeDir(At("my dir"));
  std::optional<platform::FileIdentity> here = platform::DirectoryIdentity(At("my dir"));
  ASSERT_TRUE(here);
  // The arguments are ones that quoting easily spoils: a blank, a lone quote, a percent sign and a
  // trailing backslash. The directory's name has a blank too.
  auto started = platform::ChildProcess::Start(
      program, {"a b", "\"", "50%", "x\\"}, At("my dir"),
      {{"CHILD_HELPER_AS_PETREL", "1"}, {"PETREL_PAUSE", "0"}}, &*here);
  ASSERT_TRUE(started.ok()) << started.failure().reason;
  platform::ChildProcess child = std::move(started).value();
  std::string out;
  platform::ChildOutcome ended;
  auto until = Clock::now() + std::chrono::seconds(20);
  // Each wait lasts at most a second, so the child's end is noticed even when no output arrives,
  // and the deadline bounds the whole loop.
  while (!child.Ended(ended) && Clock::now() < until) {
    platform::WaitSet waits;
    size_t at = waits.Add(child.outputHandle());
    waits.Add(-1);
    waits.Wait(1000);
    if (waits.Ready(at)) child.ReadOutput(out, 1 << 16);
  }
  // The child can end with output still in the pipe, so the rest is read until ReadOutput reports
  // it closed.
  while (child.ReadOutput(out, 1 << 16)) {}
  EXPECT_FALSE(child.outputOpen());
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 7);
  EXPECT_EQ(out, "cwd=" + At("my dir") + "|\npause=0|\na b|\n\"|\n50%|\nx\\|\n");

  // The working directory is checked to be the one expected.
  MakeDir(At("other"));
  // The path of `other` is passed with the identity of `my dir`, which looks just like a directory
  // replaced after it was checked.
  auto wrong = platform::ChildProcess::Start(program, {}, At("other"), {}, &*here);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.failure().reason,
            "the working directory " + At("other") + " was replaced before petrel ran");
}

// Whatever another program holds open in the node directory, with no sharing (the
// lock file's old name among them), is no bridge: the node is held all the same.
TEST_F(BridgePlatformTest, AFileHeldInTheNodeDirectoryIsNoBridge) {
  MakeDir(At("node"));
  for (const char* name : {"PETRELBR.LCK", "PETREL.REQ", "OTHER.LCK"}) {
    SCOPED_TRACE(name);
    // A share mode of 0 makes other attempts to open this file fail while the handle lives.
    // OPEN_ALWAYS creates the file, as the node starts each round empty.
    HANDLE held = CreateFileW(platform::WideFromUtf8(At("node\\") + name).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto probed = platform::ProbeHold(At("node"));
    EXPECT_TRUE(probed.ok()) << probed.failure().reason;
    {
      auto hold = platform::DirectoryHold::Take(At("node"));
      EXPECT_TRUE(hold.ok()) << hold.failure().reason;
    }
    // The handle must be closed first: with no delete sharing, the file could not be deleted while
    // it is open.
    CloseHandle(held);
    DeleteFileW(platform::WideFromUtf8(At("node\\") + name).c_str());
  }
}

TEST_F(BridgePlatformTest, AKilledChildEndsAtOnce) {
  auto started = platform::ChildProcess::Start(Helper(), {"sleep", "60000"}, base_, {});
  ASSERT_TRUE(started.ok()) << started.failure().reason;
  platform::ChildProcess& child = started.value();
  auto start = Clock::now();
  // Since Kill returns without waiting, the end is picked up by polling Ended, with five seconds
  // as the limit.
  child.Kill();  // never waits
  platform::ChildOutcome ended;
  while (!child.Ended(ended) && Clock::now() - start < std::chrono::seconds(5)) Sleep(10);
  EXPECT_FALSE(child.running());
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
}

TEST_F(BridgePlatformTest, ANewFileInAWatchedDirectoryEndsTheWait) {
  MakeDir(At("node"));
  auto dir = platform::DirectoryHold::Take(At("node"));
  ASSERT_TRUE(dir.ok()) << dir.failure().reason;
  auto started = platform::DirectoryWatch::Start(dir.value());
  ASSERT_TRUE(started.ok()) << started.failure().reason;
  platform::DirectoryWatch& watch = started.value();
  EXPECT_TRUE(watch.notifies());
  std::vector<std::string> spellings;
  {
    platform::WaitSet waits;
    size_t at = waits.Add(watch.nativeHandle());
    // Notifications still pending from the setup are given 300 ms to arrive and are taken here, or
    // they would end the idle wait below.
    waits.Wait(300);
    if (waits.Ready(at)) watch.TakeEvents("PETREL.REQ", spellings);  // the lock file's
  }
  platform::WaitSet idle;
  size_t at = idle.Add(watch.nativeHandle());
  auto start = Clock::now();
  idle.Wait(200);
  EXPECT_FALSE(idle.Ready(at));
  // The wait is for 200 ms; the bound of 0.15 s leaves room for coarse timers and still catches a
  // wait that returns at once.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.15);

  // The file is written before the wait begins, so the change must be remembered by the watch; if
  // it were lost, the wait would run its full five seconds and miss the three-second bound.
  WriteBytes(At("node\\PETREL.REQ"), "x");
  platform::WaitSet told;
  at = told.Add(watch.nativeHandle());
  start = Clock::now();
  told.Wait(5000);
  EXPECT_TRUE(told.Ready(at));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 3.0);
  // Names gathered while draining the setup's events are dropped, so the comparison sees just the
  // new file.
  spellings.clear();
  EXPECT_FALSE(watch.TakeEvents("PETREL.REQ", spellings));
  EXPECT_EQ(spellings, std::vector<std::string>{"PETREL.REQ"});
}

}  // namespace
}  // namespace windows_test
