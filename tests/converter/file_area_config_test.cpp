// FILECFG.DAT: one 234-byte area per FBOARDS.DAT board, then empty records to 200.
#include <gtest/gtest.h>

#include "converter/file_area_config.h"
#include "tests/converter/builder_fixture.h"

using namespace records;
using namespace common;
using namespace converter;

namespace {

using namespace converter_fixtures;
using testing_support::PutString;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Board i of the fixture: colour codes in the name, a directory that grows past 66
// characters for some boards, set bit 0 and byte 131 bit 0 alternating, other bits
// of both bytes set as noise, and letters cycling through A..Z and a few non-letters.
FileBoardFields FixtureBoard(int i) {
  FileBoardFields f;
  // An octal escape ends after three digits, so "\0032" is byte 3 followed by the character 2: a
  // two-byte colour code that must vanish from the converted name.
  f.name = "\0032Files " + std::to_string(i) + "\0037!";
  f.dir = "C:\\FILES\\AREA" + std::to_string(i) + "\\" + std::string(i % 5 == 4 ? 70 : 0, 'D');
  f.set127 = static_cast<uint8_t>((i % 2) | 0xF0);
  f.level = static_cast<uint8_t>(i % 256);
  // There are 29 characters before the terminating NUL, so i % 29 reaches each of them but not the
  // NUL.
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZa @";
  f.letter = letters[i % 29];
  // Dividing by 2 first, against the plain i % 2 of set127, takes boards 0 to 3 through the four
  // pairings of the two bits: 00, 10, 01, 11.
  f.byte131 = static_cast<uint8_t>(((i / 2) % 2) | 0x0E);
  return f;
}

// USER.LST records 0 and 1 of every case.
const UserFields kUserZero{"Zero", 90, {0x00, 0x00, 0x00, 0x07}};  // X Y Z
const UserFields kUserOne{"One", 15, {0x80, 0x00, 0x01, 0x00}};    // G P

// The area wanted for board i, worked out from the fixture's fields without calling the converter.
// Bytes 222 to 233 stay zero.
ByteVec ExpectedArea(int i) {
  FileBoardFields f = FixtureBoard(i);
  ByteVec b(234, 0);
  std::string name = "Files " + std::to_string(i) + "!";
  PutString(b, 0, 66, name);
  PutString(b, 67, 66, f.dir);
  PutString(b, 134, 66, f.dir);
  // Byte 201 is the inverse of bit 0 of set127: board 1 holds 0xF1 there and gets 0.
  b[201] = (i % 2) ? 0 : 1;
  b[202] = static_cast<uint8_t>((i / 2) % 2);
  b[203] = b[202];
  uint32_t flags = 1;
  char letter = f.letter;
  // A is bit 1, so C gives 1 | 8 = 0x09. The non-letters add no bit and leave just bit 0.
  if (letter >= 'A' && letter <= 'Z') flags |= 1u << (letter - 'A' + 1);
  PutAccess(b, 204, f.level, flags);
  PutAccess(b, 210, 90, 0x07000001);
  PutAccess(b, 216, 15, 0x00010081);
  return b;
}

// records is the larger of 200 and boards, because the padding stops at 200 but further boards
// still get their areas.
struct CountCase {
  const char* label;
  int boards;
  size_t records;
  bool partialTail;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.label; }

class FileAreaTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(FileAreaTest, AreasThenEmptyRecords) {
  const CountCase& c = GetParam();
  BuilderBoard board;
  board.Open(StatusFields{}, ModemBytes({}), {}, Join({UserBytes(kUserZero), UserBytes(kUserOne)}));
  std::vector<ByteVec> records;
  for (int i = 0; i < c.boards; ++i) records.push_back(FileBoardBytes(FixtureBoard(i)));
  // A tail too short for a record must add no area, so 250 boards with this tail still give 250
  // records.
  if (c.partialTail) records.push_back(ByteVec(131, 0x55));
  // Open is given no file boards, so this file has to be written before the build reads it.
  WriteFile(board.dir / "tag/FBOARDS.DAT", Join(records));

  ASSERT_TRUE(BuildFileAreaConfig(board.run).ok());

  ByteVec got = ReadFile(board.dir / "out/FILECFG.DAT");
  // Fatal on a mismatch, because the loop slices got by record and would run past the end of a
  // shorter file.
  ASSERT_EQ(got.size(), c.records * 234);
  for (size_t k = 0; k < c.records; ++k) {
    ByteVec want =
        static_cast<int>(k) < c.boards ? ExpectedArea(static_cast<int>(k)) : ByteVec(234, 0);
    EXPECT_EQ(ByteVec(got.begin() + 234 * k, got.begin() + 234 * (k + 1)), want)
        << "file area record " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileAreaTest,
                         ::testing::Values(CountCase{"Three", 3, 200, false},
                                           CountCase{"None", 0, 200, false},
                                           CountCase{"NonePartialRecord", 0, 200, true},
                                           CountCase{"TwoHundred", 200, 200, false},
                                           CountCase{"TwoHundredFifty", 250, 250, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Literal checks of one board, so the expected builder above is itself checked.
TEST(FileArea, LiteralFields) {
  FileBoardFields f;
  f.name = "Up\0035loads";
  f.dir = "C:\\" + std::string(80, 'U');
  f.set127 = 0x01;
  f.level = 20;
  f.letter = 'C';
  f.byte131 = 0x01;
  TagFileBoardRecord board;
  ByteVec bytes = FileBoardBytes(f);
  // std::copy checks no sizes: the fixture's bytes must not be longer than the record they go
  // into.
  std::copy(bytes.begin(), bytes.end(), board.begin());
  TagUserRecord zero, one;
  ByteVec z = UserBytes(kUserZero), o = UserBytes(kUserOne);
  std::copy(z.begin(), z.end(), zero.begin());
  std::copy(o.begin(), o.end(), one.begin());
  QbbsFileAreaRecord area;
  // Filled with a non-zero byte so that anything FillFileArea fails to set shows up, above all the
  // last 12 bytes, which must come out zero.
  area.fill(0xEE);
  FillFileArea(area, board, zero, one);
  EXPECT_EQ(area[0], 7);
  EXPECT_EQ(std::string(area.begin() + 1, area.begin() + 8), "Uploads");
  // The directory has 3 + 80 = 83 characters and is cut to 66, filling bytes 68 to 133 right up to
  // the next length byte at 134.
  EXPECT_EQ(area[67], 66);
  EXPECT_EQ(area[134], 66);
  EXPECT_EQ(area[133], 'U');
  EXPECT_EQ(area[201], 0);
  EXPECT_EQ(area[202], 1);
  EXPECT_EQ(area[203], 1);
  // Three accesses of 6 bytes, low byte first: level 20 with 0x09 (bit 0 and C), then the levels
  // and letters of users zero and one.
  EXPECT_EQ(ByteVec(area.begin() + 204, area.begin() + 222),
            (ByteVec{20, 0, 0x09, 0, 0, 0, 90, 0, 0x01, 0, 0, 0x07, 15, 0, 0x81, 0, 0x01, 0}));
  EXPECT_EQ(ByteVec(area.begin() + 222, area.end()), ByteVec(12, 0));
}

}  // namespace
