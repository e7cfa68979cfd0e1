// Fixture records of a small TAG board and the drop-file bytes expected from them,
// built from the literal offsets of the record tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tests/support/test_support.h"

namespace generator_fixtures {

using testing_support::ByteVec;

// A 6-byte real of the value (exact for values with at most 40 significant bits).
std::array<uint8_t, 6> Real6(double value);

// The fields of one USER.LST record that the generator reads.
struct UserFixture {
  std::string alias = "Stormy Petrel";
  std::string userName = "John Q Public";
  std::string cityState = "Springfield, IL";
  uint16_t lastCallDate = 47844;  // 07/04/1993
  uint16_t lastCallTime = 29803;  // 14:35:22
  std::string password = "SECRETWORD";
  std::string homePhone = "555-123-4567";
  std::string dataPhone = "555-765-4321";
  std::array<uint8_t, 6> real452 = {138, 0, 0, 0, 0x20, 0x7A};  // 1000.5
  uint16_t userNumber = 5;
  uint16_t word466 = 40000, word468 = 30000, word470 = 1000;
  uint16_t word472 = 111, word474 = 222, word476 = 333;
  uint16_t word482 = 120, word484 = 4321, word492 = 0x1234;
  uint8_t securityLevel = 50;
  uint8_t byte501 = 9;
  uint8_t gender = 'F';
  std::array<uint8_t, 4> letters = {0x02, 0x00, 0x00, 0x04};  // A and Z
  std::array<uint8_t, 3> options = {0x00, 0x00, 0x81};        // elements 16 and 23
  uint8_t filler = 0xA5;  // every byte the generator does not read
};
ByteVec UserBytes(const UserFixture& u);

// The fields of STATUS.DAT that the generator reads.
struct StatusFixture {
  std::string dataDir1, dataDir2, dataDir3;
  uint8_t dataDir3Enabled = 0;
  std::string lastCallerName = "Jane Last Caller";
  std::string startDate = "01/02/93";
  uint16_t word3585 = 777;
  uint8_t filler = 0x5A;
};
ByteVec StatusBytes(const StatusFixture& s);

// QUICKCFG.DAT with MessageBasePath (offset 822, string[66]) and a filler elsewhere.
ByteVec BoardConfigBytes(const std::string& messageBasePath);

// Every field of EXITINFO.BBS, as literal values.
struct ExpectedExitInfo {
  uint16_t speed = 0;             // 0
  uint32_t callCount = 777;       // 2 + 0
  std::string lastCaller = "Jane Last Caller";  // 2 + 4, string[35]
  std::string startDate = "01/02/93";           // 170 + 0, string[8]
  // user record at 241
  std::string name = "John Q Public";  // +0 [35]
  std::string city = "Springfield";    // +36 [25]
  std::string password = "SECRETWORD"; // +62 [15]
  std::string dataPhone = "555-765-4321";  // +78 [12]
  std::string homePhone = "555-123-4567";  // +91 [12]
  std::string lastTimeOn = "14:35";    // +104 [5]
  std::string lastDateOn = "07/04/93"; // +110 [8]
  uint8_t attribute = 0xFE;            // +119
  std::array<uint8_t, 4> flags = {0x03, 0x00, 0x00, 0x04};  // +120
  uint16_t u124 = 4321, u128 = 5464, u132 = 50, u134 = 111, u136 = 222, u138 = 333;
  uint16_t u140 = 1001, u146 = 120, u148 = 9;
  uint16_t u156 = 0x1234;              // upper half of the long at +154
  // after the user record
  std::string loginTime = "09:05";     // 420 [5]
  std::string loginDate = "03/07/93";  // 426 [8]
  uint16_t timeLimit = 45;             // 435
  uint32_t level437 = 50;              // 437
  uint32_t long441 = 4321;             // 441
  uint16_t userNumber445 = 4;          // 445
};
ByteVec ExitInfoBytes(const ExpectedExitInfo& e);

// The 158-byte user record part of ExitInfoBytes.
ByteVec BoardUserBytes(const ExpectedExitInfo& e);

}  // namespace generator_fixtures
