// Fixture records of a small TAG board for the converter's tests, with their usual
// values; the bytes come from the tests' one board writer (tests/support/tag_board.h),
// built from the literal offsets of TAG's record tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/tag_board.h"
#include "tests/support/test_support.h"

namespace converter_fixtures {

using testing_support::ByteVec;

// STATUS.DAT (6253 bytes) with the fields the converter reads; the rest zero but for
// a pattern in bytes 4197 on.
struct StatusFields {
  std::string dataDir1, dataDir2, dataDir3;  // 814, 0, 762
  uint8_t dataDir3Enabled = 0;               // 3636
  uint8_t byte354 = 0x42;
  uint8_t byte372 = 5;
  uint16_t word373 = 0x1234, word375 = 0x0BCD, word377 = 999;
  uint8_t modemRecordNumber = 1;              // 761
  std::string bbsName = "Petrel Test Board";  // 858
  std::string dir946 = "C:\\TAG\\FILES\\";
  std::string dir1025 = "C:\\TAG\\UPLOADS\\";
  uint8_t byte3628 = 7;
  uint8_t byte3660 = 0x99;
  std::vector<uint16_t> levelLimits;  // entries 0.. at 3685; the rest zero
};
ByteVec StatusBytes(const StatusFields& fields);

// One USER.LST record (585 bytes).
struct UserFields {
  std::string name;                   // 37
  uint8_t level = 0;                  // 497
  uint8_t letters[4] = {0, 0, 0, 0};  // 509..512, FlagLetters
};
ByteVec UserBytes(const UserFields& fields);

// MODEM.DAT, MBOARDS.DAT and FBOARDS.DAT records: the tests' one board writer.
using ModemFields = tag_board::Modem;
using MessageBoardFields = tag_board::MessageBoard;
using FileBoardFields = tag_board::FileBoard;
using tag_board::FileBoardBytes;
using tag_board::MessageBoardBytes;
using tag_board::ModemBytes;

struct QuickCfgInputs {
  StatusFields status;
  ModemFields modem;  // written as MODEM.DAT record status.modemRecordNumber
  UserFields user0{"Sysop Zero", 10, {0x0A, 0, 0, 0}};                          // A and C
  UserFields user1{"Second User Of The Board", 200, {0x02, 0x01, 0x80, 0x04}};  // A H W Z
  std::vector<MessageBoardFields> boards;
  std::string startDir = "C:\\QBBS\\";
  std::string messageBaseDir = "C:\\MSGS\\HUDSON\\";
};

// The whole QUICKCFG.DAT record expected for the inputs.
ByteVec ExpectedQuickCfg(const QuickCfgInputs& in);

// The flags ConvertAccess makes of four FlagLetters bytes: the same bytes with bit 0
// of the first set and bits 3..7 of the last clear.
uint32_t LetterFlags(const uint8_t letters[4]);

// Records joined into one file image.
using tag_board::Join;

// The LIMITS.CTL text expected for a table (entries beyond its end are 0).
std::string ExpectedLimits(const std::vector<uint16_t>& table);

// An QbbsAccess's 6 bytes at `off`: the word, then four flag bytes.
void PutAccess(ByteVec& b, size_t off, uint16_t security, uint32_t flags);

}  // namespace converter_fixtures
