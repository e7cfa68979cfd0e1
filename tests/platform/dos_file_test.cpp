// Record files, output files and input streams named by DOS paths, and the DOS error
// numbers of their failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/output_file.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/test_support.h"

namespace {

using platform_test::DriveFixture;
using testing_support::ByteVec;
using testing_support::MakeDirs;
using testing_support::PathExists;
using testing_support::ReadFile;
using testing_support::WriteFile;

struct ErrnoCase {
  int err;
  bool writing;
  int dos;
};

TEST(PlatformDosErrorTest, ErrnoToDosNumbers) {
  const std::vector<ErrnoCase> cases = {
      {ENOENT, false, 2},  {ENOTDIR, false, 3}, {EMFILE, false, 4},   {ENFILE, true, 4},
      {EACCES, true, 5},   {EPERM, false, 5},   {EISDIR, true, 5},    {EROFS, true, 150},
      {ENOSPC, true, 101}, {EIO, true, 160},    {EIO, false, 161},    {EBADF, false, 103},
      {EDQUOT, true, 101}, {EINVAL, true, 160}, {EINVAL, false, 161}, {0, true, 0},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(platform::DosErrorFromErrno(c.err, c.writing), c.dos) << c.err << " " << c.writing;
  }
  // An open that fails for a reason without a DOS number is refused access.
  EXPECT_EQ(platform::DosErrorFromOpenErrno(EINVAL), 5);
  EXPECT_EQ(platform::DosErrorFromOpenErrno(ENOENT), 2);
  EXPECT_EQ(platform::DosErrorFromOpenErrno(EROFS), 150);
  EXPECT_FALSE(platform::NativeReason(ENOENT).empty());
}

class PlatformFileTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    MakeDirs(At("c/Tag"));
    MakeDirs(At("c/Tag/Sub"));
    WriteFile(At("c/Tag/plain.txt"), std::string("abc"));
    SetDrives("C=" + At("c"));
  }
};

// What a factory made, which the test needs: a failure fails the test, naming it.
template <typename T> T Made(platform::Result<T> made, std::string_view what) {
  EXPECT_TRUE(made.ok()) << what << ": " << (made.ok() ? "" : made.failure().reason);
  return made.ok() ? std::move(made).value() : T();
}
platform::OutputFile MustCreate(std::string_view dosPath, size_t recordSize = 1) {
  return Made(platform::CreateOutputFile(dosPath, recordSize), dosPath);
}

struct OpenCase {
  const char* dosPath;
  int dos;
};

TEST_F(PlatformFileTest, OpenFailuresGiveDosNumbersAndNameWhatFailed) {
  const std::vector<OpenCase> readCases = {
      {"C:\\TAG\\MISSING.DAT", 2},
      {"C:\\NODIR\\MISSING.DAT", 3},
      {"C:\\TAG\\NODIR\\DEEPER\\X.DAT", 3},
      {"C:\\TAG\\PLAIN.TXT\\X.DAT", 3},  // a file where a directory should be
      {"C:\\TAG\\SUB", 5},               // a directory where a file should be
      {"Q:\\TAG\\X.DAT", 3},             // invalid drive
  };
  for (const OpenCase& c : readCases) {
    platform::Result<platform::RecordFile> rf = platform::OpenRecordFile(c.dosPath, 4);
    ASSERT_FALSE(rf.ok()) << c.dosPath;
    const platform::Failure& r = rf.failure();
    EXPECT_EQ(r.dosError, c.dos) << "record " << c.dosPath;
    EXPECT_EQ(r.operation, "open") << c.dosPath;
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_FALSE(r.reason.empty()) << c.dosPath;
    platform::Result<platform::InputStream> in = platform::OpenInputStream(c.dosPath);
    ASSERT_FALSE(in.ok()) << c.dosPath;
    EXPECT_EQ(in.failure().dosError, c.dos) << "stream " << c.dosPath;
  }
  const std::vector<OpenCase> createCases = {
      {"C:\\NODIR\\NEW.DAT", 3},
      {"C:\\TAG\\PLAIN.TXT\\NEW.DAT", 3},
      {"C:\\TAG\\SUB", 5},
      {"Q:\\NEW.DAT", 3},
  };
  for (const OpenCase& c : createCases) {
    platform::Result<platform::OutputFile> of = platform::CreateOutputFile(c.dosPath);
    ASSERT_FALSE(of.ok()) << c.dosPath;
    const platform::Failure& r = of.failure();
    EXPECT_EQ(r.dosError, c.dos) << "create " << c.dosPath;
    EXPECT_EQ(r.operation, "create");
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_FALSE(r.reason.empty());
  }
  platform::Result<platform::RecordFile> rf = platform::OpenRecordFile("C:\\TAG\\MISSING.DAT", 4);
  ASSERT_FALSE(rf.ok());
  EXPECT_EQ(rf.failure().nativePath, At("c/Tag/MISSING.DAT"));
}

// Root ignores permission bits, so the child gives up root (to nobody) first.
TEST_F(PlatformFileTest, ReadOnlyFileOpenedForWritingIsAccessDenied) {
  ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(At("c").c_str(), 0755), 0);
  ASSERT_EQ(chmod(At("c/Tag").c_str(), 0755), 0);
  ASSERT_EQ(chmod(At("c/Tag/plain.txt").c_str(), 0444), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    if (geteuid() == 0) _exit(91);
    platform::Result<platform::OutputFile> of = platform::CreateOutputFile("C:\\TAG\\PLAIN.TXT");
    if (of.ok()) _exit(10);
    const platform::Failure& r = of.failure();
    _exit(r.dosError == 5 && r.operation == "create" && !r.reason.empty() ? 0 : 10 + r.dosError);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "90/91: could not drop root; 10+n: DOS error n";
  EXPECT_EQ(ReadFile(At("c/Tag/plain.txt")), (ByteVec{'a', 'b', 'c'}));
}

TEST_F(PlatformFileTest, RecordCountReadAndShortRead) {
  ByteVec bytes;
  for (int i = 0; i < 10; ++i) bytes.push_back(static_cast<uint8_t>(0x10 + i));
  WriteFile(At("c/Tag/recs.dat"), bytes);
  WriteFile(At("c/Tag/empty.dat"), ByteVec{});
  platform::Result<platform::RecordFile> opened = platform::OpenRecordFile("C:\\TAG\\RECS.DAT", 4);
  ASSERT_TRUE(opened.ok());
  platform::RecordFile rf = std::move(opened).value();
  EXPECT_EQ(rf.recordSize(), 4u);
  EXPECT_EQ(rf.dosPath(), "C:\\TAG\\RECS.DAT");
  EXPECT_EQ(rf.nativePath(), At("c/Tag/recs.dat"));
  platform::Result<uint64_t> count = platform::RecordCount(rf);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value(), 2u);  // 10 div 4: the trailing two bytes are no record
  std::vector<uint8_t> out(4, 0xEE);
  ASSERT_TRUE(platform::ReadRecord(rf, 1, out).ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x14, 0x15, 0x16, 0x17}));
  ASSERT_TRUE(platform::ReadRecord(rf, 0, out).ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
  for (uint64_t n : {uint64_t{2}, uint64_t{3}, uint64_t{1} << 62, ~uint64_t{0}}) {
    platform::Result<void> read = platform::ReadRecord(rf, n, out);
    ASSERT_FALSE(read.ok()) << n;
    const platform::Failure& r = read.failure();
    EXPECT_EQ(r.dosError, 100) << n;
    EXPECT_EQ(r.operation, "read");
    EXPECT_EQ(r.nativePath, At("c/Tag/recs.dat"));
  }
  // One open nowhere (made empty, or moved from) is not open: 103.
  platform::RecordFile moved = std::move(rf);
  const platform::RecordFile empty;
  for (const platform::RecordFile* none : {static_cast<const platform::RecordFile*>(&rf), &empty}) {
    EXPECT_FALSE(none->isOpen());
    EXPECT_EQ(platform::ReadRecord(*none, 0, out).failure().dosError, 103);
    EXPECT_EQ(platform::RecordCount(*none).failure().dosError, 103);
  }
  EXPECT_TRUE(platform::ReadRecord(moved, 0, out).ok());

  opened = platform::OpenRecordFile("C:\\TAG\\EMPTY.DAT", 4);
  ASSERT_TRUE(opened.ok());
  count = platform::RecordCount(opened.value());
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value(), 0u);
  EXPECT_EQ(platform::ReadRecord(opened.value(), 0, out).failure().dosError, 100);
}

TEST_F(PlatformFileTest, RecordsTextLinesAndGapsAsBytes) {
  platform::OutputFile of = MustCreate("C:\\TAG\\OUT.DAT", 3);
  platform::WriteRecordAt(of, 2, std::vector<uint8_t>{1, 2, 3});
  platform::WriteRecordAt(of, 0, std::vector<uint8_t>{4, 5, 6});
  platform::WriteNextRecord(of, std::vector<uint8_t>{7});             // record 1, filled up
  platform::WriteNextRecord(of, std::vector<uint8_t>{8, 9, 10, 11});  // record 2 again, cut
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/OUT.DAT")), (ByteVec{4, 5, 6, 7, 0, 0, 8, 9, 10}));

  of = MustCreate("C:\\TAG\\LIMITS.CTL");
  platform::WriteTextLine(of, "A");
  platform::WriteTextLine(of, "");
  platform::WriteTextLine(of, "BC 12");
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/LIMITS.CTL")),
            (ByteVec{'A', 13, 10, 13, 10, 'B', 'C', ' ', '1', '2', 13, 10}));

  // Nothing written: an empty file.
  of = MustCreate("C:\\TAG\\NONE.DAT", 5);
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_TRUE(PathExists(At("c/Tag/NONE.DAT")));
  EXPECT_TRUE(ReadFile(At("c/Tag/NONE.DAT")).empty());
  // Closed twice: not open.
  EXPECT_FALSE(of.isOpen());
  EXPECT_EQ(platform::CloseOutputFile(of).failure().dosError, 103);
}

// The names in a host directory.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PlatformFileTest, OldFileStaysUntilCloseThenIsReplacedWholeUnderItsSpelling) {
  WriteFile(At("c/Tag/exitinfo.bbs"), std::string("old content"));
  ASSERT_EQ(chmod(At("c/Tag/exitinfo.bbs").c_str(), 0604), 0);
  platform::OutputFile of = MustCreate("C:\\TAG\\EXITINFO.BBS", 300000);
  const std::string old = "old content";
  EXPECT_EQ(ReadFile(At("c/Tag/exitinfo.bbs")), ByteVec(old.begin(), old.end()));
  EXPECT_FALSE(PathExists(At("c/Tag/EXITINFO.BBS")));
  ByteVec expected;
  for (int i = 0; i < 300000; ++i) expected.push_back(static_cast<uint8_t>(i * 7));
  platform::WriteRecordAt(of, 0, expected);
  platform::WriteTextLine(of, "end");
  expected.insert(expected.end(), {'e', 'n', 'd', 13, 10});
  // The new content is not visible under the name until the close.
  EXPECT_EQ(ReadFile(At("c/Tag/exitinfo.bbs")).size(), 11u);
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/exitinfo.bbs")), expected);
  struct stat st;
  ASSERT_EQ(stat(At("c/Tag/exitinfo.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);  // the old file's permission bits

  of = MustCreate("C:\\TAG\\Combined.BBS");
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_TRUE(PathExists(At("c/Tag/Combined.BBS")));
  // No other file is left beside them.
  EXPECT_EQ(Names(At("c/Tag")),
            (std::vector<std::string>{"Combined.BBS", "Sub", "exitinfo.bbs", "plain.txt"}));
}

// What stands at an output's name and may not be replaced is refused and left as it
// was: a symbolic link (to a file on the drive, outside it, or to nothing), a FIFO, a
// socket, a device, a directory; and a DOS path longer than 255 characters is never
// cut into another name. Nothing else appears in the directory.
TEST_F(PlatformFileTest, OutputsThatMayNotBeReplacedAreRefusedAndLeftAlone) {
  testing_support::TempDir outside;
  WriteFile(outside / "target", std::string("outside"));
  ASSERT_EQ(symlink((outside / "target").c_str(), At("c/Tag/LINKOUT.BBS").c_str()), 0);
  ASSERT_EQ(symlink(At("c/Tag/plain.txt").c_str(), At("c/Tag/LINKIN.BBS").c_str()), 0);
  ASSERT_EQ(symlink((outside / "none").c_str(), At("c/Tag/DANGLING.BBS").c_str()), 0);
  ASSERT_EQ(mkfifo(At("c/Tag/FIFO.BBS").c_str(), 0644), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = At("c/Tag/SOCKET.BBS");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  SetDrives("C=" + At("c") + ";D=/dev");
  std::string longPath = "C:\\TAG\\" + std::string(240, 'A') + "\\EXITINFO.BBS";
  MakeDirs(At("c/Tag/" + std::string(240, 'A')));
  const std::vector<OpenCase> cases = {
      {"C:\\TAG\\LINKOUT.BBS", 5}, {"C:\\TAG\\LINKIN.BBS", 5}, {"C:\\TAG\\DANGLING.BBS", 5},
      {"C:\\TAG\\FIFO.BBS", 5},    {"C:\\TAG\\SOCKET.BBS", 5}, {"D:\\NULL", 5},
      {"C:\\TAG\\SUB", 5},         {longPath.c_str(), 3},
  };
  auto before = Names(At("c/Tag"));
  for (const OpenCase& c : cases) {
    platform::Result<platform::OutputFile> of = platform::CreateOutputFile(c.dosPath);
    ASSERT_FALSE(of.ok()) << c.dosPath;
    const platform::Failure& r = of.failure();
    EXPECT_EQ(r.dosError, c.dos) << c.dosPath;
    EXPECT_EQ(r.operation, "create") << c.dosPath;
    EXPECT_FALSE(r.reason.empty()) << c.dosPath;
  }
  close(sock);
  EXPECT_EQ(Names(At("c/Tag")), before);
  EXPECT_TRUE(Names(At("c/Tag/" + std::string(240, 'A'))).empty());
  EXPECT_EQ(ReadFile(outside / "target"), (ByteVec{'o', 'u', 't', 's', 'i', 'd', 'e'}));
  EXPECT_EQ(ReadFile(At("c/Tag/plain.txt")), (ByteVec{'a', 'b', 'c'}));
  EXPECT_FALSE(PathExists(outside / "none"));
  struct stat st;
  ASSERT_EQ(lstat(At("c/Tag/LINKOUT.BBS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(At("c/Tag/FIFO.BBS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // 255 characters exactly is a path DOS takes.
  std::string dir255 = std::string(255 - 20, 'B');
  MakeDirs(At("c/Tag/" + dir255));
  platform::OutputFile of;
  std::string path255 = "C:\\TAG\\" + dir255 + "\\EXITINFO.BBS";
  ASSERT_EQ(path255.size(), 255u);
  of = MustCreate(path255);
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_TRUE(PathExists(At("c/Tag/" + dir255 + "/EXITINFO.BBS")));
}

// A directory on the way may be a link: the file is written in the directory it names.
TEST_F(PlatformFileTest, DirectoryOnTheWayMayBeALink) {
  ASSERT_EQ(symlink(At("c/Tag/Sub").c_str(), At("c/Tag/Linked").c_str()), 0);
  platform::OutputFile of = MustCreate("C:\\TAG\\LINKED\\OUT.DAT");
  platform::WriteTextLine(of, "x");
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/Sub/OUT.DAT")), (ByteVec{'x', 13, 10}));
}

// An output never replaces a file that the run has read, whatever leads to it: its
// own name in another case, a hard link, a directory reached through a link, a file
// read and closed long before. The refusal is error 5, names both files, and leaves
// the file as it was; a file not read is replaced as always, and so is one whose name
// was removed since it was read (its inode may be a new file's now).
TEST_F(PlatformFileTest, AnOutputNeverReplacesAFileTheRunRead) {
  platform::ForgetFilesRead();
  WriteFile(At("c/Tag/STATUS.DAT"), std::string("status"));
  WriteFile(At("c/Tag/Sub/USER.LST"), std::string("users"));
  WriteFile(At("c/Tag/MSGINFO.BBS"), std::string("info"));
  WriteFile(At("c/Tag/GONE.DAT"), std::string("gone"));
  ASSERT_EQ(link(At("c/Tag/Sub/USER.LST").c_str(), At("c/Tag/EXITINFO.BBS").c_str()), 0);
  ASSERT_EQ(symlink(At("c/Tag").c_str(), At("c/Linked").c_str()), 0);
  for (const char* path : {"C:\\TAG\\STATUS.DAT", "C:\\TAG\\SUB\\USER.LST", "C:\\TAG\\GONE.DAT"}) {
    ASSERT_TRUE(platform::OpenRecordFile(path, 1).ok()) << path;
  }
  platform::NoteInputFile("C:\\TAG\\MSGINFO.BBS");
  platform::NoteInputFile("C:\\TAG\\NOWHERE.BBS");  // no file: nothing noted
  // GONE.DAT is removed, and a new file takes its place (and maybe its inode).
  ASSERT_EQ(unlink(At("c/Tag/GONE.DAT").c_str()), 0);
  WriteFile(At("c/Tag/NEW.DAT"), std::string("new"));
  struct Case {
    const char* dosPath;
    const char* readAs;  // the file read it is; empty: none
  };
  // clang-format off
  const Case cases[] = {
      {"C:\\TAG\\status.dat",       "C:\\TAG\\STATUS.DAT"},
      {"C:\\TAG\\EXITINFO.BBS",     "C:\\TAG\\SUB\\USER.LST"},  // a hard link
      {"C:\\LINKED\\SUB\\USER.LST", "C:\\TAG\\SUB\\USER.LST"},  // a directory link
      {"C:\\TAG\\MSGINFO.BBS",      "C:\\TAG\\MSGINFO.BBS"},    // only looked for
      {"C:\\TAG\\PLAIN.TXT",        ""},
      {"C:\\TAG\\NEW.DAT",          ""},
      {"C:\\TAG\\NOWHERE.BBS",      ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    platform::Result<platform::OutputFile> of = platform::CreateOutputFile(c.dosPath);
    if (*c.readAs == '\0') {
      ASSERT_TRUE(of.ok()) << c.dosPath << ": " << of.failure().reason;
      platform::WriteTextLine(of.value(), "new");
      ASSERT_TRUE(platform::CloseOutputFile(of.value()).ok()) << c.dosPath;
      continue;
    }
    ASSERT_FALSE(of.ok()) << c.dosPath;
    const platform::Failure& r = of.failure();
    EXPECT_EQ(r.dosError, 5) << c.dosPath;
    EXPECT_EQ(r.operation, "create") << c.dosPath;
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_NE(r.reason.find(std::string("the file ") + c.readAs + " (host path "),
              std::string::npos)
        << r.reason;
    EXPECT_NE(r.reason.find("which this run reads"), std::string::npos) << r.reason;
  }
  EXPECT_EQ(ReadFile(At("c/Tag/STATUS.DAT")), (ByteVec{'s', 't', 'a', 't', 'u', 's'}));
  EXPECT_EQ(ReadFile(At("c/Tag/Sub/USER.LST")), (ByteVec{'u', 's', 'e', 'r', 's'}));
  EXPECT_EQ(ReadFile(At("c/Tag/MSGINFO.BBS")), (ByteVec{'i', 'n', 'f', 'o'}));
  for (const char* replaced : {"c/Tag/plain.txt", "c/Tag/NEW.DAT", "c/Tag/NOWHERE.BBS"})
    EXPECT_EQ(ReadFile(At(replaced)), (ByteVec{'n', 'e', 'w', 13, 10})) << replaced;
  EXPECT_EQ(Names(At("c/Tag")),
            (std::vector<std::string>{"EXITINFO.BBS", "MSGINFO.BBS", "NEW.DAT", "NOWHERE.BBS",
                                      "STATUS.DAT", "Sub", "plain.txt"}));

  // A new run in the same process has read nothing yet.
  platform::ForgetFilesRead();
  platform::OutputFile of = MustCreate("C:\\TAG\\STATUS.DAT");
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_TRUE(ReadFile(At("c/Tag/STATUS.DAT")).empty());
}

// Inputs that are not regular files are refused at once, never waited on (a FIFO
// without a writer would block an open for reading for ever).
TEST_F(PlatformFileTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo(At("c/Tag/Callers.Log").c_str(), 0644), 0);
  SetDrives("C=" + At("c") + ";D=/dev");
  alarm(20);  // a blocked open ends the test instead of hanging it
  for (const char* path : {"C:\\TAG\\CALLERS.LOG", "D:\\ZERO", "D:\\NULL"}) {
    platform::Result<platform::InputStream> in = platform::OpenInputStream(path);
    ASSERT_FALSE(in.ok()) << path;
    const platform::Failure& r = in.failure();
    EXPECT_EQ(r.dosError, 5) << path;
    EXPECT_NE(r.reason.find("not a regular file"), std::string::npos) << r.reason;
    platform::Result<platform::RecordFile> rf = platform::OpenRecordFile(path, 4);
    ASSERT_FALSE(rf.ok()) << path;
    EXPECT_EQ(rf.failure().dosError, 5) << path;
  }
  alarm(0);
}

TEST_F(PlatformFileTest, CreatedFileModeFollowsUmask) {
  mode_t old = umask(027);
  platform::OutputFile of = MustCreate("C:\\TAG\\MODE.DAT");
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(At("c/Tag/MODE.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A disk that fills up: the write fails with 101 at the close, the new file is
// removed and the old one stays whole.
TEST_F(PlatformFileTest, FullDiskIsReportedAtCloseAndLeavesTheOldFile) {
  MakeDirs(At("c/Small"));
  testing_support::SmallDisk disk(At("c/Small"), 8192);
  PETREL_REQUIRE_REAL_CAUSE(disk.ok(), disk.error());
  WriteFile(At("c/Small/MSGCFG.DAT"), std::string(4000, 'o'));
  platform::OutputFile of = MustCreate("C:\\SMALL\\MSGCFG.DAT", 29600);
  platform::WriteRecordAt(of, 0, ByteVec(29600, 'n'));
  platform::Result<void> closed = platform::CloseOutputFile(of);
  ASSERT_FALSE(closed.ok());
  const platform::Failure& r = closed.failure();
  EXPECT_EQ(r.dosError, 101);
  EXPECT_EQ(r.operation, "write");
  EXPECT_EQ(r.dosPath, "C:\\SMALL\\MSGCFG.DAT");
  EXPECT_EQ(r.nativePath, At("c/Small/MSGCFG.DAT"));
  EXPECT_FALSE(r.reason.empty());
  EXPECT_FALSE(of.isOpen());
  EXPECT_EQ(ReadFile(At("c/Small/MSGCFG.DAT")), ByteVec(4000, 'o'));
  EXPECT_EQ(Names(At("c/Small")), std::vector<std::string>{"MSGCFG.DAT"});
}

// Runs `body` in a child process and answers its wait status.
template <typename Body> int InChild(Body body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// A file-size limit: with the signal handlers installed SIGXFSZ does not kill the
// program; the write fails with 101 and the old file stays whole.
TEST_F(PlatformFileTest, FileSizeLimitIsADiskFullError) {
  WriteFile(At("c/Tag/EXITINFO.BBS"), std::string("previous caller"));
  int status = InChild([&] {
    platform::InstallSignalHandlers();
    rlimit limit{600, 600};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
    platform::Result<platform::OutputFile> of =
        platform::CreateOutputFile("C:\\TAG\\EXITINFO.BBS", 644);
    if (!of.ok()) _exit(91);
    platform::WriteNextRecord(of.value(), ByteVec(644, 'n'));
    platform::Result<void> r = platform::CloseOutputFile(of.value());
    _exit(!r.ok() && r.failure().dosError == 101 && r.failure().operation == "write" ? 0 : 10);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "90: no limit; 91: create failed; 10: not 101";
  EXPECT_EQ(ReadFile(At("c/Tag/EXITINFO.BBS")).size(), 15u);
  EXPECT_EQ(Names(At("c/Tag")), (std::vector<std::string>{"EXITINFO.BBS", "Sub", "plain.txt"}));
}

// An output not yet closed when the program ends (by the exit, by SIGTERM, SIGHUP or
// SIGQUIT, or by a crash: SIGABRT, which no sanitizer takes over) leaves no file
// behind, and the old file stays whole.
TEST_F(PlatformFileTest, UnfinishedOutputsAreRemovedAtTheExitAndBySignals) {
  WriteFile(At("c/Tag/QUICKCFG.DAT"), std::string("old"));
  for (int how : {0, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    int status = InChild([&] {
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      platform::InstallSignalHandlers();
      platform::Result<platform::OutputFile> of =
          platform::CreateOutputFile("C:\\TAG\\QUICKCFG.DAT", 1);
      if (!of.ok()) _exit(91);
      platform::WriteTextLine(of.value(), "new");
      if (how == 0) platform::ExitProcess(7);
      raise(how);
      _exit(92);
    });
    if (how == 0) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 7);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << how << ": " << status;
      EXPECT_EQ(WTERMSIG(status), how);
      EXPECT_FALSE(WCOREDUMP(status)) << how;
    }
    EXPECT_EQ(ReadFile(At("c/Tag/QUICKCFG.DAT")), (ByteVec{'o', 'l', 'd'})) << how;
    EXPECT_EQ(Names(At("c/Tag")), (std::vector<std::string>{"QUICKCFG.DAT", "Sub", "plain.txt"}))
        << how;
  }
}

TEST_F(PlatformFileTest, InputStreamBlocksAndOffsets) {
  ByteVec bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<uint8_t>(i));
  WriteFile(At("c/Tag/Callers.Log"), bytes);
  platform::InputStream in = Made(platform::OpenInputStream("C:\\TAG\\CALLERS.LOG"), "stream");
  EXPECT_EQ(in.dosPath(), "C:\\TAG\\CALLERS.LOG");
  EXPECT_EQ(in.nativePath(), At("c/Tag/Callers.Log"));
  platform::Result<uint64_t> size = platform::StreamSize(in);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size.value(), 1000u);
  std::vector<uint8_t> buffer(600);
  platform::Result<size_t> got = platform::ReadBlockAt(in, 990, buffer);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), 10u);
  EXPECT_EQ(buffer[0], static_cast<uint8_t>(990));
  for (uint64_t beyond : {uint64_t{5000}, ~uint64_t{0}}) {
    got = platform::ReadBlockAt(in, beyond, buffer);
    ASSERT_TRUE(got.ok()) << beyond;
    EXPECT_EQ(got.value(), 0u) << beyond;
  }
  // Blocks read one after the other give the whole stream.
  ByteVec seen;
  for (;;) {
    got = platform::ReadBlockAt(in, seen.size(), buffer);
    ASSERT_TRUE(got.ok());
    if (got.value() == 0) break;
    seen.insert(seen.end(), buffer.begin(), buffer.begin() + static_cast<long>(got.value()));
  }
  EXPECT_EQ(seen, bytes);
  // One moved from is open nowhere: 103.
  platform::InputStream moved = std::move(in);
  EXPECT_FALSE(in.isOpen());
  EXPECT_TRUE(moved.isOpen());
  EXPECT_EQ(platform::ReadBlockAt(in, 0, buffer).failure().dosError, 103);
  EXPECT_EQ(platform::StreamSize(in).failure().dosError, 103);
}

// A device is refused at its open: a stream of one is never read.
TEST_F(PlatformFileTest, NoStreamOfADevice) {
  ASSERT_TRUE(PathExists("/dev/zero")) << "the test needs /dev/zero";
  SetDrives("C=" + At("c") + ";D=/dev");
  platform::Result<platform::InputStream> in = platform::OpenInputStream("D:\\ZERO");
  ASSERT_FALSE(in.ok());
  EXPECT_EQ(in.failure().dosError, 5);
}

}  // namespace

namespace {

// The descriptors this process holds, by number.
std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    fds.push_back(std::stoi(entry.path().filename().string()));
  std::sort(fds.begin(), fds.end());
  return fds;
}

// Every file closes itself when it goes, on every path: one that was opened, one moved
// away from, and an output dropped before its close, which also takes its new file
// with it and leaves the old file as it was.
TEST_F(PlatformFileTest, FilesCloseThemselvesWhenTheyGo) {
  WriteFile(At("c/Tag/USER.LST"), ByteVec(585 * 2, 'u'));
  WriteFile(At("c/Tag/QUICKCFG.DAT"), std::string("old"));
  const std::vector<std::string> names = Names(At("c/Tag"));
  // /proc/self/fd lists its own descriptor while it is read: take the list twice.
  OpenDescriptors();
  const std::vector<int> before = OpenDescriptors();
  {
    platform::RecordFile rf = Made(platform::OpenRecordFile("C:\\TAG\\USER.LST", 585), "records");
    platform::InputStream in = Made(platform::OpenInputStream("C:\\TAG\\USER.LST"), "stream");
    platform::OutputFile of = MustCreate("C:\\TAG\\QUICKCFG.DAT");
    platform::WriteTextLine(of, "new");
    EXPECT_EQ(OpenDescriptors().size(), before.size() + 3);

    platform::RecordFile moved = std::move(rf);
    EXPECT_FALSE(rf.isOpen());
    ASSERT_TRUE(moved.isOpen());
    platform::OutputFile movedOut = std::move(of);
    EXPECT_FALSE(of.isOpen());
    EXPECT_EQ(Names(At("c/Tag")).size(), names.size() + 1);  // the new file
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Names(At("c/Tag")), names);
  EXPECT_EQ(ReadFile(At("c/Tag/QUICKCFG.DAT")), ByteVec({'o', 'l', 'd'}));

  // An output moved onto another that is not yet closed abandons the other's new file;
  // the one moved keeps its content and its new file, and its close writes them.
  {
    platform::OutputFile first = MustCreate("C:\\TAG\\QUICKCFG.DAT");
    platform::WriteTextLine(first, "first");
    platform::OutputFile second = MustCreate("C:\\TAG\\LIMITS.CTL");
    platform::WriteTextLine(second, "second");
    EXPECT_EQ(Names(At("c/Tag")).size(), names.size() + 2);
    first = std::move(second);
    EXPECT_EQ(Names(At("c/Tag")).size(), names.size() + 1);
    EXPECT_EQ(first.dosPath(), "C:\\TAG\\LIMITS.CTL");
    ASSERT_TRUE(platform::CloseOutputFile(first).ok());
    EXPECT_EQ(platform::CloseOutputFile(second).failure().dosError, 103);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(ReadFile(At("c/Tag/QUICKCFG.DAT")), ByteVec({'o', 'l', 'd'}));
  EXPECT_EQ(ReadFile(At("c/Tag/LIMITS.CTL")), ByteVec({'s', 'e', 'c', 'o', 'n', 'd', 13, 10}));
}

}  // namespace
