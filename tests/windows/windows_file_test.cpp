// Files on Windows: outputs moved whole over the old file, what another program
// holding the old file open does to that, refused outputs, inputs shared with the
// board.
#include <windows.h>

#include <chrono>
#include <span>
#include <thread>
#include <utility>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/output_file.h"
#include "platform/windows/windows_text.h"
#include "tests/windows/windows_fixture.h"

namespace windows_test {
namespace {

class FileTest : public WindowsDirFixture {
 protected:
  void SetUp() override {
    WindowsDirFixture::SetUp();
    std::string table = "C=" + base_;
    SetDrives(table.c_str());
    ChangeTo(base_);
  }
  // Opens a file as another program would, with the sharing given.
  HANDLE Hold(const std::string& path, DWORD share) {
    return CreateFileW(platform::WideFromUtf8(path).c_str(), GENERIC_READ, share, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // An output written whole: the failure of its creation or of its close.
  platform::Failure WriteOutput(const char* dos, const char* line) {
    platform::Result<platform::OutputFile> out = platform::CreateOutputFile(dos);
    if (!out.ok()) return out.failure();
    platform::WriteTextLine(out.value(), line);
    platform::Result<void> closed = platform::CloseOutputFile(out.value());
    return closed.ok() ? platform::Failure{} : closed.failure();
  }
  // An output the test needs made.
  platform::OutputFile MustCreate(const char* dos, size_t recordSize = 1) {
    platform::Result<platform::OutputFile> out = platform::CreateOutputFile(dos, recordSize);
    EXPECT_TRUE(out.ok()) << dos << ": " << out.failure().reason;
    return out.ok() ? std::move(out).value() : platform::OutputFile();
  }
};

TEST_F(FileTest, OutputReplacesTheOldFileWholeUnderItsSpelling) {
  WriteBytes(At("ExitInfo.Bbs"), "old");
  platform::OutputFile out = MustCreate("C:\\EXITINFO.BBS");
  platform::WriteTextLine(out, "new");
  // Until the close the old file is all a reader sees.
  EXPECT_EQ(ReadBytes(At("ExitInfo.Bbs")), "old");
  ASSERT_TRUE(platform::CloseOutputFile(out).ok());
  EXPECT_EQ(ReadBytes(At("ExitInfo.Bbs")), "new\r\n");
  EXPECT_EQ(Names(base_), std::vector<std::string>{"ExitInfo.Bbs"});
  // A new file gets the spelling given; records with a gap are zero-filled.
  platform::OutputFile rec = MustCreate("C:\\Combined.BBS", 2);
  const uint8_t ab[] = {'A', 'B'};
  platform::WriteRecordAt(rec, 2, ab);
  ASSERT_TRUE(platform::CloseOutputFile(rec).ok());
  EXPECT_EQ(ReadBytes(At("Combined.BBS")), std::string("\0\0\0\0AB", 6));
}

// Windows replaces no file that a program holds open, whatever that program shares
// (deleting too: the rename over an open file is refused all the same).
TEST_F(FileTest, OldFileHeldOpenByAnotherProgramIsLeftWholeAndTheRunToldSo) {
  // As the C runtime's fopen holds a file (reading and writing shared), as a program
  // that shares reading only holds it, and as one that shares deleting as well.
  for (DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, DWORD{FILE_SHARE_READ},
                      DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    WriteBytes(At("EXITINFO.BBS"), "old");
    HANDLE h = Hold(At("EXITINFO.BBS"), share);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto start = std::chrono::steady_clock::now();
    platform::Failure r = WriteOutput("C:\\EXITINFO.BBS", "new");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    char buffer[8] = {};
    DWORD n = 0;
    ReadFile(h, buffer, sizeof buffer, &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(buffer, n), "old") << share;
    EXPECT_EQ(r.dosError, 5) << share;
    EXPECT_EQ(r.operation, "replace");
    EXPECT_EQ(r.nativePath, At("EXITINFO.BBS"));
    EXPECT_NE(r.reason.find("another program holds the file open"), std::string::npos) << r.reason;
    EXPECT_EQ(ReadBytes(At("EXITINFO.BBS")), "old") << share;
    EXPECT_EQ(Names(base_), std::vector<std::string>{"EXITINFO.BBS"});  // no new file left
    // It was tried again for about a second, no longer.
    EXPECT_GE(ms, 800);
    EXPECT_LT(ms, 5000);
  }
}

TEST_F(FileTest, HolderThatLetsGoWithinTheRetriesDoesNotFailTheRun) {
  WriteBytes(At("EXITINFO.BBS"), "old");
  HANDLE h = Hold(At("EXITINFO.BBS"), FILE_SHARE_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::thread release([h] {
    Sleep(300);
    CloseHandle(h);
  });
  platform::Failure r = WriteOutput("C:\\EXITINFO.BBS", "new");
  release.join();
  EXPECT_EQ(r.dosError, 0) << r.reason;
  EXPECT_EQ(ReadBytes(At("EXITINFO.BBS")), "new\r\n");
}

TEST_F(FileTest, OutputsThatMayNotBeReplacedAreRefusedAndLeftAlone) {
  WriteBytes(At("RO.BBS"), "ro");
  SetFileAttributesW(platform::WideFromUtf8(At("RO.BBS")).c_str(), FILE_ATTRIBUTE_READONLY);
  MakeDir(At("ADIR"));
  struct Case {
    std::string dos;
    int dosError;
  } cases[] = {
      {"C:\\RO.BBS", 5},
      {"C:\\ADIR", 5},
      {"C:\\NUL", 5},
      {"C:\\CON.BBS", 5},
      {"C:\\NODIR\\X.BBS", 3},
      {"C:\\X.BBS:hidden", 3},
      {"C:\\" + std::string(253, 'A'), 3},  // 256 characters: never cut
  };
  for (const Case& c : cases) {
    platform::Result<platform::OutputFile> out = platform::CreateOutputFile(c.dos);
    ASSERT_FALSE(out.ok()) << c.dos;
    const platform::Failure& r = out.failure();
    EXPECT_EQ(r.dosError, c.dosError) << c.dos << ": " << r.reason;
    EXPECT_EQ(r.operation, "create") << c.dos;
  }
  EXPECT_EQ(ReadBytes(At("RO.BBS")), "ro");
  EXPECT_EQ(Names(base_), (std::vector<std::string>{"ADIR", "RO.BBS"}));
}

TEST_F(FileTest, UnfinishedOutputsAreRemoved) {
  WriteBytes(At("EXITINFO.BBS"), "old");
  platform::OutputFile a = MustCreate("C:\\EXITINFO.BBS");
  platform::OutputFile b = MustCreate("C:\\ALIAS.BBS");
  EXPECT_EQ(Names(base_).size(), 3u);
  platform::RemoveUnfinishedOutputs();
  EXPECT_EQ(Names(base_), std::vector<std::string>{"EXITINFO.BBS"});
  EXPECT_EQ(ReadBytes(At("EXITINFO.BBS")), "old");
}

TEST_F(FileTest, InputsOpenAsDosOpensThemAndNeverKeepTheBoardFromItsFiles) {
  MakeDir(At("TAG"));
  WriteBytes(At("TAG\\User.Lst"), "AAAABBBBCC");
  for (auto [dos, dosError] :
       {std::pair{"C:\\TAG\\NONE.LST", 2}, std::pair{"C:\\NODIR\\USER.LST", 3},
        std::pair{"C:\\TAG", 5}, std::pair{"C:\\TAG\\CON", 5}}) {
    platform::Result<platform::RecordFile> none = platform::OpenRecordFile(dos, 4);
    ASSERT_FALSE(none.ok()) << dos;
    EXPECT_EQ(none.failure().dosError, dosError) << dos;
  }
  platform::Result<platform::RecordFile> opened = platform::OpenRecordFile("C:\\TAG\\USER.LST", 4);
  ASSERT_TRUE(opened.ok());
  platform::RecordFile f = std::move(opened).value();
  platform::Result<uint64_t> count = platform::RecordCount(f);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(count.value(), 2u);
  uint8_t record[4];
  ASSERT_TRUE(platform::ReadRecord(f, 1, record).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 4), "BBBB");
  platform::Result<void> shortRead = platform::ReadRecord(f, 2, record);
  ASSERT_FALSE(shortRead.ok());
  EXPECT_EQ(shortRead.failure().dosError, 100);
  // While it is open the board may write it, and rename it away.
  HANDLE board = CreateFileW(platform::WideFromUtf8(At("TAG\\User.Lst")).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(board, INVALID_HANDLE_VALUE);
  CloseHandle(board);
  EXPECT_TRUE(MoveFileExW(platform::WideFromUtf8(At("TAG\\User.Lst")).c_str(),
                          platform::WideFromUtf8(At("TAG\\USER.OLD")).c_str(), 0));
  f = platform::RecordFile();
  EXPECT_EQ(ReadBytes(At("TAG\\USER.OLD")), "AAAABBBBCC");
}

TEST_F(FileTest, StreamReadsAtOffsets) {
  WriteBytes(At("CALLER.LOG"), "0123456789");
  platform::Result<platform::InputStream> opened = platform::OpenInputStream("C:\\caller.log");
  ASSERT_TRUE(opened.ok());
  const platform::InputStream s = std::move(opened).value();
  platform::Result<uint64_t> size = platform::StreamSize(s);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size.value(), 10u);
  // The bytes at `offset`, as many as `buffer` holds or as there are.
  auto at = [&s](uint64_t offset, std::span<uint8_t> buffer) {
    platform::Result<size_t> got = platform::ReadBlockAt(s, offset, buffer);
    return got.ok() ? std::string(reinterpret_cast<char*>(buffer.data()), got.value())
                    : std::string("failed");
  };
  uint8_t buffer[4];
  EXPECT_EQ(at(0, buffer), "0123");
  EXPECT_EQ(at(8, buffer), "89");
  EXPECT_EQ(at(50, buffer), "");
  EXPECT_EQ(at(4, buffer), "4567");
  // Two threads reading at offsets at once each get their own bytes.
  std::string seen[2];
  std::thread other([&] {
    uint8_t b[3];
    for (int i = 0; i < 200; ++i) {
      seen[1] = at(0, b);
      if (seen[1] != "012") break;
    }
  });
  for (int i = 0; i < 200; ++i) {
    uint8_t b[3];
    seen[0] = at(7, b);
    if (seen[0] != "789") break;
  }
  other.join();
  EXPECT_EQ(seen[0], "789");
  EXPECT_EQ(seen[1], "012");
}

}  // namespace
}  // namespace windows_test

namespace windows_test {
namespace {

using FilesReadTest = FileTest;

// No output replaces a file the run has read, whatever name or link leads to it.
TEST_F(FilesReadTest, NoOutputOverAFileRead) {
  platform::ForgetFilesRead();
  MakeDir(At("TAG"));
  WriteBytes(At("TAG\\STATUS.DAT"), "status");
  WriteBytes(At("TAG\\MSGINFO.BBS"), "info");
  ASSERT_TRUE(CreateHardLinkW(platform::WideFromUtf8(At("LINKED.DAT")).c_str(),
                              platform::WideFromUtf8(At("TAG\\STATUS.DAT")).c_str(), nullptr));
  ASSERT_TRUE(platform::OpenRecordFile("C:\\TAG\\STATUS.DAT", 1).ok());
  platform::NoteInputFile("C:\\TAG\\MSGINFO.BBS");
  for (const char* dos : {"C:\\tag\\status.dat", "C:\\LINKED.DAT", "C:\\TAG\\MSGINFO.BBS"}) {
    platform::Failure r = WriteOutput(dos, "new");
    EXPECT_EQ(r.dosError, 5) << dos;
    EXPECT_NE(r.reason.find("which this run reads"), std::string::npos) << dos << ": " << r.reason;
  }
  EXPECT_EQ(ReadBytes(At("TAG\\STATUS.DAT")), "status");
  EXPECT_EQ(ReadBytes(At("TAG\\MSGINFO.BBS")), "info");
  // Another file is written as always; after ForgetFilesRead so is the one read.
  EXPECT_EQ(WriteOutput("C:\\TAG\\OTHER.DAT", "x").dosError, 0);
  platform::ForgetFilesRead();
  EXPECT_EQ(WriteOutput("C:\\TAG\\STATUS.DAT", "new").dosError, 0);
}

}  // namespace
}  // namespace windows_test
