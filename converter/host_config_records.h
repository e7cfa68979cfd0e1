// TAG's configuration records that the converter reads besides STATUS.DAT and
// USER.LST: MODEM.DAT, MBOARDS.DAT and FBOARDS.DAT. Only the fields below are read.
// Text rooms reach up to the next field read; a stored length byte is honoured as it
// stands, and every copy is cut to the capacity of the field it goes into.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_record.h"

// MODEM.DAT: records of 4372 bytes; only record ModemRecordNumber is read.
namespace ModemRecordFields {
constexpr size_t Size = 4372;
//                                   offset  room
constexpr ByteField   Byte66          {66};         // -> board config 7
constexpr StringField Text3466        {3466, 129};  // -> board config 13 and 1566
constexpr StringField Text3596        {3596, 255};  // -> board config 84
constexpr LongField   Long4116        {4116};       // -> board config 5 (a word)

static_assert(FitsIn(Size, Byte66) && FitsIn(Size, Text3466) && FitsIn(Size, Text3596) &&
              FitsIn(Size, Long4116));
}  // namespace ModemRecordFields

using ModemRecord = std::array<uint8_t, ModemRecordFields::Size>;

// MBOARDS.DAT: records of 505 bytes, one per message board.
namespace MessageBoard {
constexpr size_t Size = 505;
//                                   offset  room
constexpr StringField BoardName       {0,    64};   // may hold colour codes
constexpr ByteField   BoardType       {65};         // 0..4; 3 gives board config 688
constexpr ByteField   BaseKind        {66};         // 2: a Hudson message base
constexpr ByteField   HudsonBoard     {67};         // 1..200
constexpr StringField BoardDir        {68,   64};   // the board's message base directory
constexpr StringField BoardText       {133,  65};   // may hold colour codes
constexpr ByteField   FirstLetter     {199};        // access letter (a char)
constexpr ByteField   SecondLetter    {200};
constexpr ByteField   FirstLevel      {201};
constexpr ByteField   SecondLevel     {202};
constexpr WordField   Word205         {205};        // -> area record 106
constexpr WordField   Word207         {207};        // -> area record 108 and 110
constexpr ByteField   Byte228         {228};        // 0..2 -> area record 44
constexpr ByteField   Byte285         {285};        // -> area record 45 when 1 or more

static_assert(FieldEnd(BoardName) == BoardType.offset && FieldEnd(BoardDir) == BoardText.offset);
static_assert(FieldEnd(BoardText) == FirstLetter.offset);
static_assert(FitsIn(Size, Byte285));
}  // namespace MessageBoard

using MessageBoardRecord = std::array<uint8_t, MessageBoard::Size>;

// FBOARDS.DAT: records of 132 bytes, one per file board.
namespace FileBoard {
constexpr size_t Size = 132;
//                                   offset  room
constexpr StringField BoardName       {0,    48};   // may hold colour codes
constexpr StringField BoardDir        {49,   77};
constexpr ByteField   OptionSet127    {127};        // set of 8; element 0 -> file area 201
constexpr ByteField   AccessLevel128  {128};
constexpr ByteField   AccessLetter    {130};        // a char
constexpr ByteField   Byte131         {131};        // bit 0 -> file area 202 and 203

static_assert(FieldEnd(BoardName) == BoardDir.offset && FieldEnd(BoardDir) == OptionSet127.offset);
static_assert(FieldEnd(Byte131) == Size);
}  // namespace FileBoard

using FileBoardRecord = std::array<uint8_t, FileBoard::Size>;

// Removes TAG colour codes: every code 3 together with the character after it (a
// code 3 in the last position alone).
std::string RemoveColourCodes(std::string_view text);

// The one-letter form of ConvertAccess: Security := level, flag bit 0 set, and a
// capital A..Z sets flag bit (letter - 'A' + 1); any other character adds nothing.
void LetterAccess(AccessLevel& access, uint8_t level, char letter);
