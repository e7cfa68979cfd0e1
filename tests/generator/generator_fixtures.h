// Fixture records of a small TAG board (written by the tests' one board writer,
// tests/support/tag_board.h) and the drop-file bytes expected from them, built from
// the literal offsets of the record tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tests/support/tag_board.h"
#include "tests/support/test_support.h"

namespace generator_fixtures {

using testing_support::ByteVec;

// A 6-byte real of the value (exact for values with at most 40 significant bits).
std::array<uint8_t, 6> Real6(double value);

// The usual caller's USER.LST record (the tests' one board writer, with a filler in
// every byte the generator does not read).
struct UserFixture : tag_board::User {
  UserFixture() {
    filler = 0xA5;
    alias = "Stormy Petrel";
    userName = "John Q Public";
    cityState = "Springfield, IL";
    lastCallDate = 47844;  // 07/04/1993
    lastCallTime = 29803;  // 14:35:22
    password = "SECRETWORD";
    homePhone = "555-123-4567";
    dataPhone = "555-765-4321";
    real452 = {138, 0, 0, 0, 0x20, 0x7A};  // 1000.5
    userNumber = 5;
    word466 = 40000, word468 = 30000, word470 = 1000;
    word472 = 111, word474 = 222, word476 = 333;
    word482 = 120, word484 = 4321, word492 = 0x1234;
    securityLevel = 50;
    byte501 = 9;
    gender = 'F';
    letters = {0x02, 0x00, 0x00, 0x04};  // A and Z
    options = {0x00, 0x00, 0x81};        // elements 16 and 23
  }
};
using tag_board::UserBytes;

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
inline ByteVec BoardConfigBytes(const std::string& messageBasePath) {
  return tag_board::QuickCfgBytes(messageBasePath);
}

// Every field of EXITINFO.BBS, as literal values.
struct ExpectedExitInfo {
  uint16_t speed = 0;                           // 0
  uint32_t callCount = 777;                     // 2 + 0
  std::string lastCaller = "Jane Last Caller";  // 2 + 4, string[35]
  std::string startDate = "01/02/93";           // 170 + 0, string[8]
  // user record at 241
  std::string name = "John Q Public";                       // +0 [35]
  std::string city = "Springfield";                         // +36 [25]
  std::string password = "SECRETWORD";                      // +62 [15]
  std::string dataPhone = "555-765-4321";                   // +78 [12]
  std::string homePhone = "555-123-4567";                   // +91 [12]
  std::string lastTimeOn = "14:35";                         // +104 [5]
  std::string lastDateOn = "07/04/93";                      // +110 [8]
  uint8_t attribute = 0xFE;                                 // +119
  std::array<uint8_t, 4> flags = {0x03, 0x00, 0x00, 0x04};  // +120
  uint16_t u124 = 4321, u128 = 5464, u132 = 50, u134 = 111, u136 = 222, u138 = 333;
  uint16_t u140 = 1001, u146 = 120, u148 = 9;
  uint16_t u156 = 0x1234;  // upper half of the long at +154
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
