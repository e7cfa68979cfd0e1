// EXITINFO.BBS: the QuickBBS drop file that tells the door who the caller is and what
// the board knows about the visit. One ExitInfoRecord of 644 bytes is the whole file;
// it embeds the system information, the time log and the caller's QuickBBS user
// record (BoardUserRecord), whose alias and combined pointers refer to ALIAS.BBS and
// COMBINED.BBS. Every byte after the last character of a text field is zero, so the
// file never depends on what the record held before.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_record.h"
#include "common/host_records.h"

// BoardSystemInfo: 168 bytes, at offset 2 of the ExitInfoRecord.
namespace BoardSystemInfo {
constexpr size_t Size = 168;
//                                   offset  capacity
constexpr LongField   CallCount       {0};          // STATUS.DAT word 3585, widened
constexpr StringField LastCaller      {4,    35};   // LastCallerName, first 35 characters
constexpr BytesField  Reserved40      {40,   128};  // zero

static_assert(FitsIn(Size, CallCount) && FitsIn(Size, LastCaller) &&
              FitsIn(Size, Reserved40));
static_assert(FieldEnd(Reserved40) == Size);
}  // namespace BoardSystemInfo

// BoardTimeLog: 71 bytes, at offset 170 of the ExitInfoRecord.
namespace BoardTimeLog {
constexpr size_t Size = 71;
//                                   offset  capacity
constexpr StringField StartDate       {0,    8};    // STATUS.DAT StartDate, cut to 8
constexpr BytesField  Block9          {9,    48};   // zero
constexpr BytesField  Block57         {57,   14};   // zero

static_assert(FitsIn(Size, StartDate) && FitsIn(Size, Block9) && FitsIn(Size, Block57));
static_assert(FieldEnd(Block57) == Size);
}  // namespace BoardTimeLog

// BoardUserRecord: the caller as a QuickBBS user record, 158 bytes, at offset 241.
namespace BoardUser {
constexpr size_t Size = 158;
//                                   offset  capacity
constexpr StringField Name            {0,    35};   // UserName
constexpr StringField City            {36,   25};   // city of CityState
constexpr StringField Password        {62,   15};
constexpr StringField DataPhone       {78,   12};
constexpr StringField HomePhone       {91,   12};
constexpr StringField LastTimeOn      {104,  5};    // HH:MM
constexpr StringField LastDateOn      {110,  8};    // MM/DD/YY
constexpr ByteField   Attribute       {119};        // attribute bits
constexpr BytesField  Flags           {120,  4};    // SecurityFlags of ConvertAccess
constexpr WordField   Word124         {124};        // USER.LST word 484
constexpr WordField   Word126         {126};        // 0
constexpr WordField   Word128         {128};        // USER.LST 466 + 468 + 470, mod 65536
constexpr WordField   Word130         {130};        // 0
constexpr WordField   SecurityLevel   {132};        // USER.LST byte 497
constexpr WordField   Word134         {134};        // USER.LST word 472
constexpr WordField   Word136         {136};        // USER.LST word 474
constexpr WordField   Word138         {138};        // USER.LST word 476
constexpr WordField   Word140         {140};        // USER.LST real 452, rounded, 0..65535
constexpr WordField   Word142         {142};        // 0
constexpr WordField   Word144         {144};        // 0
constexpr WordField   Word146         {146};        // USER.LST word 482, signed, at most 32767
constexpr WordField   Word148         {148};        // USER.LST byte 501, or 14 for a local caller
constexpr WordField   CombinedPointer {150};        // 1: record 1 of COMBINED.BBS
constexpr WordField   AliasPointer    {152};        // 1: record 1 of ALIAS.BBS
constexpr LongField   Long154         {154};        // USER.LST word 492 in the upper half

static_assert(FitsIn(Size, Name) && FitsIn(Size, City) && FitsIn(Size, Password) &&
              FitsIn(Size, DataPhone) && FitsIn(Size, HomePhone) && FitsIn(Size, LastTimeOn) &&
              FitsIn(Size, LastDateOn) && FitsIn(Size, Flags) && FitsIn(Size, Long154));
static_assert(FieldEnd(Name) == City.offset && FieldEnd(City) == Password.offset &&
              FieldEnd(Password) == DataPhone.offset && FieldEnd(DataPhone) == HomePhone.offset &&
              FieldEnd(HomePhone) == LastTimeOn.offset &&
              FieldEnd(LastTimeOn) == LastDateOn.offset &&
              FieldEnd(LastDateOn) == Attribute.offset);
static_assert(FieldEnd(Long154) == Size);

// Attribute bits (offset 119).
constexpr uint8_t kAlwaysSet = 0x04 | 0x10 | 0x20;
constexpr uint8_t kOption23 = 0x02;         // OptionSet element 23
constexpr uint8_t kOption16 = 0x08 | 0x40;  // OptionSet element 16
constexpr uint8_t kNotMale = 0x80;          // Gender anything but "M"
}  // namespace BoardUser

using BoardUserRecord = std::array<uint8_t, BoardUser::Size>;

// ExitInfoRecord: the whole of EXITINFO.BBS, 644 bytes.
namespace ExitInfo {
constexpr size_t Size = 644;
//                                   offset  capacity/size
constexpr WordField   ConnectSpeed    {0};          // 16-bit pattern, see StoredConnectSpeed
constexpr BytesField  SystemInfo      {2,    BoardSystemInfo::Size};
constexpr BytesField  TimeLog         {170,  BoardTimeLog::Size};
constexpr BytesField  User            {241,  BoardUser::Size};
constexpr BytesField  EventRecord     {399,  19};   // zero
constexpr ByteField   Byte418         {418};        // 0
constexpr ByteField   Byte419         {419};        // 0
constexpr StringField LoginTime       {420,  5};    // HH:MM
constexpr StringField LoginDate       {426,  8};    // MM/DD/YY
constexpr WordField   TimeLimit       {435};        // minutes, signed
constexpr LongField   SecurityLevel   {437};        // USER.LST byte 497
constexpr LongField   Long441         {441};        // USER.LST word 484, widened
constexpr WordField   UserNumber      {445};        // USER.LST UserNumber - 1, in 16 bits
constexpr WordField   Word447         {447};        // 32
constexpr WordField   Word449         {449};        // 0
constexpr WordField   Word451         {451};        // 3
constexpr ByteField   Byte453         {453};        // 0
constexpr ByteField   Byte454         {454};        // 1
constexpr BytesField  Reserved455     {455,  180};  // zero
constexpr StringField Trailer         {635,  8};    // "MESSAGE"

static_assert(FieldEnd(ConnectSpeed) == SystemInfo.offset &&
              FieldEnd(SystemInfo) == TimeLog.offset && FieldEnd(TimeLog) == User.offset &&
              FieldEnd(User) == EventRecord.offset && FieldEnd(EventRecord) == Byte418.offset &&
              FieldEnd(Byte419) == LoginTime.offset && FieldEnd(LoginTime) == LoginDate.offset &&
              FieldEnd(LoginDate) == TimeLimit.offset &&
              FieldEnd(TimeLimit) == SecurityLevel.offset &&
              FieldEnd(SecurityLevel) == Long441.offset && FieldEnd(Long441) == UserNumber.offset &&
              FieldEnd(UserNumber) == Word447.offset && FieldEnd(Word451) == Byte453.offset &&
              FieldEnd(Byte454) == Reserved455.offset && FieldEnd(Reserved455) == Trailer.offset);
static_assert(FieldEnd(Trailer) == Size);
}  // namespace ExitInfo

using ExitInfoRecord = std::array<uint8_t, ExitInfo::Size>;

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
void BuildBoardUserRecord(BoardUserRecord& record, const HostUserRecord& user,
                          int32_t connectSpeed, const CallTexts& texts);

// Fills the whole ExitInfoRecord. loginDate is MM/DD/YY, loginTime HH:MM.
void BuildExitInfoRecord(ExitInfoRecord& record, const HostStatusRecord& status,
                         const HostUserRecord& user, const BoardUserRecord& boardUser,
                         int32_t connectSpeed, int16_t timeLimit, std::string_view loginDate,
                         std::string_view loginTime);

// The user record inside an ExitInfoRecord, for the summary lines.
BoardUserRecord UserPart(const ExitInfoRecord& record);

// Creates (or empties) dir + "EXITINFO.BBS" and writes the one record; the file is
// built in memory and reaches the disk in one write at close. A failure takes the
// run-time error stop.
void WriteExitInfoFile(const ExitInfoRecord& record, std::string_view dir);
