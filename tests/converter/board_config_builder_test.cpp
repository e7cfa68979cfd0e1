// QUICKCFG.DAT: every one of the 2084 bytes against a record built here from the
// literal offsets of the record table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "converter/board_config_builder.h"
#include "tests/converter/builder_fixture.h"

namespace {

using namespace converter_fixtures;
using testing_support::PutString;
using testing_support::PutWord;

// One case's inputs, used twice: Filled writes them to fixture files and runs the builder, while
// ExpectedQuickCfg works out the record from them directly.
struct QuickCfgInputs {
  StatusSpec status;
  ModemSpec modem;       // written as MODEM.DAT record status.modemRecordNumber
  UserSpec user0{"Sysop Zero", 10, {0x0A, 0, 0, 0}};        // A and C
  UserSpec user1{"Second User Of The Board", 200, {0x02, 0x01, 0x80, 0x04}};  // A H W Z
  std::vector<MessageBoardSpec> boards;
  std::string startDir = "C:\\QBBS\\";
  std::string messageBaseDir = "C:\\MSGS\\HUDSON\\";
  bool shareLoaded = false;
};

// The expected record, built from the table's offsets and constants.
ByteVec ExpectedQuickCfg(const QuickCfgInputs& in) {
  const StatusSpec& st = in.status;
  ByteVec b(2084, 0);
  PutWord(b, 0, 3);
  // With dataDir3Enabled at 0 this byte is 1, even when byte3628 holds 200.
  b[2] = st.dataDir3Enabled != 0 ? st.byte3628 : 1;
  PutWord(b, 3, st.byte3660);
  int32_t rate = in.modem.long4116;
  // The rate has 32 bits but its field has 16, so it is clamped and not truncated: 115200 gives
  // 65535, where dropping the high bits would give 49664, and -5 gives 0.
  PutWord(b, 5, static_cast<uint16_t>(rate < 0 ? 0 : rate > 65535 ? 65535 : rate));
  PutWord(b, 7, in.modem.byte66);
  PutWord(b, 9, 30);
  PutWord(b, 11, 0);
  PutString(b, 13, 70, in.modem.text3466);
  PutString(b, 84, 70, in.modem.text3596);
  const char* responses[8] = {"OK",           "BUSY",         "CONNECT 300",   "CONNECT 1200",
                              "CONNECT 2400", "CONNECT 9600", "CONNECT 19200", "CONNECT 38400"};
  // Slots are 41 bytes apart, a length byte and room for 40 characters. The eighth starts at 442
  // and ends at 482, right before the next word.
  for (int k = 0; k < 8; ++k) PutString(b, 155 + 41 * k, 40, responses[k]);
  PutWord(b, 483, 0x2001);
  PutString(b, 554, 66, in.startDir + "MENUS\\");
  PutString(b, 621, 66, in.startDir + "TXTFILES\\");
  std::string typeThree;
  // The loop runs to the end without a break, so the last board of type 3 supplies the directory;
  // without one the string stays empty.
  for (const MessageBoardSpec& m : in.boards)
    if (m.type == 3) typeThree = m.dir;
  PutString(b, 688, 66, typeThree);
  PutString(b, 755, 66, st.dir1025);
  PutString(b, 822, 66, in.messageBaseDir);
  PutString(b, 889, 66, st.dir946);
  PutString(b, 956, 66, in.startDir);
  PutString(b, 1023, 70, "Loading " + st.bbsName + " Please Wait!");
  PutString(b, 1094, 70, "What Ya Wanna Do?");
  PutString(b, 1165, 70, "Sorry No Mail Waiting.. Expecting Some?");
  PutString(b, 1236, 58, st.bbsName);
  PutString(b, 1295, 3, "\x01>>");
  PutWord(b, 1315, 3);
  PutWord(b, 1317, 1);
  PutWord(b, 1327, 300);
  PutWord(b, 1329, 300);
  PutWord(b, 1331, 300);
  // Four parallel tables of eleven words start 22 bytes apart, at 1333, 1355, 1377 and 1399, and
  // end at 1420. All eleven entries repeat the same four status values.
  for (int i = 0; i < 11; ++i) {
    PutWord(b, 1333 + 2 * i, st.byte372);
    PutWord(b, 1355 + 2 * i, st.word373);
    PutWord(b, 1377 + 2 * i, st.word375);
    PutWord(b, 1399 + 2 * i, st.word377);
  }
  PutWord(b, 1421, 1);
  // User 0's letters are paired with a fixed security of 100, and the user's own level goes to
  // 1429 instead. User 1's access at 1437 does carry that user's own level.
  PutAccess(b, 1423, 100, LetterFlags(in.user0.letters));
  PutWord(b, 1429, in.user0.level);
  PutAccess(b, 1437, in.user1.level, LetterFlags(in.user1.letters));
  PutString(b, 1443, 35, in.user1.name);
  PutString(b, 1479, 40, st.bbsName);
  // Bytes 1528 and 1530 are not in the list and stay 0.
  for (int o : {1524, 1525, 1526, 1527, 1529}) b[o] = 1;
  b[1531] = in.shareLoaded ? 0 : 1;  // no DESQview on this host
  for (int o = 1534; o <= 1548; ++o) b[o] = 1;
  PutWord(b, 1549, 3);
  PutWord(b, 1551, 20);
  PutWord(b, 1553, 14);
  PutWord(b, 1557, 3);
  b[1559] = 0x1F;
  b[1560] = st.byte354;
  b[1561] = st.byte354;
  b[1562] = 0x1F;
  PutWord(b, 1563, 1);
  b[1565] = 0x1E;
  PutString(b, 1566, 35, in.modem.text3466);
  PutString(b, 1602, 15, "ATD");
  b[1634] = 1;
  PutWord(b, 1635, 10);
  PutWord(b, 1637, 100);
  const char* rows = "X-----------------------------------";
  // Raw characters without a length byte: an X and 31 dashes, ending at 1670 just before the word
  // at 1671.
  for (int i = 0; i < 32; ++i) b[1639 + i] = static_cast<uint8_t>(rows[i]);
  PutWord(b, 1671, 10);
  b[1674] = 1;
  return b;
}

// Runs the builder on fixture files made from the inputs and returns the bytes it filled in.
ByteVec Filled(const QuickCfgInputs& in) {
  BuilderBoard board;
  std::vector<ByteVec> modems;
  // The record numbered modemRecordNumber is the real one, and those before it are decoys with
  // other text and a rate of 1, so reading the wrong record changes the output. Number 3 gives
  // three decoys, number 0 none.
  for (int i = 0; i <= in.status.modemRecordNumber; ++i) {
    ModemSpec other;
    other.text3466 = "WRONG RECORD";
    other.long4116 = 1;
    modems.push_back(ModemBytes(i == in.status.modemRecordNumber ? in.modem : other));
  }
  std::vector<ByteVec> boards;
  for (const MessageBoardSpec& m : in.boards) boards.push_back(MessageBoardBytes(m));
  // Open copies the status into the run, opens the three files and, as there are two user records,
  // reads both users. It has to come before FillBoardConfig, which takes its input from the run.
  board.Open(in.status, Join(modems), Join(boards),
             Join({UserBytes(in.user0), UserBytes(in.user1)}));
  board.run.StartDir = in.startDir;
  board.run.MessageBaseDir = in.messageBaseDir;
  board.run.ShareLoaded = in.shareLoaded;
  BoardConfigRecord record;
  record.fill(0xAA);  // the builder starts from zero whatever the buffer held
  FillBoardConfig(record, board.run);
  return ByteVec(record.begin(), record.end());
}

// Reports the first differing offset, so a failure names the field.
void ExpectSameBytes(const ByteVec& got, const ByteVec& want) {
  // std::mismatch with three iterators reads as many bytes from want as got holds, so the sizes
  // must agree first. If they differ, ASSERT_EQ returns from this function.
  ASSERT_EQ(got.size(), want.size());
  auto mismatch = std::mismatch(got.begin(), got.end(), want.begin());
  // The message is built only on failure, so the iterators are not dereferenced when they stand at
  // the end.
  EXPECT_TRUE(mismatch.first == got.end())
      << "first difference at offset " << (mismatch.first - got.begin()) << ": got "
      << int(*mismatch.first) << ", want " << int(*mismatch.second);
}

// A label and the edit it makes to the default inputs. The label also becomes the test's name
// suffix, so it must be unique and made of letters, digits or underscores.
struct QuickCfgCase {
  const char* label;
  std::function<void(QuickCfgInputs&)> change;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const QuickCfgCase& c, std::ostream* os) { *os << c.label; }

class QuickCfgTest : public ::testing::TestWithParam<QuickCfgCase> {};

// The inputs are rebuilt for each case, so one edit can't leak into the next. levelLimits is
// filled although ExpectedQuickCfg doesn't read it, so limits that reached the record would show
// as a difference.
TEST_P(QuickCfgTest, EveryByteOfTheRecord) {
  QuickCfgInputs in;
  in.status.levelLimits = {1, 2, 3};
  GetParam().change(in);
  ExpectSameBytes(Filled(in), ExpectedQuickCfg(in));
}

// Sets only what the directory choice depends on, plus a name; the other fields keep their
// defaults.
MessageBoardSpec TypeBoard(uint8_t type, std::string dir) {
  MessageBoardSpec m;
  m.name = "Board";
  m.type = type;
  m.dir = std::move(dir);
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickCfgTest,
    ::testing::Values(
        QuickCfgCase{"Plain", [](QuickCfgInputs&) {}},
        QuickCfgCase{"ShareLoaded", [](QuickCfgInputs& in) { in.shareLoaded = true; }},
        QuickCfgCase{"DataDir3EnabledTakesByte3628",
                     [](QuickCfgInputs& in) { in.status.dataDir3Enabled = 1; }},
        QuickCfgCase{"DataDir3DisabledGivesOneWhatever3628Holds",
                     [](QuickCfgInputs& in) { in.status.byte3628 = 200; }},
        QuickCfgCase{"Rate57600", [](QuickCfgInputs& in) { in.modem.long4116 = 57600; }},
        QuickCfgCase{"Rate65535", [](QuickCfgInputs& in) { in.modem.long4116 = 65535; }},
        QuickCfgCase{"Rate115200Saturates",
                     [](QuickCfgInputs& in) { in.modem.long4116 = 115200; }},
        QuickCfgCase{"NegativeRateIsZero", [](QuickCfgInputs& in) { in.modem.long4116 = -5; }},
        QuickCfgCase{"ModemRecordZero",
                     [](QuickCfgInputs& in) { in.status.modemRecordNumber = 0; }},
        QuickCfgCase{"ModemRecordThree",
                     [](QuickCfgInputs& in) { in.status.modemRecordNumber = 3; }},
        QuickCfgCase{"LongModemTexts",
                     [](QuickCfgInputs& in) {
                       // This text is stored twice with different room: 70 characters at offset 13
                       // and 35 at offset 1566.
                       in.modem.text3466 = std::string(100, 'I');
                       in.modem.text3596 = std::string(90, 'A');
                     }},
        QuickCfgCase{"BbsNameOf60",
                     [](QuickCfgInputs& in) {
                       // Sixty characters overrun three fields: 58 at 1236, 40 at 1479, and 70 at
                       // 1023, where the full line would take 8 + 60 + 13 = 81.
                       in.status.bbsName = "The Sixty Character Board Name Of The Petrel Test Suite ....";
                     }},
        QuickCfgCase{"LongMessageBaseDir",
                     [](QuickCfgInputs& in) {
                       // 3 + 70 + 1 = 74 characters against room for 66, so the closing backslash
                       // is cut off.
                       in.messageBaseDir = "C:\\" + std::string(70, 'M') + "\\";
                     }},
        QuickCfgCase{"LongStartDir",
                     [](QuickCfgInputs& in) { in.startDir = "C:\\" + std::string(60, 'Q') + "\\"; }},
        QuickCfgCase{"LongStatusDirectories",
                     [](QuickCfgInputs& in) {
                       // These come to 204 and 79 characters, both past the 66 the record has room
                       // for.
                       in.status.dir1025 = "D:\\" + std::string(200, 'U') + "\\";
                       in.status.dir946 = "E:\\" + std::string(75, 'F') + "\\";
                     }},
        QuickCfgCase{"TypeThreeAtFourAndNineTakesNine",
                     [](QuickCfgInputs& in) {
                       // Boards 4 and 9 of the eleven are then replaced, so a type 3 board is
                       // neither the first nor the last in the file.
                       for (int i = 0; i < 11; ++i) in.boards.push_back(TypeBoard(1, "C:\\X\\"));
                       in.boards[4] = TypeBoard(3, "C:\\NEWS\\FOUR\\");
                       in.boards[9] = TypeBoard(3, "C:\\NEWS\\NINE\\");
                     }},
        QuickCfgCase{"NoTypeThreeGivesEmpty",
                     [](QuickCfgInputs& in) {
                       in.boards = {TypeBoard(0, "C:\\A\\"), TypeBoard(2, "C:\\B\\")};
                     }},
        QuickCfgCase{"LongTypeThreeDir",
                     [](QuickCfgInputs& in) {
                       in.boards = {TypeBoard(3, "C:\\" + std::string(61, 'T'))};  // the room is 64
                     }},
        QuickCfgCase{"UserZeroLevelTenLettersAC",
                     [](QuickCfgInputs& in) {
                       in.user0 = UserSpec{"Zero", 10, {0x0A, 0, 0, 0}};
                     }},
        QuickCfgCase{"AllLettersAndUnusedBits",
                     [](QuickCfgInputs& in) {
                       // Four 0xFF bytes become flags 0x07FFFFFF. User 1 below has just the bits
                       // that stand for no letter and ends with flags 1, and the 50-character name
                       // is cut to 35.
                       in.user0 = UserSpec{"Zero", 255, {0xFF, 0xFF, 0xFF, 0xFF}};
                       in.user1 = UserSpec{std::string(50, 'N'), 0, {0x01, 0, 0, 0xF8}};
                     }}),
    [](const auto& info) { return std::string(info.param.label); });

// Spot checks written out as literals, so the expected builder above is itself checked.
TEST(QuickCfg, LiteralSpotChecks) {
  QuickCfgInputs in;
  in.status.bbsName = "The Sixty Character Board Name Of The Petrel Test Suite ....";
  in.modem.long4116 = 115200;
  in.user0 = UserSpec{"Zero", 10, {0x0A, 0, 0, 0}};
  ByteVec b = Filled(in);
  EXPECT_EQ(b[5], 0xFF);
  EXPECT_EQ(b[6], 0xFF);
  EXPECT_EQ(b[1429], 10);
  EXPECT_EQ(b[1430], 0);
  // Security 100, flag bits 0, 1 and 3.
  EXPECT_EQ(ByteVec(b.begin() + 1423, b.begin() + 1429), (ByteVec{100, 0, 0x0B, 0, 0, 0}));
  // The length byte holds the cut length, not the 60 of the full name.
  EXPECT_EQ(b[1479], 40);
  EXPECT_EQ(b[1236], 58);
  EXPECT_EQ(b[1023], 70);
  EXPECT_EQ(std::string(b.begin() + 1024, b.begin() + 1094),
            "Loading The Sixty Character Board Name Of The Petrel Test Suite .... P");
  EXPECT_EQ(ByteVec(b.begin() + 1295, b.begin() + 1299), (ByteVec{3, 1, '>', '>'}));
  // The name field at 1479 ends at 1519, so these are the four bytes right after it.
  EXPECT_EQ(ByteVec(b.begin() + 1520, b.begin() + 1524), (ByteVec{0, 0, 0, 0}));
  // The word 0x2001 is stored low byte first.
  EXPECT_EQ(b[483], 0x01);
  EXPECT_EQ(b[484], 0x20);
}

}  // namespace
