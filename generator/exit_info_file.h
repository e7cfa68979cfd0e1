// The builder of EXITINFO.BBS (the table is records/exitinfo_bbs.h): the caller's
// user record and the whole drop file, filled from TAG's records and the facts of the
// visit. Every byte after the last character of a text field is zero, so the file
// never depends on what the record held before.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_or.h"
#include "records/exitinfo_bbs.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace generator {

// The connect speed as the 16-bit field at offset 0 holds it. Door kits read that
// field as an unsigned word, so every speed from 0 to 65535 is stored as its exact
// 16-bit pattern (38400 and 57600 read back exactly); a speed above 65535 is stored
// as 65535, so that 115200 never reads as 49664; a speed below -32768 as -32768.
// Negative speeds from -32768 to -1 keep their 16-bit pattern.
uint16_t StoredConnectSpeed(int32_t speed);

// The real number at USER.LST 452, rounded halves away from zero and held to the
// word's range 0..65535.
uint16_t RoundedWord(double value);

// Minutes used today (USER.LST word 482) for the signed field at offset 146: a word
// above 32767 is stored as 32767, since a negative value would give the caller more
// time than the board granted.
uint16_t SignedMinutes(uint16_t word);

// The facts of the visit that do not come from TAG's records as they stand.
struct CallTexts {
  std::string lastOnDate;  // MM/DD/YY
  std::string lastOnTime;  // HH:MM
  std::string city;
};

// Fills the caller's user record from the USER.LST record and the connect speed.
void BuildQbbsUserRecord(records::QbbsUserRecord& record, const records::TagUserRecord& user,
                         int32_t connectSpeed, const CallTexts& texts);

// Fills the whole QbbsExitInfoRecord. loginDate is MM/DD/YY, loginTime HH:MM.
void BuildExitInfoRecord(records::QbbsExitInfoRecord& record,
                         const records::TagStatusRecord& status, const records::TagUserRecord& user,
                         const records::QbbsUserRecord& boardUser, int32_t connectSpeed,
                         int16_t timeLimit, std::string_view loginDate, std::string_view loginTime);

// The user record inside an QbbsExitInfoRecord, for the summary lines.
records::QbbsUserRecord UserPart(const records::QbbsExitInfoRecord& record);

// Creates (or empties) EXITINFO.BBS in `dir` and writes the one record; the file is
// built in memory and reaches the disk in one write at close. A failure is a fault
// with its DOS number.
common::ErrorOr<void> WriteExitInfoFile(const records::QbbsExitInfoRecord& record,
                                        std::string_view dir);

}  // namespace generator
