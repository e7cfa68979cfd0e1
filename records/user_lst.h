// USER.LST: TAG's user file, records of 585 bytes numbered from 0 (record n begins at
// byte n x 585). Both programs only read it; TAG keeps its new-user template in
// record 0 and the sysop in record 1. The fields below are those read; the bytes
// between them (Unread...) are carried along unread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/byte_record.h"

namespace records {

namespace TagUser {
struct Format {
  static constexpr size_t Size = 585;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  room / size
constexpr F::String Alias             {0,    36};
constexpr F::String UserName          {37,   98};
constexpr F::String CityState         {136,  61};   // "city,state"
constexpr F::Word   LastCallDate      {198};        // packed date word
constexpr F::Word   LastCallTime      {200};        // packed time word
constexpr F::String Password          {202,  16};
constexpr F::String HomePhone         {219,  23};
constexpr F::String DataPhone         {243,  208};
constexpr F::Raw    Real452           {452,  6};    // 6-byte real -> drop file user record 140
constexpr F::Raw    Unread458         {458,  6};
constexpr F::Word   UserNumber        {464};        // counted from 1
constexpr F::Word   Word466           {466};        // 466 + 468 + 470 -> drop file user record 128
constexpr F::Word   Word468           {468};
constexpr F::Word   Word470           {470};
constexpr F::Word   Word472           {472};        // -> drop file user record 134
constexpr F::Word   Word474           {474};        // -> drop file user record 136
constexpr F::Word   Word476           {476};        // -> drop file user record 138
constexpr F::Raw    Unread478         {478,  4};
constexpr F::Word   MinutesToday      {482};        // -> drop file user record 146
constexpr F::Word   Credit            {484};        // -> drop file credit (user record 124, 441)
constexpr F::Raw    Unread486         {486,  6};
constexpr F::Word   Word492           {492};        // -> drop file user record 154, upper half
constexpr F::Raw    Unread494         {494,  3};
constexpr F::Byte   SecurityLevel     {497};
constexpr F::Raw    Unread498         {498,  3};
constexpr F::Byte   ScreenLength      {501};        // -> drop file screen length (user record 148)
constexpr F::Raw    Unread502         {502,  2};
constexpr F::Byte   Gender            {504};        // 'M' or 'F'
constexpr F::Raw    Unread505         {505,  4};
constexpr F::Raw    AccessLetters     {509,  4};    // FlagLetters
constexpr F::Raw    OptionSet         {513,  3};    // option set, elements 0..23
constexpr F::Raw    Unread516         {516,  69};   // to the end of the record
// clang-format on

static_assert(Tiles<Format>(Alias, UserName, CityState, LastCallDate, LastCallTime, Password,
                            HomePhone, DataPhone, Real452, Unread458, UserNumber, Word466, Word468,
                            Word470, Word472, Word474, Word476, Unread478, MinutesToday, Credit,
                            Unread486, Word492, Unread494, SecurityLevel, Unread498, ScreenLength,
                            Unread502, Gender, Unread505, AccessLetters, OptionSet, Unread516));
}  // namespace TagUser

using TagUserRecord = Record<TagUser::Format>;

// FlagLetters: TAG's access letters A..Z as a packed set of the character codes 64..95;
// the letter with code c is bit (c mod 8) of byte (c div 8 - 8).
using FlagLetters = std::array<uint8_t, 4>;

FlagLetters GetFlagLetters(const TagUserRecord& user);
// True when `letter` (A..Z) is in the set; any other character is never in it.
bool HasLetter(const FlagLetters& letters, char letter);
// The set of one letter: `letter` when it is a capital A..Z, else the empty set.
FlagLetters LetterSet(char letter);
// A level and a set of access letters as QuickBBS's access: Security := level; flag bit
// 0 always set; letter L sets flag bit (L - 'A' + 1).
void ConvertAccess(QbbsAccess& access, uint8_t level, const FlagLetters& letters);
// Option set: element n (0..23) is bit (n mod 8) of byte (n div 8).
bool HasOption(const TagUserRecord& user, unsigned element);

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

}  // namespace records
