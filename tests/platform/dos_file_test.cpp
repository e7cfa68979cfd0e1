// Record files, output files and input streams named by DOS paths, and the DOS error
// numbers of their failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_file.h"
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

TEST(HostDosErrorTest, ErrnoToDosNumbers) {
  const std::vector<ErrnoCase> cases = {
      {ENOENT, false, 2},  {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, true, 4},
      {EACCES, true, 5},   {EPERM, false, 5},   {EISDIR, true, 5},  {EROFS, true, 150},
      {ENOSPC, true, 101}, {EIO, true, 160},    {EIO, false, 161},  {EBADF, false, 103},
      {EDQUOT, true, 101}, {EINVAL, true, 160}, {EINVAL, false, 161}, {0, true, 0},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(host::DosErrorFromErrno(c.err, c.writing), c.dos) << c.err << " " << c.writing;
  }
  // An open that fails for a reason without a DOS number is refused access.
  EXPECT_EQ(host::DosErrorFromOpenErrno(EINVAL), 5);
  EXPECT_EQ(host::DosErrorFromOpenErrno(ENOENT), 2);
  EXPECT_EQ(host::DosErrorFromOpenErrno(EROFS), 150);
  EXPECT_FALSE(host::HostReason(ENOENT).empty());
}

class HostFileTest : public DriveFixture {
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

TEST_F(HostFileTest, OpenFailuresGiveDosNumbersAndNameWhatFailed) {
  const std::vector<OpenCase> readCases = {
      {"C:\\TAG\\MISSING.DAT", 2},
      {"C:\\NODIR\\MISSING.DAT", 3},
      {"C:\\TAG\\NODIR\\DEEPER\\X.DAT", 3},
      {"C:\\TAG\\PLAIN.TXT\\X.DAT", 3},  // a file where a directory should be
      {"C:\\TAG\\SUB", 5},               // a directory where a file should be
      {"Q:\\TAG\\X.DAT", 3},             // invalid drive
  };
  for (const OpenCase& c : readCases) {
    host::RecordFile rf;
    host::IoResult r = host::OpenRecordFile(rf, c.dosPath, 4);
    EXPECT_EQ(r.dosError, c.dos) << "record " << c.dosPath;
    EXPECT_EQ(r.operation, "open") << c.dosPath;
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_FALSE(r.reason.empty()) << c.dosPath;
    EXPECT_EQ(rf.fd, -1);
    host::InputStream in;
    EXPECT_EQ(host::OpenInputStream(in, c.dosPath).dosError, c.dos) << "stream " << c.dosPath;
    EXPECT_EQ(in.fd, -1);
  }
  const std::vector<OpenCase> createCases = {
      {"C:\\NODIR\\NEW.DAT", 3},
      {"C:\\TAG\\PLAIN.TXT\\NEW.DAT", 3},
      {"C:\\TAG\\SUB", 5},
      {"Q:\\NEW.DAT", 3},
  };
  for (const OpenCase& c : createCases) {
    host::OutputFile of;
    host::IoResult r = host::CreateOutputFile(of, c.dosPath);
    EXPECT_EQ(r.dosError, c.dos) << "create " << c.dosPath;
    EXPECT_EQ(r.operation, "create");
    EXPECT_EQ(r.dosPath, c.dosPath);
    EXPECT_FALSE(r.reason.empty());
  }
  host::RecordFile rf;
  host::IoResult r = host::OpenRecordFile(rf, "C:\\TAG\\MISSING.DAT", 4);
  EXPECT_EQ(r.hostPath, At("c/Tag/MISSING.DAT"));
}

// Root ignores permission bits, so the child gives up root (to nobody) first.
TEST_F(HostFileTest, ReadOnlyFileOpenedForWritingIsAccessDenied) {
  ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(At("c").c_str(), 0755), 0);
  ASSERT_EQ(chmod(At("c/Tag").c_str(), 0755), 0);
  ASSERT_EQ(chmod(At("c/Tag/plain.txt").c_str(), 0444), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    if (geteuid() == 0) _exit(91);
    host::OutputFile of;
    host::IoResult r = host::CreateOutputFile(of, "C:\\TAG\\PLAIN.TXT");
    _exit(r.dosError == 5 && r.operation == "create" && !r.reason.empty() ? 0 : 10 + r.dosError);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "90/91: could not drop root; 10+n: DOS error n";
  EXPECT_EQ(ReadFile(At("c/Tag/plain.txt")), (ByteVec{'a', 'b', 'c'}));
}

TEST_F(HostFileTest, RecordCountReadAndShortRead) {
  ByteVec bytes;
  for (int i = 0; i < 10; ++i) bytes.push_back(static_cast<uint8_t>(0x10 + i));
  WriteFile(At("c/Tag/recs.dat"), bytes);
  WriteFile(At("c/Tag/empty.dat"), ByteVec{});
  host::RecordFile rf;
  ASSERT_TRUE(host::OpenRecordFile(rf, "C:\\TAG\\RECS.DAT", 4).ok());
  uint64_t count = 99;
  ASSERT_TRUE(host::RecordCount(rf, count).ok());
  EXPECT_EQ(count, 2u);  // 10 div 4: the trailing two bytes are no record
  std::vector<uint8_t> out(4, 0xEE);
  ASSERT_TRUE(host::ReadRecord(rf, 1, out).ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x14, 0x15, 0x16, 0x17}));
  ASSERT_TRUE(host::ReadRecord(rf, 0, out).ok());
  EXPECT_EQ(out, (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13}));
  for (uint64_t n : {uint64_t{2}, uint64_t{3}, uint64_t{1} << 62, ~uint64_t{0}}) {
    host::IoResult r = host::ReadRecord(rf, n, out);
    EXPECT_EQ(r.dosError, 100) << n;
    EXPECT_EQ(r.operation, "read");
    EXPECT_EQ(r.hostPath, At("c/Tag/recs.dat"));
  }
  host::CloseRecordFile(rf);
  EXPECT_EQ(host::ReadRecord(rf, 0, out).dosError, 103);

  ASSERT_TRUE(host::OpenRecordFile(rf, "C:\\TAG\\EMPTY.DAT", 4).ok());
  ASSERT_TRUE(host::RecordCount(rf, count).ok());
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(host::ReadRecord(rf, 0, out).dosError, 100);
  host::CloseRecordFile(rf);
}

TEST_F(HostFileTest, RecordsTextLinesAndGapsAsBytes) {
  host::OutputFile of;
  ASSERT_TRUE(host::CreateOutputFile(of, "C:\\TAG\\OUT.DAT", 3).ok());
  host::WriteRecordAt(of, 2, std::vector<uint8_t>{1, 2, 3});
  host::WriteRecordAt(of, 0, std::vector<uint8_t>{4, 5, 6});
  host::WriteNextRecord(of, std::vector<uint8_t>{7});           // record 1, filled up
  host::WriteNextRecord(of, std::vector<uint8_t>{8, 9, 10, 11}); // record 2 again, cut
  ASSERT_TRUE(host::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/OUT.DAT")), (ByteVec{4, 5, 6, 7, 0, 0, 8, 9, 10}));

  ASSERT_TRUE(host::CreateOutputFile(of, "C:\\TAG\\LIMITS.CTL").ok());
  host::WriteTextLine(of, "A");
  host::WriteTextLine(of, "");
  host::WriteTextLine(of, "BC 12");
  ASSERT_TRUE(host::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/LIMITS.CTL")),
            (ByteVec{'A', 13, 10, 13, 10, 'B', 'C', ' ', '1', '2', 13, 10}));

  // Nothing written: an empty file.
  ASSERT_TRUE(host::CreateOutputFile(of, "C:\\TAG\\NONE.DAT", 5).ok());
  ASSERT_TRUE(host::CloseOutputFile(of).ok());
  EXPECT_TRUE(PathExists(At("c/Tag/NONE.DAT")));
  EXPECT_TRUE(ReadFile(At("c/Tag/NONE.DAT")).empty());
  // Closed twice: not open.
  EXPECT_EQ(host::CloseOutputFile(of).dosError, 103);
}

TEST_F(HostFileTest, CreateEmptiesAtOnceKeepsExistingSpellingAndWritesWholeAtClose) {
  WriteFile(At("c/Tag/exitinfo.bbs"), std::string("old content"));
  host::OutputFile of;
  ASSERT_TRUE(host::CreateOutputFile(of, "C:\\TAG\\EXITINFO.BBS", 300000).ok());
  EXPECT_TRUE(ReadFile(At("c/Tag/exitinfo.bbs")).empty());  // emptied at create
  EXPECT_FALSE(PathExists(At("c/Tag/EXITINFO.BBS")));
  ByteVec expected;
  for (int i = 0; i < 300000; ++i) expected.push_back(static_cast<uint8_t>(i * 7));
  host::WriteRecordAt(of, 0, expected);
  host::WriteTextLine(of, "end");
  expected.insert(expected.end(), {'e', 'n', 'd', 13, 10});
  EXPECT_TRUE(ReadFile(At("c/Tag/exitinfo.bbs")).empty());  // gathered until close
  ASSERT_TRUE(host::CloseOutputFile(of).ok());
  EXPECT_EQ(ReadFile(At("c/Tag/exitinfo.bbs")), expected);

  ASSERT_TRUE(host::CreateOutputFile(of, "C:\\TAG\\Combined.BBS").ok());
  ASSERT_TRUE(host::CloseOutputFile(of).ok());
  EXPECT_TRUE(PathExists(At("c/Tag/Combined.BBS")));
}

TEST_F(HostFileTest, CreatedFileModeFollowsUmask) {
  mode_t old = umask(027);
  host::OutputFile of;
  ASSERT_TRUE(host::CreateOutputFile(of, "C:\\TAG\\MODE.DAT").ok());
  ASSERT_TRUE(host::CloseOutputFile(of).ok());
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(At("c/Tag/MODE.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(HostFileTest, FullDiskIsReportedAtClose) {
  ASSERT_TRUE(PathExists("/dev/full")) << "the test needs /dev/full";
  SetDrives("C=" + At("c") + ";D=/dev");
  host::OutputFile of;
  ASSERT_TRUE(host::CreateOutputFile(of, "D:\\FULL").ok());
  EXPECT_EQ(of.hostPath, "/dev/full");
  host::WriteTextLine(of, "some text");
  host::IoResult r = host::CloseOutputFile(of);
  EXPECT_EQ(r.dosError, 101);
  EXPECT_EQ(r.operation, "write");
  EXPECT_EQ(r.dosPath, "D:\\FULL");
  EXPECT_EQ(r.hostPath, "/dev/full");
  EXPECT_FALSE(r.reason.empty());
  EXPECT_EQ(of.fd, -1);
}

TEST_F(HostFileTest, InputStreamBlocksAndOffsets) {
  ByteVec bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<uint8_t>(i));
  WriteFile(At("c/Tag/Callers.Log"), bytes);
  host::InputStream in;
  ASSERT_TRUE(host::OpenInputStream(in, "C:\\TAG\\CALLERS.LOG").ok());
  uint64_t size = 0;
  ASSERT_TRUE(host::StreamSize(in, size).ok());
  EXPECT_EQ(size, 1000u);
  std::vector<uint8_t> buffer(600);
  size_t got = 0;
  ASSERT_TRUE(host::ReadBlockAt(in, 990, buffer, got).ok());
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(buffer[0], static_cast<uint8_t>(990));
  ASSERT_TRUE(host::ReadBlockAt(in, 5000, buffer, got).ok());
  EXPECT_EQ(got, 0u);
  // ReadBlockAt does not move the position.
  ByteVec seen;
  for (;;) {
    ASSERT_TRUE(host::ReadBlock(in, buffer, got).ok());
    if (got == 0) break;
    seen.insert(seen.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
  }
  EXPECT_EQ(seen, bytes);
  host::CloseInputStream(in);
  EXPECT_EQ(in.fd, -1);
  EXPECT_EQ(host::ReadBlockAt(in, 0, buffer, got).dosError, 103);
}

}  // namespace
