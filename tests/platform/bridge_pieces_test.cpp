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

// The child is asked every 5 ms whether it has ended. When the 10 seconds run out first, the text
// so far is returned with no sign of it, so callers check `ended` themselves.
std::string RunToEnd(platform::ChildProcess& child, platform::ChildOutcome& ended) {
  std::string out;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!child.Ended(ended) && std::chrono::steady_clock::now() < until) {
    // Output is taken while the child runs, so that one writing more than its output channel holds
    // is not left blocked and unable to end.
    child.ReadOutput(out, 1 << 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  while (child.ReadOutput(out, 1 << 20)) {}
  return out;
}

std::string ReadFileText(const std::string& path) {
  testing_support::ByteVec bytes = testing_support::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(PlatformChild, RunsInItsDirectoryWithItsEnvironmentInAGroupOfItsOwn) {
  TempDir dir;
  setenv("PETREL_TEST_KEPT", "kept", 1);
  setenv("PETREL_TEST_SET", "old", 1);
  // The script writes four lines: the directory, the two variables, its process group and its
  // process id. tr takes out the padding ps puts before the group, so that the two numbers compare
  // as text. The value passed to Start must replace the parent's "old", while the other variable
  // is inherited.
  auto started =
      platform::ChildProcess::Start("/bin/sh",
                                    {"-c",
                                     "pwd; echo $PETREL_TEST_KEPT $PETREL_TEST_SET; "
                                     "ps -o pgid= -p $$ | tr -d ' '; echo $$; cat; exit 9"},
                                    dir.path(), {{"PETREL_TEST_SET", "new"}});
  ASSERT_TRUE(started.ok()) << started.failure().reason;
  // Moved, it is still the one child, run and reaped once.
  platform::ChildProcess child = std::move(started).value();
  platform::ChildOutcome ended;
  std::string out = RunToEnd(child, ended);
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 9);
  std::vector<std::string> lines;
  // Splits at line feeds. A last line without one is kept, as substr stops at the end of the text,
  // and a closing line feed adds no empty line: "a\nb\n" gives "a" and "b".
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << out;  // standard input is empty: cat adds nothing
  EXPECT_EQ(lines[0], fs::canonical(dir.path()).string());
  EXPECT_EQ(lines[1], "kept new");
  EXPECT_EQ(lines[2], lines[3]);  // its own process group
  // Both were set in the test program's own environment, which later tests and their children
  // would inherit.
  unsetenv("PETREL_TEST_KEPT");
  unsetenv("PETREL_TEST_SET");
}

TEST(PlatformChild, ItIsNotStartedInADirectoryOtherThanTheOneExpected) {
  TempDir dir;
  testing_support::MakeDirs(dir / "A");
  testing_support::MakeDirs(dir / "B");
  std::optional<platform::FileIdentity> b = platform::DirectoryIdentity(dir / "B");
  ASSERT_TRUE(b);
  // A exists and could be entered, but its identity is not B's, so the program must not be started
  // at all.
  auto wrong = platform::ChildProcess::Start("/bin/true", {}, dir / "A", {}, &*b);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.failure().reason,
            "the working directory " + (dir / "A") + " was replaced before petrel ran");
  auto right = platform::ChildProcess::Start("/bin/true", {}, dir / "B", {}, &*b);
  ASSERT_TRUE(right.ok()) << right.failure().reason;
  // /bin/true may have finished by now, and the test still expects true: the child counts as
  // running until Ended has reported its end.
  EXPECT_TRUE(right.value().running());
  platform::ChildOutcome ended;
  RunToEnd(right.value(), ended);
  EXPECT_TRUE(ended.exited && ended.code == 0);
  EXPECT_FALSE(right.value().running());
  // A program that cannot be run is reported by Start itself, with the system's words and DOS
  // error 2, file not found, not as a child that ended with a code.
  auto missing = platform::ChildProcess::Start(dir / "nothing", {}, dir.path(), {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().reason,
            "cannot run " + (dir / "nothing") + ": No such file or directory");
  EXPECT_EQ(missing.failure().dosError, 2);
}

// Whether the process `pid` runs (neither gone nor a zombie left to be reaped).
bool Runs(pid_t pid) {
  std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  // The process's name stands in brackets and may hold spaces and brackets itself, so the last ')'
  // is looked for; the state letter is two places on. In "4711 (sh) S 1" the bracket is at 8 and
  // the state at 10. Text without a ')' counts as not running.
  size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// A child whose ChildProcess goes while it runs is ended, and with it what it started
// in its group.
TEST(PlatformChild, AChildEndsWithItsChildProcess) {
  TempDir dir;
  pid_t pid = 0, background = 0;
  {
    // The shell writes the background sleep's id and then sleeps itself, so both would live for a
    // minute if nothing ended them; the 5 seconds allowed below are far short of that.
    auto started = platform::ChildProcess::Start("/bin/sh", {"-c", "sleep 60 & echo $!; sleep 60"},
                                                 dir.path(), {});
    ASSERT_TRUE(started.ok()) << started.failure().reason;
    platform::ChildProcess child = std::move(started).value();
    pid = static_cast<pid_t>(child.processId());
    std::string out;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the line feed, not just for some text, as a number read in part would name another
    // process.
    while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      child.ReadOutput(out, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    background = static_cast<pid_t>(std::atol(out.c_str()));
    ASSERT_GT(background, 0) << out;
    // Both must be seen running first, or their absence afterwards would prove nothing.
    ASSERT_TRUE(Runs(pid) && Runs(background));
  }
  // The ChildProcess went at the block's end. The background sleep was started by the shell, not
  // by this program, and its end may take a moment to show, so both are polled.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((Runs(pid) || Runs(background)) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Runs(pid));
  EXPECT_FALSE(Runs(background));
}

// What a hold (or a probe) came to: "held", or the words of its problem.
template <typename R> std::string HoldOutcome(const R& tried) {
  return tried.ok() ? "held" : platform::HoldProblemWords(tried.failure().problem);
}

TEST(PlatformHold, ADirectoryIsHeldByOneHolderAtATime) {
  TempDir dir;
  testing_support::MakeDirs(dir / "NODE");
  fs::create_directory_symlink(dir / "NODE", dir / "LINK");
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0644), 0);
  TempDir locks;  // the lock files' directory, the service's own
  setenv("RUNTIME_DIRECTORY", locks.path().c_str(), 1);
  {
    auto first = platform::DirectoryHold::Take(dir / "NODE");
    ASSERT_TRUE(first.ok()) << first.failure().reason;
    EXPECT_EQ(first.value().lockOnDirectory(), "");
    // The lock file is named from the directory's identity, not its path, so a hold tried through
    // LINK meets the one taken through NODE.
    EXPECT_TRUE(fs::exists(locks / platform::HoldFileName(first.value().identity())));
    // Moved, it is still the one hold.
    platform::DirectoryHold moved = std::move(first).value();
    struct Case {
      const char* what;
      std::string outcome;
      const char* expected;
    } cases[] = {
        {"through a link", HoldOutcome(platform::DirectoryHold::Take(dir / "LINK")),
         "another process holds it"},
        {"probed", HoldOutcome(platform::ProbeHold(dir / "NODE")), "another process holds it"},
        {"nothing there", HoldOutcome(platform::DirectoryHold::Take(dir / "NONE")), "no directory"},
        {"a FIFO", HoldOutcome(platform::DirectoryHold::Take(dir / "FIFO")), "no directory"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.outcome, c.expected) << c.what;
    auto opened = platform::DirectoryHold::Take(dir / "LINK", false);  // opened, not held
    EXPECT_TRUE(opened.ok());
  }
  // Let go with the hold, its lock file gone with it: held again, through the link.
  EXPECT_TRUE(fs::is_empty(locks.path()));
  // A probe must leave no hold behind, or the Take after it would fail.
  EXPECT_TRUE(platform::ProbeHold(dir / "NODE").ok());
  auto second = platform::DirectoryHold::Take(dir / "LINK");
  ASSERT_TRUE(second.ok()) << second.failure().reason;
  EXPECT_EQ(second.value().identity(), *platform::DirectoryIdentity(dir / "NODE"));
  unsetenv("RUNTIME_DIRECTORY");
}

TEST(PlatformHeldFiles, NothingAtANameBlocksFollowsALinkOrIsWrittenThrough) {
  TempDir dir;
  testing_support::MakeDirs(dir / "NODE");
  // Lies outside NODE but can be reached from it through LINK and through the hard link TEMP; its
  // text must still be "keep" at the end.
  testing_support::WriteFile(dir / "ELSEWHERE", std::string("keep"));
  auto held = platform::DirectoryHold::Take(dir / "NODE");
  ASSERT_TRUE(held.ok()) << held.failure().reason;
  const platform::DirectoryHold& hold = held.value();
  // Opening a FIFO to read normally waits for a writer, and none comes here, so a read that waited
  // would hang the test.
  ASSERT_EQ(mkfifo((dir / "NODE/FIFO").c_str(), 0644), 0);
  fs::create_symlink(dir / "ELSEWHERE", dir / "NODE/LINK");
  // The temporary's name is already taken by a hard link. Writing into what stands there would
  // change ELSEWHERE too, as both names are one file, so a new file has to take its place.
  fs::create_hard_link(dir / "ELSEWHERE", dir / "NODE/TEMP");
  testing_support::WriteFile(dir / "NODE/FILE", std::string("0123456789"));
  struct Case {
    const char* name;
    platform::EntryKind kind;
    const char* readOrWhyNot;  // what is read, or why not
  } cases[] = {{"FIFO", platform::EntryKind::kFifo, "FIFO is a FIFO"},
               {"LINK", platform::EntryKind::kLink, "LINK is a symbolic link"},
               {"NONE", platform::EntryKind::kNone, "NONE is nothing"},
               {"FILE", platform::EntryKind::kRegular, "01234"}};  // the limit and one byte more
  for (const Case& c : cases) {
    platform::EntryFacts facts = platform::LookAtEntry(hold, c.name);
    EXPECT_EQ(facts.kind, c.kind) << c.name;
    struct stat st {};
    // lstat gives the link's own identity, not that of ELSEWHERE. For NONE it fails and `st` stays
    // zero, so the identity is not compared there.
    lstat((dir / "NODE/" + c.name).c_str(), &st);
    platform::FileIdentity onDisk{static_cast<uint64_t>(st.st_dev),
                                  static_cast<uint64_t>(st.st_ino)};
    if (c.kind != platform::EntryKind::kNone) {
      EXPECT_EQ(facts.identity, onDisk) << c.name;
    }
    // The limit is 4 and FILE holds 10 characters: 5 come back, and the extra one tells the caller
    // that the file is longer than the limit.
    auto read = platform::ReadRegularFile(hold, c.name, 4);
    EXPECT_EQ(read.ok() ? read.value().content : read.failure().reason, c.readOrWhyNot) << c.name;
    // The facts of what stands there, read or not.
    EXPECT_EQ(read.ok() ? read.value().facts.kind : read.failure().facts.kind, c.kind) << c.name;
  }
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
  // DIR is a directory holding x, and a file cannot take its place. Creating and writing go well,
  // as they concern only the temporary; the failure shows at closing.
  written = platform::CloseOutputFile(out.value());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.failure().nativePath, "DIR");
  EXPECT_FALSE(testing_support::PathExists(dir / "NODE/TEMP"));
  EXPECT_TRUE(platform::RemoveEntry(hold, "LINK").ok());
  EXPECT_EQ(ReadFileText(dir / "ELSEWHERE"), "keep");
  auto again = platform::RemoveEntry(hold, "LINK");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.failure().reason, "No such file or directory");
  EXPECT_FALSE(platform::RemoveEntry(hold, "DIR").ok());
  EXPECT_TRUE(fs::is_directory(dir / "NODE/DIR"));
}

// A name matched ignoring case: the exact one, else the first in byte order, else
// none; a directory that can no longer be listed (made searchable but not readable,
// mode 0333, once held, by its owner, a user other than root, who would read it all the
// same) is a failure, never "not there".
TEST(PlatformHeldFiles, ANameIgnoringCaseIsFoundOrTheListingFails) {
  TempDir dir;
  testing_support::MakeDirs(dir / "NODE");
  for (const char* name : {"file", "FILE", "File"})
    testing_support::WriteFile(dir / "NODE/" + name, std::string("x"));
  // Opens the way into the temporary directory for the user 65534, whom the child becomes.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chown((dir / "NODE").c_str(), 65534, 65534), 0);
  // Dropping root cannot be undone, so a child does it and the parent stays as it was. The child
  // answers by exit code alone: a gtest check failing in it would not reach the parent. _exit also
  // leaves TempDir's destructor unrun, so the directory stays for the checks that follow.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, as a process that has given up root may no longer change it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    if (geteuid() == 0) _exit(91);
    auto held = platform::DirectoryHold::Take(dir / "NODE", false);
    if (!held.ok() || chmod((dir / "NODE").c_str(), 0333) != 0) _exit(92);
    // Mode 0333 still allows a name to be looked up, so the exact spelling is found without a
    // listing; "fILE" needs the listing and has to fail.
    auto exact = platform::FindEntryIgnoringCase(held.value(), "File");
    if (!exact.ok() || exact.value() != std::optional<std::string>("File")) _exit(93);
    auto other = platform::FindEntryIgnoringCase(held.value(), "fILE");
    if (other.ok()) _exit(94);
    const platform::Failure& f = other.failure();
    _exit(f.dosError == 5 && f.operation == "list" && f.reason == "Permission denied" ? 0 : 95);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "90/91: could not drop root; 92: not held; 93: the exact name; 94: no failure";
  ASSERT_EQ(chmod((dir / "NODE").c_str(), 0755), 0);
  auto held = platform::DirectoryHold::Take(dir / "NODE");
  ASSERT_TRUE(held.ok()) << held.failure().reason;
  // In byte order capitals come before small letters: FILE, File, file. So "fILE", which matches
  // no name exactly, gives FILE, while "file" gives itself. "nope" is a success with no name, not
  // a failure.
  struct Case {
    const char* name;
    std::optional<std::string> found;
  } cases[] = {{"fILE", "FILE"}, {"file", "file"}, {"nope", std::nullopt}};
  for (const Case& c : cases) {
    auto found = platform::FindEntryIgnoringCase(held.value(), c.name);
    ASSERT_TRUE(found.ok()) << c.name << ": " << found.failure().reason;
    EXPECT_EQ(found.value(), c.found) << c.name;
  }
}

TEST(PlatformWatch, ANewFileIsToldAtOnce) {
  TempDir dir;
  testing_support::MakeDirs(dir / "NODE");
  auto hold = platform::DirectoryHold::Take(dir / "NODE");
  ASSERT_TRUE(hold.ok()) << hold.failure().reason;
  auto started = platform::DirectoryWatch::Start(hold.value());
  ASSERT_TRUE(started.ok()) << started.failure().reason;
  platform::DirectoryWatch watch = std::move(started).value();
  EXPECT_TRUE(watch.notifies()) << watch.silence();  // a local file system tells
  platform::WaitSet idle;
  size_t at = idle.Add(watch.nativeHandle());
  idle.Wait(0);
  EXPECT_FALSE(idle.Ready(at));
  // The pause lets the wait below get under way before the files appear. OTHER and TEMP are names
  // that must not be reported; the rename gives the wanted name to a file already written.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    testing_support::WriteFile(dir / "NODE/OTHER", std::string("x"));
    testing_support::WriteFile(dir / "NODE/TEMP", std::string("x"));
    fs::rename(dir / "NODE/TEMP", dir / "NODE/Petrel.Req");
  });
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> spellings;
  // An event for OTHER or TEMP can end the wait without a match, so the loop goes round again
  // until a spelling is found or 5 seconds have passed.
  while (spellings.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    platform::WaitSet waits;
    size_t i = waits.Add(watch.nativeHandle());
    waits.Wait(5000);
    if (waits.Ready(i)) watch.TakeEvents("PETREL.REQ", spellings);
  }
  // The thread is joined before the test can return, since destroying a thread that is still
  // joinable ends the program.
  writer.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(spellings, std::vector<std::string>{"Petrel.Req"});
  // The time includes the writer's 100 ms. Under 1 second shows that the watch told of the file
  // and the 5-second wait did not just run out.
  EXPECT_LT(seconds, 1.0);
}

TEST(PlatformIdentity, ADirectoryIsPlacedOnTheDriveWhereItReallyLies) {
  TempDir c, outside;
  testing_support::MakeDirs(c / "QBBS/Node1");
  fs::create_directory_symlink(c / "QBBS/Node1", c / "LINK");
  fs::create_directory_symlink(outside.path(), c / "OFF");
  // D's root lies inside C's, so Node1 could be named C:\QBBS\Node1 or D:\Node1; the longer root
  // has to decide.
  setenv("PETREL_DRIVES", ("C=" + c.path() + ";D=" + c.path() + "/QBBS").c_str(), 1);
  platform::ReloadDriveTable();
  std::optional<platform::RealDirectory> real = platform::RealDirectoryOf(c / "LINK");
  ASSERT_TRUE(real);
  EXPECT_EQ(real->nativePath, fs::canonical(c / "QBBS/Node1").string());
  EXPECT_EQ(real->dosPath, "D:\\Node1");  // the longest root
  EXPECT_EQ(real->identity, *platform::DirectoryIdentity(c / "QBBS/Node1"));
  // OFF leads to a directory under neither drive's root: it is found, but its DOS path is empty.
  // NONE, with nothing behind it, gives no directory at all.
  std::optional<platform::RealDirectory> off = platform::RealDirectoryOf(c / "OFF");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->dosPath, "");
  EXPECT_EQ(platform::RealDirectoryOf(c / "NONE"), std::nullopt);
  unsetenv("PETREL_DRIVES");
  // Gives later tests a table without this test's drives.
  platform::ReloadDriveTable();
}

}  // namespace
