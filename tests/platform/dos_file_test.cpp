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
    platform::RecordFile rf;
    platform::IoResult r = platform::OpenRecordFile(rf, c.dosPath, 4);
    EXPECT_EQ(r.dosError, c.dos) << "record " << c.dosPath;
    EXPECT_EQ(r.operation, "open") << c.dosPath;
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_FALSE(r.reason.empty()) << c.dosPath;
    EXPECT_FALSE(rf.fd.isOpen());
    platform::InputStream in;
    EXPECT_EQ(platform::OpenInputStream(in, c.dosPath).dosError, c.dos) << "stream " << c.dosPath;
    EXPECT_FALSE(in.fd.isOpen());
  }
  const std::vector<OpenCase> createCases = {
      {"C:\\NODIR\\NEW.DAT", 3},
      {"C:\\TAG\\PLAIN.TXT\\NEW.DAT", 3},
      {"C:\\TAG\\SUB", 5},
      {"Q:\\NEW.DAT", 3},
  };
  for (const OpenCase& c : createCases) {
    platform::OutputFile of;
    platform::IoResult r = platform::CreateOutputFile(of, c.dosPath);
    EXPECT_EQ(r.dosError, c.dos) << "create " << c.dosPath;
    EXPECT_EQ(r.operation, "create");
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_FALSE(r.reason.empty());
  }
  platform::RecordFile rf;
  platform::IoResult r = platform::OpenRecordFile(rf, "C:\\TAG\\MISSING.DAT", 4);
  EXPECT_EQ(r.nativePath, At("c/Tag/MISSING.DAT"));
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
    platform::OutputFile of;
    platform::IoResult r = platform::CreateOutputFile(of, "C:\\TAG\\PLAIN.TXT");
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
  platform::RecordFile rf;
  ASSERT_TRUE(platform::OpenRecordFile(rf, "C:\\TAG\\RECS.DAT", 4).ok());
  uint64_t count = 99;
  ASSERT_TRUE(platform::RecordCount(rf, count).ok());
  EXPECT_EQ(count, 2u);  // 10 div 4: the trailing two bytes are no record
  std::vector<uint8_t> out(4, 0xEE);
  ASSERT_TRUE(platform::ReadRecord(rf, 1, out).ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x14, 0x15, 0x16, 0x17}));
  ASSERT_TRUE(platform::ReadRecord(rf, 0, out).ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
  for (uint64_t n : {uint64_t{2}, uint64_t{3}, uint64_t{1} << 62, ~uint64_t{0}}) {
    platform::IoResult r = platform::ReadRecord(rf, n, out);
    EXPECT_EQ(r.dosError, 100) << n;
    EXPECT_EQ(r.operation, "read");
    EXPECT_EQ(r.nativePath, At("c/Tag/recs.dat"));
  }
  platform::CloseRecordFile(rf);
  EXPECT_EQ(platform::ReadRecord(rf, 0, out).dosError, 103);

  ASSERT_TRUE(platform::OpenRecordFile(rf, "C:\\TAG\\EMPTY.DAT", 4).ok());
  ASSERT_TRUE(platform::RecordCount(rf, count).ok());
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(platform::ReadRecord(rf, 0, out).dosError, 100);
  platform::CloseRecordFile(rf);
}

TEST_F(PlatformFileTest, RecordsTextLinesAndGapsAsBytes) {
  platform::OutputFile of;
  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\OUT.DAT", 3).ok());
  platform::WriteRecordAt(of, 2, std::vector<uint8_t>{1, 2, 3});
  platform::WriteRecordAt(of, 0, std::vector<uint8_t>{4, 5, 6});
  platform::WriteNextRecord(of, std::vector<uint8_t>{7});             // record 1, filled up
  platform::WriteNextRecord(of, std::vector<uint8_t>{8, 9, 10, 11});  // record 2 again, cut
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/OUT.DAT")), (ByteVec{4, 5, 6, 7, 0, 0, 8, 9, 10}));

  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\LIMITS.CTL").ok());
  platform::WriteTextLine(of, "A");
  platform::WriteTextLine(of, "");
  platform::WriteTextLine(of, "BC 12");
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/LIMITS.CTL")),
            (ByteVec{'A', 13, 10, 13, 10, 'B', 'C', ' ', '1', '2', 13, 10}));

  // Nothing written: an empty file.
  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\NONE.DAT", 5).ok());
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_TRUE(PathExists(At("c/Tag/NONE.DAT")));
  EXPECT_TRUE(ReadFile(At("c/Tag/NONE.DAT")).empty());
  // Closed twice: not open.
  EXPECT_EQ(platform::CloseOutputFile(of).dosError, 103);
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
  platform::OutputFile of;
  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\EXITINFO.BBS", 300000).ok());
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

  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\Combined.BBS").ok());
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
    platform::OutputFile of;
    platform::IoResult r = platform::CreateOutputFile(of, c.dosPath);
    EXPECT_EQ(r.dosError, c.dos) << c.dosPath;
    EXPECT_EQ(r.operation, "create") << c.dosPath;
    EXPECT_FALSE(r.reason.empty()) << c.dosPath;
    EXPECT_FALSE(of.fd.isOpen()) << c.dosPath;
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
  ASSERT_TRUE(platform::CreateOutputFile(of, path255).ok());
  ASSERT_TRUE(platform::CloseOutputFile(of).ok());
  EXPECT_TRUE(PathExists(At("c/Tag/" + dir255 + "/EXITINFO.BBS")));
}

// A directory on the way may be a link: the file is written in the directory it names.
TEST_F(PlatformFileTest, DirectoryOnTheWayMayBeALink) {
  ASSERT_EQ(symlink(At("c/Tag/Sub").c_str(), At("c/Tag/Linked").c_str()), 0);
  platform::OutputFile of;
  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\LINKED\\OUT.DAT").ok());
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
    platform::RecordFile file;
    ASSERT_TRUE(platform::OpenRecordFile(file, path, 1).ok()) << path;
    platform::CloseRecordFile(file);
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
    platform::OutputFile of;
    platform::IoResult r = platform::CreateOutputFile(of, c.dosPath);
    if (*c.readAs == '\0') {
      ASSERT_TRUE(r.ok()) << c.dosPath << ": " << r.reason;
      platform::WriteTextLine(of, "new");
      ASSERT_TRUE(platform::CloseOutputFile(of).ok()) << c.dosPath;
      continue;
    }
    EXPECT_EQ(r.dosError, 5) << c.dosPath;
    EXPECT_EQ(r.operation, "create") << c.dosPath;
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_NE(r.reason.find(std::string("the file ") + c.readAs + " (host path "),
              std::string::npos)
        << r.reason;
    EXPECT_NE(r.reason.find("which this run reads"), std::string::npos) << r.reason;
    EXPECT_FALSE(of.fd.isOpen()) << c.dosPath;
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
  platform::OutputFile of;
  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\STATUS.DAT").ok());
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
    platform::InputStream in;
    platform::IoResult r = platform::OpenInputStream(in, path);
    EXPECT_EQ(r.dosError, 5) << path;
    EXPECT_NE(r.reason.find("not a regular file"), std::string::npos) << r.reason;
    EXPECT_FALSE(in.fd.isOpen());
    platform::RecordFile rf;
    EXPECT_EQ(platform::OpenRecordFile(rf, path, 4).dosError, 5) << path;
    EXPECT_FALSE(rf.fd.isOpen());
  }
  alarm(0);
}

TEST_F(PlatformFileTest, CreatedFileModeFollowsUmask) {
  mode_t old = umask(027);
  platform::OutputFile of;
  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\MODE.DAT").ok());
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
  platform::OutputFile of;
  ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\SMALL\\MSGCFG.DAT", 29600).ok());
  platform::WriteRecordAt(of, 0, ByteVec(29600, 'n'));
  platform::IoResult r = platform::CloseOutputFile(of);
  EXPECT_EQ(r.dosError, 101);
  EXPECT_EQ(r.operation, "write");
  EXPECT_EQ(r.dosPath, "C:\\SMALL\\MSGCFG.DAT");
  EXPECT_EQ(r.nativePath, At("c/Small/MSGCFG.DAT"));
  EXPECT_FALSE(r.reason.empty());
  EXPECT_FALSE(of.fd.isOpen());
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
    platform::OutputFile of;
    if (!platform::CreateOutputFile(of, "C:\\TAG\\EXITINFO.BBS", 644).ok()) _exit(91);
    platform::WriteNextRecord(of, ByteVec(644, 'n'));
    platform::IoResult r = platform::CloseOutputFile(of);
    _exit(r.dosError == 101 && r.operation == "write" ? 0 : 10);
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
      platform::OutputFile of;
      if (!platform::CreateOutputFile(of, "C:\\TAG\\QUICKCFG.DAT", 1).ok()) _exit(91);
      platform::WriteTextLine(of, "new");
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
  platform::InputStream in;
  ASSERT_TRUE(platform::OpenInputStream(in, "C:\\TAG\\CALLERS.LOG").ok());
  uint64_t size = 0;
  ASSERT_TRUE(platform::StreamSize(in, size).ok());
  EXPECT_EQ(size, 1000u);
  std::vector<uint8_t> buffer(600);
  size_t got = 0;
  ASSERT_TRUE(platform::ReadBlockAt(in, 990, buffer, got).ok());
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(buffer[0], static_cast<uint8_t>(990));
  ASSERT_TRUE(platform::ReadBlockAt(in, 5000, buffer, got).ok());
  EXPECT_EQ(got, 0u);
  // Blocks read one after the other give the whole stream.
  ByteVec seen;
  for (;;) {
    ASSERT_TRUE(platform::ReadBlockAt(in, seen.size(), buffer, got).ok());
    if (got == 0) break;
    seen.insert(seen.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
  }
  EXPECT_EQ(seen, bytes);
  platform::CloseInputStream(in);
  EXPECT_FALSE(in.fd.isOpen());
  EXPECT_EQ(platform::ReadBlockAt(in, 0, buffer, got).dosError, 103);
}

// A device is refused at its open: a stream of one is never read.
TEST_F(PlatformFileTest, NoStreamOfADevice) {
  ASSERT_TRUE(PathExists("/dev/zero")) << "the test needs /dev/zero";
  SetDrives("C=" + At("c") + ";D=/dev");
  platform::InputStream in;
  EXPECT_EQ(platform::OpenInputStream(in, "D:\\ZERO").dosError, 5);
  platform::CloseInputStream(in);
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
    platform::RecordFile rf;
    ASSERT_TRUE(platform::OpenRecordFile(rf, "C:\\TAG\\USER.LST", 585).ok());
    platform::InputStream in;
    ASSERT_TRUE(platform::OpenInputStream(in, "C:\\TAG\\USER.LST").ok());
    platform::OutputFile of;
    ASSERT_TRUE(platform::CreateOutputFile(of, "C:\\TAG\\QUICKCFG.DAT").ok());
    platform::WriteTextLine(of, "new");
    EXPECT_EQ(OpenDescriptors().size(), before.size() + 3);

    platform::RecordFile moved = std::move(rf);
    EXPECT_FALSE(rf.fd.isOpen());
    ASSERT_TRUE(moved.fd.isOpen());
    platform::OutputFile movedOut = std::move(of);
    EXPECT_FALSE(of.fd.isOpen());
    EXPECT_EQ(Names(At("c/Tag")).size(), names.size() + 1);  // the new file
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Names(At("c/Tag")), names);
  EXPECT_EQ(ReadFile(At("c/Tag/QUICKCFG.DAT")), ByteVec({'o', 'l', 'd'}));
}

}  // namespace
