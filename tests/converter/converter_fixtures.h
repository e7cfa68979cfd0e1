// Fixture records of a small TAG board for the converter's tests. Every record is
// built from the literal offsets of TAG's record tables, never from the program's
// own field constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace converter_fixtures {

using testing_support::ByteVec;

// STATUS.DAT (6253 bytes) with the fields the converter reads.
struct StatusFields {
  std::string dataDir1, dataDir2, dataDir3;  // 814, 0, 762
  uint8_t dataDir3Enabled = 0;               // 3636
  uint8_t byte354 = 0x42;
  uint8_t byte372 = 5;
  uint16_t word373 = 0x1234, word375 = 0x0BCD, word377 = 999;
  uint8_t modemRecordNumber = 1;             // 761
  std::string bbsName = "Petrel Test Board";  // 858
  std::string dir946 = "C:\\TAG\\FILES\\";
  std::string dir1025 = "C:\\TAG\\UPLOADS\\";
  uint8_t byte3628 = 7;
  uint8_t byte3660 = 0x99;
  std::vector<uint16_t> levelLimits;         // entries 0.. at 3685; the rest zero
};
ByteVec StatusBytes(const StatusFields& fields);

// One USER.LST record (585 bytes).
struct UserFields {
  std::string name;            // 37
  uint8_t level = 0;           // 497
  uint8_t letters[4] = {0, 0, 0, 0};  // 509..512, FlagLetters
};
ByteVec UserBytes(const UserFields& fields);

// One MODEM.DAT record (4372 bytes).
struct ModemFields {
  uint8_t byte66 = 2;
  std::string text3466 = "ATZ^M";
  std::string text3596 = "ATS0=1^M";
  int32_t long4116 = 38400;
};
ByteVec ModemBytes(const ModemFields& fields);

// One MBOARDS.DAT record (505 bytes).
struct MessageBoardFields {
  std::string name;        // 0
  uint8_t type = 1;        // 65
  uint8_t kind = 2;        // 66
  uint8_t number = 1;      // 67
  std::string dir;         // 68
  std::string text;        // 133
  char letter1 = 0, letter2 = 0;   // 199, 200
  uint8_t level1 = 0, level2 = 0;  // 201, 202
  uint16_t word205 = 0, word207 = 0;
  uint8_t byte228 = 0, byte285 = 0;
};
ByteVec MessageBoardBytes(const MessageBoardFields& fields);

// One FBOARDS.DAT record (132 bytes).
struct FileBoardFields {
  std::string name;        // 0
  std::string dir;         // 49
  uint8_t set127 = 0;
  uint8_t level = 0;       // 128
  char letter = 0;         // 130
  uint8_t byte131 = 0;
};
ByteVec FileBoardBytes(const FileBoardFields& fields);

struct QuickCfgInputs {
  StatusFields status;
  ModemFields modem;       // written as MODEM.DAT record status.modemRecordNumber
  UserFields user0{"Sysop Zero", 10, {0x0A, 0, 0, 0}};        // A and C
  UserFields user1{"Second User Of The Board", 200, {0x02, 0x01, 0x80, 0x04}};  // A H W Z
  std::vector<MessageBoardFields> boards;
  std::string startDir = "C:\\QBBS\\";
  std::string messageBaseDir = "C:\\MSGS\\HUDSON\\";
  bool shareLoaded = false;
};

// The whole QUICKCFG.DAT record expected for the inputs (no DESQview on this host).
ByteVec ExpectedQuickCfg(const QuickCfgInputs& in);

// The flags ConvertAccess makes of four FlagLetters bytes: the same bytes with bit 0
// of the first set and bits 3..7 of the last clear.
uint32_t LetterFlags(const uint8_t letters[4]);

// Records joined into one file image.
ByteVec Join(const std::vector<ByteVec>& records);

// The LIMITS.CTL text expected for a table (entries beyond its end are 0).
std::string ExpectedLimits(const std::vector<uint16_t>& table);

// An AccessLevel's 6 bytes at `off`: the word, then four flag bytes.
void PutAccess(ByteVec& b, size_t off, uint16_t security, uint32_t flags);

}  // namespace converter_fixtures
