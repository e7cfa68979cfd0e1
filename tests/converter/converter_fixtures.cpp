/*
 * Turns the fixtures' field structs into record bytes and builds the output that the converter is
 * expected to make from them. On the input side, fields are copied into the shared board writer's
 * structs, whose own defaults stand for whatever is not copied. The expected output is put
 * together from literal offsets without calling the converter, so a wrong offset there is not
 * repeated here. Nothing is kept between calls.
 */
#include "tests/converter/converter_fixtures.h"

namespace converter_fixtures {

using testing_support::PutLong;
using testing_support::PutString;
using testing_support::PutWord;

ByteVec StatusBytes(const StatusFields& s) {
  tag_board::Status t;
  t.cutTexts = true;
  t.dataDir1 = s.dataDir1;
  t.dataDir2 = s.dataDir2;
  t.dataDir3 = s.dataDir3;
  t.dataDir3Enabled = s.dataDir3Enabled;
  t.byte354 = s.byte354;
  t.byte372 = s.byte372;
  t.word373 = s.word373;
  t.word375 = s.word375;
  t.word377 = s.word377;
  t.modemRecordNumber = s.modemRecordNumber;
  t.bbsName = s.bbsName;
  t.dir946 = s.dir946;
  t.dir1025 = s.dir1025;
  t.byte3628 = s.byte3628;
  t.byte3660 = s.byte3660;
  t.levelLimits = s.levelLimits;
  t.patternTail = true;
  return tag_board::StatusBytes(t);
}

ByteVec UserBytes(const UserFields& s) {
  tag_board::User u;
  u.cutTexts = true;
  // The alias differs from the user name, so code that reads the wrong one of the two gets a
  // visibly different text.
  u.alias = "alias of " + s.name;
  u.userName = s.name;
  u.securityLevel = s.level;
  for (int i = 0; i < 4; ++i) u.letters[i] = s.letters[i];
  return tag_board::UserBytes(u);
}

// The expected record, built from the table's offsets and constants.
ByteVec ExpectedQuickCfg(const QuickCfgInputs& in) {
  const StatusFields& st = in.status;
  ByteVec b(2084, 0);
  PutWord(b, 0, 3);
  b[2] = st.dataDir3Enabled != 0 ? st.byte3628 : 1;
  PutWord(b, 3, st.byte3660);
  int32_t rate = in.modem.lockedPortRate;
  // The signed 32-bit rate is limited to what a word holds: 57600 stays, 115200 becomes 65535 and
  // -5 becomes 0.
  PutWord(b, 5, static_cast<uint16_t>(rate < 0 ? 0 : rate > 65535 ? 65535 : rate));
  PutWord(b, 7, in.modem.byte66);
  PutWord(b, 9, 30);
  PutWord(b, 11, 0);
  PutString(b, 13, 70, in.modem.text3466);
  PutString(b, 84, 70, in.modem.text3596);
  const char* responses[8] = {"OK",           "BUSY",         "CONNECT 300",   "CONNECT 1200",
                              "CONNECT 2400", "CONNECT 9600", "CONNECT 19200", "CONNECT 38400"};
  for (int k = 0; k < 8; ++k) PutString(b, 155 + 41 * k, 40, responses[k]);
  PutWord(b, 483, 0x2001);
  PutString(b, 554, 66, in.startDir + "MENUS\\");
  PutString(b, 621, 66, in.startDir + "TXTFILES\\");
  std::string typeThree;
  // A later board of type 3 replaces an earlier one, so the order of the boards matters.
  for (const MessageBoardFields& m : in.boards)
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
  for (int i = 0; i < 11; ++i) {
    PutWord(b, 1333 + 2 * i, st.byte372);
    PutWord(b, 1355 + 2 * i, st.word373);
    PutWord(b, 1377 + 2 * i, st.word375);
    PutWord(b, 1399 + 2 * i, st.word377);
  }
  PutWord(b, 1421, 1);
  // Fixed security 100 with user 0's letters: the default first byte 0x0A becomes flag byte 0x0B.
  PutAccess(b, 1423, 100, LetterFlags(in.user0.letters));
  PutWord(b, 1429, in.user0.level);
  PutAccess(b, 1437, in.user1.level, LetterFlags(in.user1.letters));
  PutString(b, 1443, 35, in.user1.name);
  PutString(b, 1479, 40, st.bbsName);
  for (int o : {1524, 1525, 1526, 1527, 1529}) b[o] = 1;
  b[1531] = 1;  // 0 only under SHARE or DESQview, never loaded beneath petrelset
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
  for (int i = 0; i < 32; ++i) b[1639 + i] = static_cast<uint8_t>(rows[i]);
  PutWord(b, 1671, 10);
  b[1674] = 1;
  return b;
}

uint32_t LetterFlags(const uint8_t letters[4]) {
  // Byte 0 is the lowest. The bytes are promoted to int when shifted, so the top one is widened to
  // unsigned first; otherwise 0x80 or more shifted by 24 would run into the sign bit.
  uint32_t v = letters[0] | (letters[1] << 8) | (letters[2] << 16) |
               (static_cast<uint32_t>(letters[3]) << 24);
  // For example, {0x0A, 0, 0, 0} gives 0x0000000B, and four 0xFF bytes give 0x07FFFFFF.
  return (v | 1u) & 0x07FFFFFFu;
}

std::string ExpectedLimits(const std::vector<uint16_t>& table) {
  std::string text;
  // Makes 256 lines whatever the table's size: for {60} the text begins with "0 60 300" and goes
  // on with "1 0 300".
  for (unsigned k = 0; k < 256; ++k) {
    unsigned v = k < table.size() ? table[k] : 0;
    text += std::to_string(k) + " " + std::to_string(v) + " 300\r\n";
  }
  return text;
}

// The flags go in low byte first, so 0x0B with security 100 gives the bytes 100, 0, 0x0B, 0, 0, 0.
void PutAccess(ByteVec& b, size_t off, uint16_t security, uint32_t flags) {
  PutWord(b, off, security);
  PutLong(b, off + 2, flags);
}

}  // namespace converter_fixtures
