/*
 * Builds board records as byte images in memory. The builders start from a buffer of zeros or a
 * filler byte and lay the fields over it at literal offsets, so a byte that no field covers keeps
 * its starting value. Texts take a length byte plus their characters, through PutText or
 * PutString; numbers go through PutWord and PutLong. Join then strings finished records into one
 * file image. The functions share no state and write no files.
 */
#include "tests/support/tag_board.h"

namespace tag_board {

using testing_support::PutLong;
using testing_support::PutString;
using testing_support::PutWord;

// Without `cut`, `room` plays no part: off + 1 + s.size() must stay within `b`, and an overlong
// text spills into the fields behind it.
void PutText(ByteVec& b, size_t off, size_t room, const std::string& s, bool cut) {
  if (cut) {
    PutString(b, off, room, s);
    return;
  }
  b[off] = static_cast<uint8_t>(s.size());
  for (size_t i = 0; i < s.size(); ++i) b[off + 1 + i] = static_cast<uint8_t>(s[i]);
}

// Fields are set mostly in offset order, so with uncut texts a later field overwrites whatever an
// earlier one spilled onto it.
ByteVec StatusBytes(const Status& s) {
  ByteVec b(6253, s.filler);
  auto text = [&](size_t off, size_t room, const std::string& t) {
    PutText(b, off, room, t, s.cutTexts);
  };
  // The three directories are written even when empty, which sets their length byte to 0; an unset
  // optional leaves the filler there instead.
  text(0, 255, s.dataDir2);
  if (s.lastCallerName) text(260, 93, *s.lastCallerName);
  if (s.byte354) b[354] = *s.byte354;
  if (s.startDate) text(363, 8, *s.startDate);
  if (s.byte372) b[372] = *s.byte372;
  if (s.word373) PutWord(b, 373, *s.word373);
  if (s.word375) PutWord(b, 375, *s.word375);
  if (s.word377) PutWord(b, 377, *s.word377);
  if (s.modemRecordNumber) b[761] = *s.modemRecordNumber;
  text(762, 51, s.dataDir3);
  text(814, 43, s.dataDir1);
  if (s.bbsName) text(858, 87, *s.bbsName);
  if (s.dir946) text(946, 78, *s.dir946);
  if (s.dir1025) text(1025, 255, *s.dir1025);
  if (s.word3585) PutWord(b, 3585, *s.word3585);
  if (s.byte3628) b[3628] = *s.byte3628;
  b[3636] = s.dataDir3Enabled;
  if (s.byte3660) b[3660] = *s.byte3660;
  // Entry 255 lands at 4195 and 4196, right below the pattern area; further entries are ignored.
  for (size_t k = 0; k < s.levelLimits.size() && k < 256; ++k)
    PutWord(b, 3685 + 2 * k, s.levelLimits[k]);
  // Only the low byte is kept: i = 4197 gives 29379, stored as 195.
  if (s.patternTail)
    for (size_t i = 4197; i < 6253; ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

ByteVec UserBytes(const User& u) {
  ByteVec b(585, u.filler);
  auto text = [&](size_t off, size_t room, const std::string& t) {
    PutText(b, off, room, t, u.cutTexts);
  };
  text(0, 36, u.alias);
  text(37, 98, u.userName);
  text(136, 61, u.cityState);
  PutWord(b, 198, u.lastCallDate);
  PutWord(b, 200, u.lastCallTime);
  text(202, 16, u.password);
  text(219, 23, u.homePhone);
  text(243, 208, u.dataPhone);
  // Copied raw into 452 to 457; bytes 458 to 463 belong to no field and keep the filler.
  for (size_t i = 0; i < 6; ++i) b[452 + i] = u.real452[i];
  PutWord(b, 464, u.userNumber);
  PutWord(b, 466, u.word466);
  PutWord(b, 468, u.word468);
  PutWord(b, 470, u.word470);
  PutWord(b, 472, u.word472);
  PutWord(b, 474, u.word474);
  PutWord(b, 476, u.word476);
  PutWord(b, 482, u.word482);
  PutWord(b, 484, u.word484);
  PutWord(b, 492, u.word492);
  b[497] = u.securityLevel;
  b[501] = u.byte501;
  b[504] = u.gender;
  for (size_t i = 0; i < 4; ++i) b[509 + i] = u.letters[i];
  for (size_t i = 0; i < 3; ++i) b[513 + i] = u.options[i];
  return b;
}

ByteVec ModemBytes(const Modem& m) {
  ByteVec b(4372, 0);
  b[66] = m.byte66;
  PutString(b, 3466, 129, m.text3466);
  PutString(b, 3596, 255, m.text3596);
  PutLong(b, 4116, static_cast<uint32_t>(m.lockedPortRate));
  return b;
}

ByteVec MessageBoardBytes(const MessageBoard& m) {
  ByteVec b(505, 0);
  PutString(b, 0, 64, m.name);
  b[65] = m.type;
  b[66] = m.kind;
  b[67] = m.number;
  // Rooms leave out the length byte: 64 characters from offset 68 end at 132, so the next text
  // starts at 133.
  PutString(b, 68, 64, m.dir);
  PutString(b, 133, 65, m.text);
  b[199] = static_cast<uint8_t>(m.letter1);
  b[200] = static_cast<uint8_t>(m.letter2);
  b[201] = m.level1;
  b[202] = m.level2;
  PutWord(b, 205, m.word205);
  PutWord(b, 207, m.word207);
  b[228] = m.byte228;
  b[285] = m.byte285;
  return b;
}

ByteVec FileBoardBytes(const FileBoard& f) {
  ByteVec b(132, 0);
  PutString(b, 0, 48, f.name);
  PutString(b, 49, 77, f.dir);
  b[127] = f.set127;
  b[128] = f.level;
  b[130] = static_cast<uint8_t>(f.letter);
  b[131] = f.byte131;
  return b;
}

ByteVec Join(const std::vector<ByteVec>& records) {
  ByteVec out;
  for (const ByteVec& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// A `record` at or past `count` leaves every record at `fill` and `bits` unused.
ByteVec MzScanBytes(size_t count, uint8_t fill, size_t record, const std::vector<int>& bits) {
  ByteVec scan(count * 128, fill);
  if (record < count) {
    for (size_t i = 0; i < 128; ++i) scan[record * 128 + i] = 0;
    // Bit 10 of record 2 sets mask 0x04 in byte 257 (2 * 128 + 1). Bits must lie in 0 to 1023 to
    // stay inside the record.
    for (int bit : bits) scan[record * 128 + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  return scan;
}

ByteVec QuickCfgBytes(const std::string& messageBasePath) {
  ByteVec b(2084, 0x33);
  PutString(b, 822, 66, messageBasePath);
  return b;
}

}  // namespace tag_board
