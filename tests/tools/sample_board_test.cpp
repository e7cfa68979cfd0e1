// The sample board: the files and fields the demo and the documents rely on, read back
// at their byte offsets.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "tests/tools/tools_fixtures.h"

namespace {

using testing_support::ByteVec;
using testing_support::ReadFile;
using testing_support::SnapshotTree;
using testing_support::TempDir;

std::string CountedText(const ByteVec& bytes, size_t offset) {
  if (offset >= bytes.size()) return "<outside>";
  size_t len = bytes[offset];
  return std::string(bytes.begin() + offset + 1, bytes.begin() + offset + 1 + len);
}
// A text without TAG's colour codes (code 3 and the character after it).
std::string WithoutColourCodes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x03')
      ++i;
    else
      out += text[i];
  }
  return out;
}
unsigned Word(const ByteVec& bytes, size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8);
}

TEST(SampleBoard, LaysOutDriveCWithTheBoardsFiles) {
  TempDir dir;
  ASSERT_TRUE(tools_test::MakeSampleBoard(dir.path()));
  struct Expected {
    const char* file;
    size_t size;
  };
  // clang-format off
  const Expected files[] = {
      {"TAG/STATUS.DAT", 6253},         {"TAG/MODEM.DAT", 2 * 4372},
      {"TAG/DATA/USER.LST", 8 * 585},   {"TAG/DATA/MBOARDS.DAT", 8 * 505},
      {"TAG/DATA/FBOARDS.DAT", 4 * 132}, {"TAG/DATA/MZSCAN.DAT", 9 * 128},
  };
  // clang-format on
  for (const Expected& e : files) EXPECT_EQ(ReadFile(dir / e.file).size(), e.size) << e.file;
  EXPECT_FALSE(ReadFile(dir / "QBBS/MSGBASE/MSGINFO.BBS").empty());
  EXPECT_TRUE(testing_support::PathExists(dir / "QBBS"));
  // petrelset starts in an empty C:\QBBS: its only entry is the message base.
  auto tree = SnapshotTree(dir / "QBBS");
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.begin()->first, "MSGBASE/MSGINFO.BBS");

  ByteVec status = ReadFile(dir / "TAG/STATUS.DAT");
  EXPECT_EQ(CountedText(status, 858), "Petrel Sample Board");
  EXPECT_EQ(CountedText(status, 814), "C:\\TAG\\DATA\\");  // DataDir1
  EXPECT_EQ(CountedText(status, 0), "C:\\TAG\\");          // DataDir2
  EXPECT_EQ(status[3636], 0);                              // DataDir3 disabled
  EXPECT_EQ(status[761], 1);                               // ModemRecordNumber
  ByteVec modem = ReadFile(dir / "TAG/MODEM.DAT");
  EXPECT_EQ(Word(modem, 4372 + 4116), 38400u);

  ByteVec users = ReadFile(dir / "TAG/DATA/USER.LST");
  for (size_t n = 0; n < 8; ++n)
    EXPECT_EQ(Word(users, n * 585 + 464), n + 1) << "UserNumber of record " << n;
  // Record 0 the new-user template, record 1 the sysop, the callers from record 2.
  EXPECT_EQ(CountedText(users, 37), "New User");
  EXPECT_EQ(users[497], 10);
  EXPECT_EQ(users[509 + 0], 0x02);  // letter A only
  EXPECT_EQ(users[509 + 1] | users[509 + 2] | users[509 + 3], 0);
  EXPECT_EQ(CountedText(users, 585 + 37), "Dana Whitfield");
  EXPECT_EQ(users[585 + 497], 255);
  EXPECT_EQ(CountedText(users, 2 * 585 + 37), "Mary Jones");
  EXPECT_EQ(CountedText(users, 2 * 585 + 136), "Portland, OR");
  EXPECT_EQ(users[2 * 585 + 504], 'F');

  ByteVec boards = ReadFile(dir / "TAG/DATA/MBOARDS.DAT");
  EXPECT_EQ(CountedText(boards, 2 * 505 + 68), "c:\\qbbs\\msgbase\\");
  EXPECT_EQ(boards[2 * 505 + 66], 2);  // a Hudson board
  EXPECT_EQ(boards[2 * 505 + 67], 3);  // number 3
  EXPECT_EQ(boards[4 * 505 + 65], 3);  // the type-3 board
  EXPECT_EQ(boards[0 + 1], 3);         // the first name starts with a colour code
}

TEST(SampleBoard, CallerLogHasRealisticLinesAndEndsWithTodaysCaller) {
  TempDir dir;
  ASSERT_TRUE(tools_test::MakeSampleBoard(dir.path()));
  ByteVec log = ReadFile(dir / "TAG/DATA/CALLERS.LOG");
  std::string text(log.begin(), log.end());
  size_t lines = 0, start = 0, lastStart = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    size_t length = end - start;
    EXPECT_GE(length, 60u);
    EXPECT_LE(length, 120u);
    EXPECT_EQ(text.substr(start, length).find('\n'), std::string::npos);
    lastStart = start;
    ++lines;
  }
  EXPECT_EQ(start, text.size());  // every line ends in CR LF
  EXPECT_GE(lines, 200u);
  for (const char* marker : {" KB    -", " 2400  -", " 14400 -", " 38400 -", " 57600 -"})
    EXPECT_NE(text.find(marker), std::string::npos) << marker;
  std::string last = text.substr(lastStart);
  EXPECT_NE(last.find("#2 "), std::string::npos);
  EXPECT_NE(last.find(" 14400 -"), std::string::npos);
  // The template never calls; the sysop calls at the keyboard under #1.
  EXPECT_EQ(text.find("#0 "), std::string::npos);
  EXPECT_EQ(text.find("New User"), std::string::npos);
  EXPECT_NE(text.find("#1 \0032Dana Whitfield"), std::string::npos);
  for (size_t at = text.find("Dana Whitfield"); at != std::string::npos;
       at = text.find("Dana Whitfield", at + 1)) {
    size_t lineStart = text.rfind("\r\n", at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 2;
    std::string head = WithoutColourCodes(text.substr(lineStart, at - lineStart));
    EXPECT_NE(head.find("#1 "), std::string::npos) << head;
  }
}

TEST(SampleBoard, IsTheSameOnEveryRun) {
  TempDir a, b;
  ASSERT_TRUE(tools_test::MakeSampleBoard(a.path()));
  ASSERT_TRUE(tools_test::MakeSampleBoard(b.path()));
  EXPECT_EQ(SnapshotTree(a.path()), SnapshotTree(b.path()));
}

}  // namespace
