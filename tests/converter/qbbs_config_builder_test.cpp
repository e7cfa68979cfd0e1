// QUICKCFG.DAT: every one of the 2084 bytes against a record built here from the
// literal offsets of the record table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "converter/qbbs_config_builder.h"
#include "tests/converter/builder_fixture.h"

using namespace records;
using namespace common;
using namespace converter;

namespace {

using namespace converter_fixtures;
using testing_support::PutString;
using testing_support::PutWord;

// Writes the inputs out as a board's files, runs FillQbbsConfig on them and hands back the whole
// record. The two directories go straight into board.run, because none of the four files passed to
// Open is built from them.
ByteVec Filled(const QuickCfgInputs& in) {
  BuilderBoard board;
  std::vector<ByteVec> modems;
  // The bound is inclusive so that the chosen record exists. With modemRecordNumber 3 there are
  // four records, decoys at 0 to 2 and in.modem at 3. A builder that read the wrong index would
  // copy the decoy's text and its rate of 1. With 0 there is no decoy.
  for (int i = 0; i <= in.status.modemRecordNumber; ++i) {
    ModemFields other;
    other.text3466 = "WRONG RECORD";
    other.lockedPortRate = 1;
    modems.push_back(ModemBytes(i == in.status.modemRecordNumber ? in.modem : other));
  }
  std::vector<ByteVec> boards;
  for (const MessageBoardFields& m : in.boards) boards.push_back(MessageBoardBytes(m));
  board.Open(in.status, Join(modems), Join(boards),
             Join({UserBytes(in.user0), UserBytes(in.user1)}));
  board.run.startDir = in.startDir;
  board.run.messageBaseDir = in.messageBaseDir;
  QbbsConfigRecord record;
  record.fill(0xAA);  // the builder starts from zero whatever the buffer held
  // An EXPECT, since an ASSERT cannot be used in a function that returns a value. After a failed
  // fill the bytes are still returned and compared.
  EXPECT_TRUE(FillQbbsConfig(record, board.run).ok());
  return ByteVec(record.begin(), record.end());
}

// Reports the first differing offset, so a failure names the field.
void ExpectSameBytes(const ByteVec& got, const ByteVec& want) {
  // Has to stop here on unequal sizes: std::mismatch below is given no end for want and would read
  // past it if want were shorter.
  ASSERT_EQ(got.size(), want.size());
  auto mismatch = std::mismatch(got.begin(), got.end(), want.begin());
  // The streamed part is evaluated only when the check fails, so the end iterators are not
  // dereferenced when the records are equal.
  EXPECT_TRUE(mismatch.first == got.end())
      << "first difference at offset " << (mismatch.first - got.begin()) << ": got "
      << int(*mismatch.first) << ", want " << int(*mismatch.second);
}

struct QuickCfgCase {
  const char* label;
  // Edits the default inputs in place, so a case states only what it varies.
  std::function<void(QuickCfgInputs&)> change;
};

// Must stay in the namespace of QuickCfgCase, where GoogleTest finds it by argument-dependent
// lookup. Without it a failing case is printed as raw bytes.
void PrintTo(const QuickCfgCase& c, std::ostream* os) { *os << c.label; }

class QuickCfgTest : public ::testing::TestWithParam<QuickCfgCase> {};

TEST_P(QuickCfgTest, EveryByteOfTheRecord) {
  QuickCfgInputs in;
  // Set before the case's change, which may therefore overwrite it. Three different values make a
  // swapped or repeated limit visible.
  in.status.levelLimits = {1, 2, 3};
  GetParam().change(in);
  // Both sides are made from the same changed inputs, so a new case needs no expected bytes of its
  // own.
  ExpectSameBytes(Filled(in), ExpectedQuickCfg(in));
}

MessageBoardFields TypeBoard(uint8_t type, std::string dir) {
  MessageBoardFields m;
  m.name = "Board";
  m.type = type;
  m.dir = std::move(dir);
  return m;
}

// The labels become test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuickCfgTest,
    ::testing::Values(
        QuickCfgCase{"Plain", [](QuickCfgInputs&) {}},
        QuickCfgCase{"DataDir3EnabledTakesByte3628",
                     [](QuickCfgInputs& in) { in.status.dataDir3Enabled = 1; }},
        QuickCfgCase{"DataDir3SwitchedOffGivesOneWhatever3628Holds",
                     [](QuickCfgInputs& in) { in.status.byte3628 = 200; }},
        QuickCfgCase{"Rate57600", [](QuickCfgInputs& in) { in.modem.lockedPortRate = 57600; }},
        QuickCfgCase{"Rate65535", [](QuickCfgInputs& in) { in.modem.lockedPortRate = 65535; }},
        QuickCfgCase{"Rate115200Saturates",
                     [](QuickCfgInputs& in) { in.modem.lockedPortRate = 115200; }},
        QuickCfgCase{"NegativeRateIsZero",
                     [](QuickCfgInputs& in) { in.modem.lockedPortRate = -5; }},
        QuickCfgCase{"ModemRecordZero",
                     [](QuickCfgInputs& in) { in.status.modemRecordNumber = 0; }},
        QuickCfgCase{"ModemRecordThree",
                     [](QuickCfgInputs& in) { in.status.modemRecordNumber = 3; }},
        QuickCfgCase{"LongModemTexts",
                     [](QuickCfgInputs& in) {
                       in.modem.text3466 = std::string(100, 'I');
                       in.modem.text3596 = std::string(90, 'A');
                     }},
        QuickCfgCase{"BbsNameOf60",
                     [](QuickCfgInputs& in) {
                       in.status.bbsName =
                           "The Sixty Character Board Name Of The Petrel Test Suite ....";
                     }},
        QuickCfgCase{
            "LongMessageBaseDir",
            [](QuickCfgInputs& in) { in.messageBaseDir = "C:\\" + std::string(70, 'M') + "\\"; }},
        QuickCfgCase{
            "LongStartDir",
            [](QuickCfgInputs& in) { in.startDir = "C:\\" + std::string(60, 'Q') + "\\"; }},
        QuickCfgCase{"LongStatusDirectories",
                     [](QuickCfgInputs& in) {
                       // This text is 3 + 200 + 1 = 204 characters and the next one 3 + 75 + 1 =
                       // 79.
                       in.status.dir1025 = "D:\\" + std::string(200, 'U') + "\\";
                       in.status.dir946 = "E:\\" + std::string(75, 'F') + "\\";
                     }},
        QuickCfgCase{"TypeThreeAtFourAndNineTakesNine",
                     [](QuickCfgInputs& in) {
                       // Eleven boards leave index 10 with type 1, so the case tells the last
                       // board of type 3 from the last board of the file.
                       for (int i = 0; i < 11; ++i) in.boards.push_back(TypeBoard(1, "C:\\X\\"));
                       in.boards[4] = TypeBoard(3, "C:\\NEWS\\FOUR\\");
                       in.boards[9] = TypeBoard(3, "C:\\NEWS\\NINE\\");
                     }},
        QuickCfgCase{"NoTypeThreeGivesEmpty",
                     [](QuickCfgInputs& in) {
                       // Both boards have a directory, so falling back to either one would show as
                       // a difference.
                       in.boards = {TypeBoard(0, "C:\\A\\"), TypeBoard(2, "C:\\B\\")};
                     }},
        QuickCfgCase{"LongTypeThreeDir",
                     [](QuickCfgInputs& in) {
                       // 3 + 61 makes exactly 64 characters, which leaves no place for a closing
                       // backslash.
                       in.boards = {TypeBoard(3, "C:\\" + std::string(61, 'T'))};  // the room is 64
                     }},
        QuickCfgCase{"UserZeroLevelTenLettersAC",
                     [](QuickCfgInputs& in) {
                       in.user0 = UserFields{"Zero", 10, {0x0A, 0, 0, 0}};
                     }},
        QuickCfgCase{"AllLettersAndUnusedBits",
                     [](QuickCfgInputs& in) {
                       in.user0 = UserFields{"Zero", 255, {0xFF, 0xFF, 0xFF, 0xFF}};
                       // Bit 0 and bits 27 to 31, the ones that stand for no letter when A is bit
                       // 1 and Z is bit 26. User 0 above has these and all the letters set.
                       in.user1 = UserFields{std::string(50, 'N'), 0, {0x01, 0, 0, 0xF8}};
                     }}),
    [](const auto& info) { return std::string(info.param.label); });

// Spot checks written out as literals, so the expected builder above is itself checked.
TEST(QuickCfg, LiteralSpotChecks) {
  QuickCfgInputs in;
  in.status.bbsName = "The Sixty Character Board Name Of The Petrel Test Suite ....";
  in.modem.lockedPortRate = 115200;
  in.user0 = UserFields{"Zero", 10, {0x0A, 0, 0, 0}};
  ByteVec b = Filled(in);
  // 115200 does not fit in 16 bits, so the word at 5 holds 65535. Plain truncation would give
  // 115200 - 65536 = 49664, bytes 0x00 and 0xC2.
  EXPECT_EQ(b[5], 0xFF);
  EXPECT_EQ(b[6], 0xFF);
  EXPECT_EQ(b[1429], 10);
  EXPECT_EQ(b[1430], 0);
  // Security 100, flag bits 0, 1 and 3.
  EXPECT_EQ(ByteVec(b.begin() + 1423, b.begin() + 1429), (ByteVec{100, 0, 0x0B, 0, 0, 0}));
  EXPECT_EQ(b[1479], 40);
  EXPECT_EQ(b[1236], 58);
  // The length byte of the text checked next: "Loading " is 8 characters and the name 60, so the
  // 70 end two characters later, after the blank and the P.
  EXPECT_EQ(b[1023], 70);
  EXPECT_EQ(std::string(b.begin() + 1024, b.begin() + 1094),
            "Loading The Sixty Character Board Name Of The Petrel Test Suite .... P");
  EXPECT_EQ(ByteVec(b.begin() + 1295, b.begin() + 1299), (ByteVec{3, 1, '>', '>'}));
  EXPECT_EQ(ByteVec(b.begin() + 1520, b.begin() + 1524), (ByteVec{0, 0, 0, 0}));
  EXPECT_EQ(b[483], 0x01);
  EXPECT_EQ(b[484], 0x20);
}

}  // namespace
