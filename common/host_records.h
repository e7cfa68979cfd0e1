// TAG's two central records: STATUS.DAT (the board's state) and one USER.LST record
// (one user). Both programs only read them. Only the fields below are read; every other
// byte is carried along unread.
#pragma once

#include <array>
#include <cstdint>

#include "common/byte_record.h"

// STATUS.DAT: one record of 6253 bytes, read as record 0.
namespace HostStatus {
constexpr size_t Size = 6253;
//                                   offset  room
constexpr StringField DataDir2        {0,    255};  // second candidate of the data-file search
constexpr StringField LastCallerName  {260,  93};   // the board's last caller
constexpr ByteField   Byte354         {354};        // -> board config 1560 and 1561
constexpr StringField StartDate       {363,  8};    // the board's start date as text
constexpr ByteField   Byte372         {372};        // -> board config array 1333; area record 45
constexpr WordField   Word373         {373};        // -> board config array 1355
constexpr WordField   Word375         {375};        // -> board config array 1377
constexpr WordField   Word377         {377};        // -> board config array 1399
constexpr ByteField   ModemRecordNumber{761};       // record of MODEM.DAT the converter reads
constexpr StringField DataDir3        {762,  51};   // third candidate, when DataDir3Enabled
constexpr StringField DataDir1        {814,  43};   // first candidate of the data-file search
constexpr StringField BbsName         {858,  87};   // the board's name
constexpr StringField Dir946          {946,  78};   // -> board config 889
constexpr StringField Dir1025         {1025, 255};  // -> board config 755 (first 66 characters)
constexpr WordField   Word3585        {3585};       // -> drop file system information, widened
constexpr ByteField   Byte3628        {3628};       // -> board config 2 when DataDir3Enabled
constexpr ByteField   DataDir3Enabled {3636};       // non-zero enables DataDir3
constexpr ByteField   Byte3660        {3660};       // -> board config 3, widened
constexpr WordArrayField LevelLimits  {3685, 256};  // one word per security level 0..255

static_assert(FitsIn(Size, DataDir2) && FitsIn(Size, LastCallerName) &&
              FitsIn(Size, StartDate) && FitsIn(Size, Word377) && FitsIn(Size, DataDir3) &&
              FitsIn(Size, DataDir1) && FitsIn(Size, BbsName) && FitsIn(Size, Dir946) &&
              FitsIn(Size, Dir1025) && FitsIn(Size, Word3585) && FitsIn(Size, Byte3660) &&
              FitsIn(Size, LevelLimits));
static_assert(FieldEnd(LevelLimits) == 4197);
}  // namespace HostStatus

using HostStatusRecord = std::array<uint8_t, HostStatus::Size>;

// USER.LST: a file of 585-byte records numbered from 0.
namespace HostUser {
constexpr size_t Size = 585;
//                                   offset  room
constexpr StringField Alias           {0,    36};
constexpr StringField UserName        {37,   98};
constexpr StringField CityState       {136,  61};   // "city,state"
constexpr WordField   LastCallDate    {198};        // packed date word
constexpr WordField   LastCallTime    {200};        // packed time word
constexpr StringField Password        {202,  16};
constexpr StringField HomePhone       {219,  23};
constexpr StringField DataPhone       {243,  208};
constexpr BytesField  Real452         {452,  6};    // 6-byte real -> user record 140
constexpr WordField   UserNumber      {464};        // counted from 1
constexpr WordField   Word466         {466};        // 466 + 468 + 470 -> user record 128
constexpr WordField   Word468         {468};
constexpr WordField   Word470         {470};
constexpr WordField   Word472         {472};        // -> user record 134
constexpr WordField   Word474         {474};        // -> user record 136
constexpr WordField   Word476         {476};        // -> user record 138
constexpr WordField   Word482         {482};        // -> user record 146
constexpr WordField   Word484         {484};        // -> user record 124 and drop file 441
constexpr WordField   Word492         {492};        // -> user record 154, upper half
constexpr ByteField   SecurityLevel   {497};
constexpr ByteField   Byte501         {501};        // -> user record 148 for a modem caller
constexpr ByteField   Gender          {504};        // 'M' or 'F'
constexpr BytesField  AccessLetters   {509,  4};    // FlagLetters
constexpr BytesField  OptionSet       {513,  3};    // option set, elements 0..23

static_assert(FitsIn(Size, Alias) && FitsIn(Size, UserName) && FitsIn(Size, CityState) &&
              FitsIn(Size, Password) && FitsIn(Size, HomePhone) && FitsIn(Size, DataPhone) &&
              FitsIn(Size, Real452) && FitsIn(Size, Word492) && FitsIn(Size, Gender) &&
              FitsIn(Size, AccessLetters) && FitsIn(Size, OptionSet));
static_assert(FieldEnd(OptionSet) == 516);
}  // namespace HostUser

using HostUserRecord = std::array<uint8_t, HostUser::Size>;

// FlagLetters: TAG's access letters A..Z as a packed set of the character codes 64..95;
// the letter with code c is bit (c mod 8) of byte (c div 8 - 8).
using FlagLetters = std::array<uint8_t, 4>;

FlagLetters GetFlagLetters(const HostUserRecord& user);
// True when `letter` (A..Z) is in the set; any other character is never in it.
bool HasLetter(const FlagLetters& letters, char letter);
// Option set: element n (0..23) is bit (n mod 8) of byte (n div 8).
bool HasOption(const HostUserRecord& user, unsigned element);

// Packed date word: bits 4..0 day, 8..5 month, 15..9 year - 1900.
inline unsigned PackedDay(uint16_t w) { return w & 0x1F; }
inline unsigned PackedMonth(uint16_t w) { return (w >> 5) & 0x0F; }
inline unsigned PackedYear(uint16_t w) { return 1900u + (w >> 9); }
// Packed time word: bits 4..0 seconds / 2, 10..5 minutes, 15..11 hours.
inline unsigned PackedHours(uint16_t w) { return w >> 11; }
inline unsigned PackedMinutes(uint16_t w) { return (w >> 5) & 0x3F; }
inline unsigned PackedSeconds(uint16_t w) { return 2u * (w & 0x1F); }

// The 6-byte real: byte 0 the exponent biased by 129 (0 means the value 0), bytes 1..5
// a 39-bit fraction, least significant byte first, bit 7 of byte 5 the sign.
// Decoded exactly: every such value is representable as a double.
double DecodeReal6(ConstBytes six);
