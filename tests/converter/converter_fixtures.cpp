#include "tests/converter/converter_fixtures.h"

namespace converter_fixtures {

using testing_support::PutLong;
using testing_support::PutString;
using testing_support::PutWord;

ByteVec StatusBytes(const StatusSpec& s) {
  ByteVec b(6253, 0);
  PutString(b, 0, 255, s.dataDir2);
  b[354] = s.byte354;
  b[372] = s.byte372;
  PutWord(b, 373, s.word373);
  PutWord(b, 375, s.word375);
  PutWord(b, 377, s.word377);
  b[761] = s.modemRecordNumber;
  PutString(b, 762, 51, s.dataDir3);
  PutString(b, 814, 43, s.dataDir1);
  PutString(b, 858, 87, s.bbsName);
  PutString(b, 946, 78, s.dir946);
  PutString(b, 1025, 255, s.dir1025);
  b[3628] = s.byte3628;
  b[3636] = s.dataDir3Enabled;
  b[3660] = s.byte3660;
  for (size_t k = 0; k < s.levelLimits.size() && k < 256; ++k)
    PutWord(b, 3685 + 2 * k, s.levelLimits[k]);
  // Bytes the converter never reads carry a pattern, so a misplaced read shows.
  for (size_t i = 4197; i < 6253; ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

ByteVec UserBytes(const UserSpec& s) {
  ByteVec b(585, 0);
  PutString(b, 0, 36, "alias of " + s.name);
  PutString(b, 37, 98, s.name);
  b[497] = s.level;
  for (int i = 0; i < 4; ++i) b[509 + i] = s.letters[i];
  return b;
}

ByteVec ModemBytes(const ModemSpec& s) {
  ByteVec b(4372, 0);
  b[66] = s.byte66;
  PutString(b, 3466, 129, s.text3466);
  PutString(b, 3596, 255, s.text3596);
  PutLong(b, 4116, static_cast<uint32_t>(s.long4116));
  return b;
}

ByteVec MessageBoardBytes(const MessageBoardSpec& s) {
  ByteVec b(505, 0);
  PutString(b, 0, 64, s.name);
  b[65] = s.type;
  b[66] = s.kind;
  b[67] = s.number;
  PutString(b, 68, 64, s.dir);
  PutString(b, 133, 65, s.text);
  b[199] = static_cast<uint8_t>(s.letter1);
  b[200] = static_cast<uint8_t>(s.letter2);
  b[201] = s.level1;
  b[202] = s.level2;
  PutWord(b, 205, s.word205);
  PutWord(b, 207, s.word207);
  b[228] = s.byte228;
  b[285] = s.byte285;
  return b;
}

ByteVec FileBoardBytes(const FileBoardSpec& s) {
  ByteVec b(132, 0);
  PutString(b, 0, 48, s.name);
  PutString(b, 49, 77, s.dir);
  b[127] = s.set127;
  b[128] = s.level;
  b[130] = static_cast<uint8_t>(s.letter);
  b[131] = s.byte131;
  return b;
}

ByteVec Join(const std::vector<ByteVec>& records) {
  ByteVec out;
  for (const ByteVec& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::string ExpectedLimits(const std::vector<uint16_t>& table) {
  std::string text;
  for (unsigned k = 0; k < 256; ++k) {
    unsigned v = k < table.size() ? table[k] : 0;
    text += std::to_string(k) + " " + std::to_string(v) + " 300\r\n";
  }
  return text;
}

void PutAccess(ByteVec& b, size_t off, uint16_t security, uint32_t flags) {
  PutWord(b, off, security);
  PutLong(b, off + 2, flags);
}

}  // namespace converter_fixtures
