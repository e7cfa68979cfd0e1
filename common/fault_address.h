// Every place a run of petrelset or petrel can fail, and the address its run-time
// error stop shows: "Runtime error N at 0000:YYYY", YYYY the place's address in
// hexadecimal. The list below is the only one; a failure is raised nowhere without
// naming its place here.
//
// The numbers are fixed: boards' logs and the people who run them know a failure by
// them, and every build shows the same ones, so a number never changes once given.
// A new failure place takes a number that no place below uses. Some older places share
// a number (they lie in different steps; the run's other output tells them apart); they
// keep it, but a new place never joins them.
#pragma once

#include <cstdint>

namespace common {

// A failure place. Each enumerator is one call that can fail (the step that makes it,
// what it does) or one check of the program's own (its run-time error number given).
enum class FaultAddress : uint16_t {
  // clang-format off
  // ---- common, for either program -----------------------------------------------------
  kRoundedNumberOutOfRange = 0x0030,  // IntText: rounded value outside 32-bit signed (201)
  kNoCurrentDrive          = 0x0077,  // RequireCurrentDrive: no drive holds the current
                                      //   directory (3)
  kDriveTableRefused       = 0x0078,  // RequireCurrentDrive: PETREL_DRIVES holds an entry
                                      //   it refuses (3)
  kConfigDirectoryPin      = 0x0079,  // PinCheckedConfigurationDirectory: the
                                      //   configuration directory is not the one
                                      //   petrel-bridge checked (3, 5)
  kQbbsConfigOpen          = 0x000C,  // ReadQbbsConfig: open QUICKCFG.DAT
  kQbbsConfigRead          = 0x000D,  // ReadQbbsConfig: read its record

  // ---- petrelset ---------------------------------------------------------------------
  kTagStatusOpen           = 0x0064,  // OpenTagFiles: open STATUS.DAT
  kTagStatusRead           = 0x0066,  // OpenTagFiles: read its record
  kMessageBoardsOpen       = 0x006E,  // OpenTagFiles: open MBOARDS.DAT
  kModemOpen               = 0x006F,  // OpenTagFiles: open MODEM.DAT
  kUserListOpen            = 0x0070,  // OpenTagFiles: open USER.LST
  kSysopRead               = 0x000D,  // ReadSysopAndNewUser: read USER.LST record 1
  kNewUserTemplateRead     = 0x000E,  // ReadSysopAndNewUser: read USER.LST record 0
  kRecordCount             = 0x0013,  // CountRecords: the record count of a TAG file
  kConfigMessageBoardRead  = 0x0027,  // FillQbbsConfig: read an MBOARDS.DAT record
  kConfigModemRead         = 0x003D,  // FillQbbsConfig: read the board's MODEM.DAT record
  kQbbsConfigCreate        = 0x00A5,  // BuildQbbsConfig: create QUICKCFG.DAT
  kQbbsConfigClose         = 0x00A7,  // BuildQbbsConfig: close QUICKCFG.DAT
  kMessageAreaConfigCreate = 0x003A,  // BuildMessageAreaConfig: create MSGCFG.DAT
  kMessageAreaBoardRead    = 0x0047,  // BuildMessageAreaConfig: read an MBOARDS.DAT record
  kMessageAreaConfigClose  = 0x0051,  // BuildMessageAreaConfig: close MSGCFG.DAT
  kFileAreaConfigCreate    = 0x0021,  // BuildFileAreaConfig: create FILECFG.DAT
  kFileBoardsOpen          = 0x0025,  // BuildFileAreaConfig: open FBOARDS.DAT
  kFileBoardRead           = 0x002D,  // BuildFileAreaConfig: read an FBOARDS.DAT record
  kFileAreaConfigClose     = 0x0034,  // BuildFileAreaConfig: close FILECFG.DAT
  kLimitsCreate            = 0x000C,  // BuildLimitsFile: create LIMITS.CTL
  kLimitsClose             = 0x0012,  // BuildLimitsFile: close LIMITS.CTL

  // ---- petrel ------------------------------------------------------------------------
  kCallerStatusOpen        = 0x0010,  // ReadCallerData: open STATUS.DAT
  kCallerStatusRead        = 0x0011,  // ReadCallerData: read its record
  kCallerUserListOpen      = 0x0019,  // ReadCallerData: open USER.LST
  kCallerUserListCount     = 0x001B,  // ReadCallerData: USER.LST's record count
  kCallerUserListTooLong   = 0x001E,  // ReadCallerData: more than 32767 records (201)
  kCallerUserRead          = 0x0024,  // ReadCallerData: read the caller's record
  kCallerLogOpen           = 0x000C,  // OpenCallerLog: open Callers.Log
  kCallerLogSize           = 0x00EB,  // FindConnectSpeed: the size of Callers.Log
  kCallerLogRead           = 0x00FE,  // FindConnectSpeed: a read of the search failed
  kMailScanOpen            = 0x0019,  // ReadMailScanRecord: open MZSCAN.DAT
  kMailScanRead            = 0x001A,  // ReadMailScanRecord: read the caller's record
  kDropFileCreate          = 0x0021,  // WriteTwice: create ALIAS.BBS or COMBINED.BBS
  kDropFileClose           = 0x0024,  // WriteTwice: close ALIAS.BBS or COMBINED.BBS
  kExitInfoCreate          = 0x006C,  // WriteExitInfoFile: create EXITINFO.BBS
  kExitInfoClose           = 0x006E,  // WriteExitInfoFile: close EXITINFO.BBS
  // clang-format on
};

// The number the stop shows for the place.
constexpr uint16_t AddressValue(FaultAddress place) { return static_cast<uint16_t>(place); }

}  // namespace common
