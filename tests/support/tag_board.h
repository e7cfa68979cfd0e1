// The tests' one writer of a TAG board's files: STATUS.DAT, USER.LST, MODEM.DAT,
// MBOARDS.DAT, FBOARDS.DAT, MZSCAN.DAT and Callers.Log, and the QUICKCFG.DAT petrel
// reads. Every record is built from the literal offsets of the record tables, never
// from the programs' own field constants.
//
// The fields carry neutral values (empty texts, zero numbers, a zero filler); each
// test's usual values are set by its fixtures (tests/converter, tests/generator).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace tag_board {

using testing_support::ByteVec;

// A text as TAG keeps it: the length byte and the characters. With `cut` it is cut to
// `room` and the rest of the room is zero; without, the length is the text's own and
// the rest of the room keeps what it held.
void PutText(ByteVec& b, size_t off, size_t room, const std::string& s, bool cut);

// STATUS.DAT (6253 bytes). A field left unset keeps the filler.
struct Status {
  uint8_t filler = 0;
  bool cutTexts = false;
  std::string dataDir1, dataDir2, dataDir3;   // 814 [43], 0 [255], 762 [51]
  uint8_t dataDir3Enabled = 0;                // 3636
  std::optional<std::string> lastCallerName;  // 260 [93]
  std::optional<std::string> startDate;       // 363 [8]
  std::optional<uint8_t> byte354, byte372;
  std::optional<uint16_t> word373, word375, word377;
  std::optional<uint8_t> modemRecordNumber;  // 761
  std::optional<std::string> bbsName;        // 858 [87]
  std::optional<std::string> dir946;         // [78]
  std::optional<std::string> dir1025;        // [255]
  std::optional<uint16_t> word3585;
  std::optional<uint8_t> byte3628, byte3660;
  std::vector<uint16_t> levelLimits;  // entries 0.. at 3685 (at most 256)
  // Bytes 4197 to the end, which the programs never read, carry a pattern (i * 7), so
  // a misplaced read shows.
  bool patternTail = false;
};
ByteVec StatusBytes(const Status& s);

// One USER.LST record (585 bytes).
struct User {
  uint8_t filler = 0;  // every byte not set below
  bool cutTexts = false;
  std::string alias;          // 0 [36]
  std::string userName;       // 37 [98]
  std::string cityState;      // 136 [61]
  uint16_t lastCallDate = 0;  // 198
  uint16_t lastCallTime = 0;  // 200
  std::string password;       // 202 [16]
  std::string homePhone;      // 219 [23]
  std::string dataPhone;      // 243 [208]
  std::array<uint8_t, 6> real452{};
  uint16_t userNumber = 0;  // 464
  uint16_t word466 = 0, word468 = 0, word470 = 0;
  uint16_t word472 = 0, word474 = 0, word476 = 0;
  uint16_t word482 = 0, word484 = 0, word492 = 0;
  uint8_t securityLevel = 0;  // 497
  uint8_t byte501 = 0;
  uint8_t gender = 0;                // 504
  std::array<uint8_t, 4> letters{};  // 509..512, the flag letters
  std::array<uint8_t, 3> options{};  // 513..515
};
ByteVec UserBytes(const User& u);

// One MODEM.DAT record (4372 bytes).
struct Modem {
  uint8_t byte66 = 2;
  std::string text3466 = "ATZ^M";     // [129]
  std::string text3596 = "ATS0=1^M";  // [255]
  int32_t lockedPortRate = 38400;
};
ByteVec ModemBytes(const Modem& m);

// One MBOARDS.DAT record (505 bytes).
struct MessageBoard {
  std::string name;                // 0 [64]
  uint8_t type = 1;                // 65
  uint8_t kind = 2;                // 66
  uint8_t number = 1;              // 67
  std::string dir;                 // 68 [64]
  std::string text;                // 133 [65]
  char letter1 = 0, letter2 = 0;   // 199, 200
  uint8_t level1 = 0, level2 = 0;  // 201, 202
  uint16_t word205 = 0, word207 = 0;
  uint8_t byte228 = 0, byte285 = 0;
};
ByteVec MessageBoardBytes(const MessageBoard& m);

// One FBOARDS.DAT record (132 bytes).
struct FileBoard {
  std::string name;  // 0 [48]
  std::string dir;   // 49 [77]
  uint8_t set127 = 0;
  uint8_t level = 0;  // 128
  char letter = 0;    // 130
  uint8_t byte131 = 0;
};
ByteVec FileBoardBytes(const FileBoard& f);

// Records joined into one file image.
ByteVec Join(const std::vector<ByteVec>& records);

// USER.LST of `count` records: the caller's at `callerRecord`, the others made by
// `other(n)`.
template <typename OtherUser>
ByteVec UserList(size_t count, size_t callerRecord, const User& caller, OtherUser other) {
  std::vector<ByteVec> records;
  for (size_t n = 0; n < count; ++n)
    records.push_back(UserBytes(n == callerRecord ? caller : other(n)));
  return Join(records);
}

// MZSCAN.DAT (128 bytes a record) of `count` records filled with `fill`; the record
// `record` (when there is one) is zero but for the `bits` (bit k: area k + 1).
ByteVec MzScanBytes(size_t count, uint8_t fill, size_t record, const std::vector<int>& bits);

// QUICKCFG.DAT as petrel reads it: MessageBasePath (offset 822, string[66]) and a
// filler elsewhere.
ByteVec QuickCfgBytes(const std::string& messageBasePath);

}  // namespace tag_board
