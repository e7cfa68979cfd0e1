// The second builder: MSGCFG.DAT, the QuickBBS message areas. Exactly 200 records of
// 148 bytes, record k for Hudson board k + 1; every TAG board kept in the Hudson base
// the sysop named fills the record of its Hudson board number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_record.h"
#include "common/host_records.h"
#include "converter/converter_run.h"
#include "converter/host_config_records.h"

namespace MessageArea {
constexpr size_t Size = 148;
constexpr size_t Count = 200;  // Hudson boards 1..200
//                                   offset  capacity
constexpr StringField AreaName        {0,    40};   // board name without colour codes
constexpr ByteField   AreaKind        {41};         // from the board type
constexpr BoolField   Bool42          {42};         // AreaKind is 2
constexpr BoolField   Bool43          {43};         // 1
constexpr ByteField   Byte44          {44};         // from board byte 228
constexpr ByteField   Byte45          {45};         // board byte 285, or STATUS byte 372
constexpr StringField Text46          {46,   58};   // board text without colour codes
constexpr BoolField   Bool105         {105};        // 0
constexpr WordField   Word106         {106};        // board word 205
constexpr WordField   Word108         {108};        // board word 207
constexpr WordField   Word110         {110};        // board word 207
constexpr AccessField Access112       {112};        // first level and letter
constexpr AccessField Access118       {118};        // second level and letter
constexpr AccessField Access124       {124};        // USER.LST record 1
constexpr AccessField Access130       {130};        // USER.LST record 1
constexpr BytesField  Reserved136     {136,  12};   // zero

static_assert(FieldEnd(AreaName) == AreaKind.offset && FieldEnd(Byte45) == Text46.offset);
static_assert(FieldEnd(Text46) == Bool105.offset && FieldEnd(Word110) == Access112.offset);
static_assert(FieldEnd(Access130) == Reserved136.offset && FieldEnd(Reserved136) == Size);
}  // namespace MessageArea

using MessageAreaRecord = std::array<uint8_t, MessageArea::Size>;

// Fills the working record from one board. The record is not cleared: a board type or
// byte 228 outside the known codes keeps the previous board's value. `firstRecord`
// (MBOARDS.DAT record 0) always gets AreaKind 2.
void FillMessageArea(MessageAreaRecord& working, const MessageBoardRecord& board,
                     bool firstRecord, const HostStatusRecord& status,
                     const HostUserRecord& userOne);
// The comparison key of a message base directory: blanks and NULs removed, upper case.
std::string MessageBaseKey(std::string_view dir);
// True when the board lives in the Hudson base whose key is `baseKey`.
bool InHudsonBase(const MessageBoardRecord& board, std::string_view baseKey);

// Creates StartDir + "MSGCFG.DAT", writes the progress line, 200 empty areas and the
// converted boards, and closes the file.
void BuildMessageAreaConfig(ConverterRun& run);
