// EXITINFO.BBS: the QuickBBS drop file that tells the door who the caller is and what
// the board knows about the visit. One QbbsExitInfoRecord of 644 bytes is the whole file;
// it embeds the system information, the time log and the caller's QuickBBS user
// record (QbbsUserRecord), whose alias and combined pointers refer to ALIAS.BBS and
// COMBINED.BBS. The generator writes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/byte_record.h"

namespace records {

// BoardSystemInfo: 168 bytes, at offset 2 of the QbbsExitInfoRecord.
namespace QbbsSystemInfo {
struct Format {
  static constexpr size_t Size = 168;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  capacity / size
constexpr F::Long   CallCount         {0};          // STATUS.DAT word 3585, widened
constexpr F::String LastCaller        {4,    35};   // LastCallerName, first 35 characters
constexpr F::Raw    Reserved40        {40,   128};  // zero
// clang-format on

static_assert(Tiles<Format>(CallCount, LastCaller, Reserved40));
}  // namespace QbbsSystemInfo

using QbbsSystemInfoRecord = Record<QbbsSystemInfo::Format>;

// BoardTimeLog: 71 bytes, at offset 170 of the QbbsExitInfoRecord.
namespace QbbsTimeLog {
struct Format {
  static constexpr size_t Size = 71;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  capacity / count
constexpr F::String    StartDate      {0,    8};    // STATUS.DAT StartDate, cut to 8
constexpr F::WordArray CallsPerHour   {9,    24};   // calls in each hour of the day: zero
constexpr F::WordArray CallsPerDay    {57,   7};    // calls on each day of the week: zero
// clang-format on

static_assert(Tiles<Format>(StartDate, CallsPerHour, CallsPerDay));
}  // namespace QbbsTimeLog

using QbbsTimeLogRecord = Record<QbbsTimeLog::Format>;

// QbbsUserRecord: the caller as a QuickBBS user record, 158 bytes, at offset 241.
namespace QbbsUser {
struct Format {
  static constexpr size_t Size = 158;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  capacity
constexpr F::String Name              {0,    35};   // UserName
constexpr F::String City              {36,   25};   // city of CityState
constexpr F::String Password          {62,   15};
constexpr F::String DataPhone         {78,   12};
constexpr F::String HomePhone         {91,   12};
constexpr F::String LastTimeOn        {104,  5};    // HH:MM
constexpr F::String LastDateOn        {110,  8};    // MM/DD/YY
constexpr F::Byte   Attribute         {119};        // attribute bits
constexpr F::Raw    Flags             {120,  4};    // SecurityFlags of ConvertAccess
constexpr F::Word   Credit            {124};        // USER.LST word 484
constexpr F::Word   Word126           {126};        // 0
constexpr F::Word   Word128           {128};        // USER.LST 466 + 468 + 470, mod 65536
constexpr F::Word   Word130           {130};        // 0
constexpr F::Word   SecurityLevel     {132};        // USER.LST byte 497
constexpr F::Word   Word134           {134};        // USER.LST word 472
constexpr F::Word   Word136           {136};        // USER.LST word 474
constexpr F::Word   Word138           {138};        // USER.LST word 476
constexpr F::Word   Word140           {140};        // USER.LST real 452, rounded, 0..65535
constexpr F::Word   Word142           {142};        // 0
constexpr F::Word   Word144           {144};        // 0
constexpr F::Word   MinutesToday      {146};        // USER.LST word 482, signed, at most 32767
constexpr F::Word   ScreenLength      {148};        // USER.LST byte 501, or 14 for a local caller
constexpr F::Word   CombinedPointer   {150};        // 1: record 1 of COMBINED.BBS
constexpr F::Word   AliasPointer      {152};        // 1: record 1 of ALIAS.BBS
constexpr F::Long   Long154           {154};        // USER.LST word 492 in the upper half
// clang-format on

static_assert(Tiles<Format>(Name, City, Password, DataPhone, HomePhone, LastTimeOn, LastDateOn,
                            Attribute, Flags, Credit, Word126, Word128, Word130, SecurityLevel,
                            Word134, Word136, Word138, Word140, Word142, Word144, MinutesToday,
                            ScreenLength, CombinedPointer, AliasPointer, Long154));

// Attribute bits (offset 119).
constexpr uint8_t kAlwaysSet = 0x04 | 0x10 | 0x20;
constexpr uint8_t kOption23 = 0x02;         // OptionSet element 23
constexpr uint8_t kOption16 = 0x08 | 0x40;  // OptionSet element 16
constexpr uint8_t kNotMale = 0x80;          // Gender anything but "M"
}  // namespace QbbsUser

using QbbsUserRecord = Record<QbbsUser::Format>;

// QbbsExitInfoRecord: the whole of EXITINFO.BBS, 644 bytes.
namespace QbbsExitInfo {
struct Format {
  static constexpr size_t Size = 644;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  capacity / size / count
constexpr F::Word   ConnectSpeed      {0};          // 16-bit pattern, see StoredConnectSpeed
constexpr F::Embedded<QbbsSystemInfo::Format> SystemInfo {2};
constexpr F::Embedded<QbbsTimeLog::Format>    TimeLog    {170};
constexpr F::Embedded<QbbsUser::Format>       User       {241};
constexpr F::Raw    EventRecord       {399,  19};   // zero
constexpr F::Byte   Byte418           {418};        // 0
constexpr F::Byte   Byte419           {419};        // 0
constexpr F::String LoginTime         {420,  5};    // HH:MM
constexpr F::String LoginDate         {426,  8};    // MM/DD/YY
constexpr F::Word   TimeLimit         {435};        // minutes, signed
constexpr F::Long   SecurityLevel     {437};        // login security: USER.LST byte 497
constexpr F::Long   Credit            {441};        // USER.LST word 484, widened
constexpr F::Word   UserNumber        {445};        // USER.LST UserNumber - 1, in 16 bits
constexpr F::Word   ReadThroughCount  {447};        // 32
constexpr F::Word   PageCount         {449};        // 0
constexpr F::Word   DownloadLimit     {451};        // 3
constexpr F::Byte   WantsChat         {453};        // 0
constexpr F::Byte   MenuStackDepth    {454};        // 1
constexpr F::StringArray MenuStack    {455,  20, 8};  // empty
constexpr F::String CurrentMenu       {635,  8};    // "MESSAGE"
// clang-format on

static_assert(Tiles<Format>(ConnectSpeed, SystemInfo, TimeLog, User, EventRecord, Byte418, Byte419,
                            LoginTime, LoginDate, TimeLimit, SecurityLevel, Credit, UserNumber,
                            ReadThroughCount, PageCount, DownloadLimit, WantsChat, MenuStackDepth,
                            MenuStack, CurrentMenu));
}  // namespace QbbsExitInfo

using QbbsExitInfoRecord = Record<QbbsExitInfo::Format>;

}  // namespace records
