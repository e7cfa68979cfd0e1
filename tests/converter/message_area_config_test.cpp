// MSGCFG.DAT: 200 areas of 148 bytes; the working record carried between boards;
// the base-key comparison; the later board winning; boards in other bases.
#include <gtest/gtest.h>

#include <map>

#include "converter/message_area_config.h"
#include "tests/converter/builder_fixture.h"

using namespace records;
using namespace common;
using namespace converter;

namespace {

using namespace converter_fixtures;
using testing_support::PutString;
using testing_support::PutWord;
using testing_support::ReadFile;

// What one area record is expected to hold, written out per case.
struct Area {
  std::string name;
  uint8_t kind;
  uint8_t byte44;
  uint8_t byte45;
  std::string text;
  // word108 fills two places in the record, offsets 108 and 110.
  uint16_t word106, word108;
  uint16_t sec112;
  uint32_t flags112;
  uint16_t sec118;
  uint32_t flags118;
};

// USER.LST record 1 of every case: level 40, letters A and K.
constexpr uint16_t kUserOneLevel = 40;
constexpr uint32_t kUserOneFlags = 0x0803;  // bit 0, A = bit 1, K = bit 11

// Lays one area out at its literal offsets. Byte 42 has no member in Area because it follows from
// kind: 1 for kind 2, otherwise 0.
ByteVec AreaBytes(const Area& a) {
  ByteVec b(148, 0);
  PutString(b, 0, 40, a.name);
  b[41] = a.kind;
  b[42] = a.kind == 2 ? 1 : 0;
  b[43] = 1;
  b[44] = a.byte44;
  b[45] = a.byte45;
  PutString(b, 46, 58, a.text);
  b[105] = 0;
  PutWord(b, 106, a.word106);
  PutWord(b, 108, a.word108);
  PutWord(b, 110, a.word108);
  PutAccess(b, 112, a.sec112, a.flags112);
  PutAccess(b, 118, a.sec118, a.flags118);
  // Offsets 124 and 130 take the access of USER.LST record 1, whatever the board holds, so they
  // are constants here.
  PutAccess(b, 124, kUserOneLevel, kUserOneFlags);
  PutAccess(b, 130, kUserOneLevel, kUserOneFlags);
  return b;
}

// One MBOARDS.DAT and the areas expected from it. An area's key is the board's number less 1, so
// board 1 lands in record 0.
struct MsgCase {
  const char* label;
  std::string messageBaseDir;
  std::vector<MessageBoardFields> boards;
  std::map<int, Area> areas;  // record number -> expected area; the others empty
  ByteVec boardsTail;         // bytes after the last whole MBOARDS.DAT record
};

// A board with usual values that is written if its directory matches the base. Kind 2 is needed
// for that: OtherKindsAndBases shows kinds 0 and 1 left out.
MessageBoardFields Board(std::string name, uint8_t type, uint8_t number, std::string dir) {
  MessageBoardFields m;
  m.name = std::move(name);
  m.type = type;
  m.kind = 2;
  m.number = number;
  m.dir = std::move(dir);
  m.text = "About " + m.name;
  m.letter1 = 'C';
  m.level1 = 20;
  m.letter2 = 'a';
  m.level2 = 30;
  m.word205 = 0x0102;
  m.word207 = 0x0304;
  m.byte228 = 1;
  m.byte285 = 9;
  return m;
}

// The counterpart of Board, so the fixed values in the two must change together. Flags 0x09 are
// bit 3 for 'C' plus bit 0; the lower-case 'a' counts as no letter and leaves 0x01.
Area Expect(std::string name, uint8_t kind, uint8_t byte44 = 1, uint8_t byte45 = 9) {
  return Area{name, kind, byte44, byte45, "About " + name, 0x0102, 0x0304, 20, 0x09, 30, 0x01};
}

const char* kBase = "C:\\MSGS\\HUDSON\\";

std::vector<MsgCase> Cases() {
  std::vector<MsgCase> cases;
  // Without boards the file still has its full 200 records, all zero.
  cases.push_back({"NoBoards", kBase, {}, {}, {}});
  // The 300 extra bytes fall short of a 505-byte record, so they must add no area.
  cases.push_back({"TrailingPartialRecordIgnored",
                   kBase,
                   {Board("Main", 1, 1, kBase)},
                   {{0, Expect("Main", 2)}},
                   ByteVec(300, 0x77)});
  {
    // Record 0 of type 1 gets kind 2; the same type later gets 0.
    MsgCase c{"FirstRecordKindTwo",
              kBase,
              {Board("First", 1, 1, kBase), Board("Later", 1, 2, kBase)},
              {{0, Expect("First", 2)}, {1, Expect("Later", 0)}},
              {}};
    cases.push_back(c);
  }
  {
    MsgCase c{"TypeMapping", kBase, {}, {}, {}};
    // Indexed by type: type 2 maps to kind 3 and type 3 to kind 1, while types 1 and 4 both give
    // 0.
    uint8_t kinds[5] = {2, 0, 3, 1, 0};
    c.boards.push_back(Board("Lead", 3, 10, kBase));  // record 0: kind 2 whatever the type
    c.areas[9] = Expect("Lead", 2);
    for (uint8_t t = 0; t < 5; ++t) {
      std::string name = "Type" + std::to_string(t);
      c.boards.push_back(Board(name, t, static_cast<uint8_t>(20 + t), kBase));
      // Board number 20 + t goes to record 19 + t.
      c.areas[19 + t] = Expect(name, kinds[t]);
    }
    cases.push_back(c);
  }
  {
    // Type 7 after type 2 keeps kind 3; byte 228 of 9 after 0 keeps 0; 228 = 2 gives 1.
    MsgCase c{"UnknownCodesCarryOver", kBase, {}, {}, {}};
    c.boards.push_back(Board("Zero", 0, 1, kBase));
    c.boards.push_back(Board("Two", 2, 2, kBase));
    c.boards.back().byte228 = 0;
    c.boards.push_back(Board("Seven", 7, 3, kBase));
    c.boards.back().byte228 = 9;
    c.boards.push_back(Board("Four", 4, 4, kBase));
    c.boards.back().byte228 = 2;
    c.areas[0] = Expect("Zero", 2);
    c.areas[1] = Expect("Two", 3, 0);
    c.areas[2] = Expect("Seven", 3, 0);
    c.areas[3] = Expect("Four", 0, 1);
    cases.push_back(c);
  }
  {
    // Kinds and values pass through the working record for boards not written.
    MsgCase c{"CarryThroughUnconvertedBoard", kBase, {}, {}, {}};
    c.boards.push_back(Board("Zero", 1, 1, kBase));
    c.boards.push_back(Board("Elsewhere", 2, 2, "C:\\OTHER\\"));  // kind 3, not written
    c.boards.push_back(Board("Seven", 9, 3, kBase));
    c.boards.back().byte228 = 5;
    c.areas[0] = Expect("Zero", 2);
    // Type 9 has no kind of its own, so the 3 comes from Elsewhere. That works only if a board
    // that is not written still updates the working record. Byte 228 of 5 likewise keeps the
    // earlier 1.
    c.areas[2] = Expect("Seven", 3);
    cases.push_back(c);
  }
  {
    // Case, blanks and NULs don't count; a missing final backslash does.
    MsgCase c{"BaseKeyComparison", kBase, {}, {}, {}};
    c.boards.push_back(Board("Zero", 1, 1, kBase));
    c.boards.push_back(Board("Lower", 1, 5, "c:\\msgs\\ hudson\\"));
    // The explicit length 17 keeps the embedded NUL and the trailing blank; built from the bare
    // literal, the string would end after HUD.
    c.boards.push_back(Board("Nul", 1, 6, std::string("C:\\MSGS\\HUD\0SON\\ ", 17)));
    // This board and the next have other keys than the base, so records 6 and 7 stay empty.
    c.boards.push_back(Board("NoSlash", 1, 7, "C:\\MSGS\\HUDSON"));
    c.boards.push_back(Board("Deeper", 1, 8, "C:\\MSGS\\HUDSON\\X\\"));
    c.areas[0] = Expect("Zero", 2);
    c.areas[4] = Expect("Lower", 0);
    c.areas[5] = Expect("Nul", 0);
    cases.push_back(c);
  }
  {
    // "/" and "\" are alike on both sides: a board typed into TAG's editor with "/"
    // lives in the base the sysop names with either.
    for (const char* base : {"C:\\MSGS\\HUDSON\\", "c:/msgs/hudson/"}) {
      // The third character tells the two bases apart, which gives each pass its own label; equal
      // labels would clash as test names.
      MsgCase c{base[2] == '/' ? "SlashesInBoardsAndBase" : "SlashesInBoards", base, {}, {}, {}};
      c.boards.push_back(Board("Zero", 1, 1, "C:/MSGS/HUDSON/"));
      c.boards.push_back(Board("Mixed", 1, 5, "c:\\msgs/Hudson\\"));
      c.boards.push_back(Board("NoSlash", 1, 6, "C:/MSGS/HUDSON"));
      c.boards.push_back(Board("Other", 1, 7, "C:/MSGS/HUDSON/X/"));
      c.areas[0] = Expect("Zero", 2);
      c.areas[4] = Expect("Mixed", 0);
      cases.push_back(c);
    }
  }
  {
    MsgCase c{"BaseWithBlankMatchesSqueezedBoard", "C:\\MY MSGS\\", {}, {}, {}};
    c.boards.push_back(Board("Zero", 1, 1, "c:\\mymsgs\\"));
    c.areas[0] = Expect("Zero", 2);
    cases.push_back(c);
  }
  {
    MsgCase c{"OtherKindsAndBases", kBase, {}, {}, {}};
    c.boards.push_back(Board("Zero", 1, 1, kBase));
    // Squish and Jam name the right directory and are left out by their kind alone; OtherHudson
    // has the right kind and fails on the directory.
    c.boards.push_back(Board("Squish", 1, 2, kBase));
    c.boards.back().kind = 1;
    c.boards.push_back(Board("Jam", 1, 3, kBase));
    c.boards.back().kind = 0;
    c.boards.push_back(Board("OtherHudson", 1, 4, "C:\\MSGS\\OLD\\"));
    c.areas[0] = Expect("Zero", 2);
    cases.push_back(c);
  }
  {
    MsgCase c{"LaterBoardWins", kBase, {}, {}, {}};
    c.boards.push_back(Board("Zero", 1, 1, kBase));
    // Both boards have number 5 and share record 4. Earlier's type 3 would give kind 1, so the
    // expected 3 shows that Winner replaced it.
    c.boards.push_back(Board("Earlier", 3, 5, kBase));
    c.boards.push_back(Board("Winner", 2, 5, kBase));
    c.areas[0] = Expect("Zero", 2);
    c.areas[4] = Expect("Winner", 3);
    cases.push_back(c);
  }
  {
    // Hudson numbers 0 and 201..255 are written nowhere; 200 is the last record.
    MsgCase c{"NumbersOutsideTheBase", kBase, {}, {}, {}};
    // Zero is the first record but is written nowhere. It still uses up the first-record rule, so
    // Last, of type 1, gets kind 0 and not 2.
    c.boards.push_back(Board("Zero", 1, 0, kBase));
    c.boards.push_back(Board("Last", 1, 200, kBase));
    c.boards.push_back(Board("Past", 1, 201, kBase));
    c.boards.push_back(Board("Far", 1, 255, kBase));
    c.areas[199] = Expect("Last", 0);
    cases.push_back(c);
  }
  {
    MsgCase c{"NamesAndTexts", kBase, {}, {}, {}};
    MessageBoardFields m = Board("x", 1, 1, kBase);
    // An octal escape takes at most three digits, so "\0031" is the byte 3 followed by the
    // character '1'. Both characters are missing from the expected name.
    m.name = "\0031" + std::string(25, 'N') + "\0032" + std::string(25, 'M');
    m.text = "\0034" + std::string(64, 'T');
    m.byte285 = 0;  // offset 45 from STATUS.DAT byte 372
    c.boards.push_back(m);
    Area a = Expect("", 2, 1, 5);
    // The codes go before the name is cut: 25 N and 15 M make 40. Cutting to 40 first would leave
    // 25 N and only 11 M.
    a.name = std::string(25, 'N') + std::string(15, 'M');
    a.text = std::string(58, 'T');
    c.areas[0] = a;
    cases.push_back(c);
  }
  {
    MsgCase c{"AccessLetters", kBase, {}, {}, {}};
    MessageBoardFields m = Board("Acc", 1, 1, kBase);
    m.letter1 = 'Z';
    m.level1 = 255;
    m.letter2 = ' ';
    m.level2 = 0;
    c.boards.push_back(m);
    Area a = Expect("Acc", 2);
    a.sec112 = 255;
    // 'Z' is flag bit 26, 0x04000000, and bit 0 is added. The blank in letter2 adds no letter, so
    // flags118 is bit 0 alone.
    a.flags112 = 0x04000001;
    a.sec118 = 0;
    a.flags118 = 0x01;
    c.areas[0] = a;
    cases.push_back(c);
  }
  return cases;
}

void PrintTo(const MsgCase& c, std::ostream* os) { *os << c.label; }

class MessageAreaTest : public ::testing::TestWithParam<MsgCase> {};

// Writes the case's boards, runs the build and compares the whole of MSGCFG.DAT, including the
// records that should stay empty.
TEST_P(MessageAreaTest, WholeFile) {
  const MsgCase& c = GetParam();
  BuilderBoard board;
  std::vector<ByteVec> records;
  for (const MessageBoardFields& m : c.boards) records.push_back(MessageBoardBytes(m));
  // The tail is joined on as a last piece; where it is empty it adds nothing.
  records.push_back(c.boardsTail);
  StatusFields status;
  status.byte372 = 5;
  // Two user records make Open read both users into the run before the build. Record 0 has level 1
  // and another letter, so using the wrong user would show at offsets 124 and 130.
  board.Open(
      status, ModemBytes({}), Join(records),
      Join({UserBytes({"Zero", 1, {0x04, 0, 0, 0}}), UserBytes({"One", 40, {0x02, 0x08, 0, 0}})}));
  board.run.messageBaseDir = c.messageBaseDir;
  ASSERT_TRUE(BuildMessageAreaConfig(board.run).ok());

  // Starting from zeros means that a record with no expected area must be zero throughout.
  ByteVec expected(200 * 148, 0);
  for (const auto& [k, area] : c.areas) {
    ByteVec bytes = AreaBytes(area);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + 148 * k);
  }
  ByteVec got = ReadFile(board.dir / "out/MSGCFG.DAT");
  ASSERT_EQ(got.size(), expected.size());
  // Comparing record by record lets a failure name the area, and EXPECT_EQ goes on to report
  // further ones.
  for (int k = 0; k < 200; ++k) {
    EXPECT_EQ(ByteVec(got.begin() + 148 * k, got.begin() + 148 * (k + 1)),
              ByteVec(expected.begin() + 148 * k, expected.begin() + 148 * (k + 1)))
        << "area record " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageAreaTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(MessageBaseKey, SqueezesThenUpperCases) {
  // Length 14 takes in the embedded NUL, the x and the literal's own terminator. Both NULs drop
  // out along with the blank, which leaves 11 characters.
  EXPECT_EQ(MessageBaseKey(std::string("c:\\my msgs\\\0x", 14)), "C:\\MYMSGS\\X");
  EXPECT_EQ(MessageBaseKey("c:/my msgs/"), "C:\\MYMSGS\\");
}

}  // namespace
