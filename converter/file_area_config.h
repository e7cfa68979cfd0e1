// The third builder: FILECFG.DAT, the QuickBBS file areas. One 234-byte record per
// FBOARDS.DAT board, in file order, then empty records up to 200 in all.
#pragma once

#include <array>
#include <cstdint>

#include "common/byte_record.h"
#include "common/host_records.h"
#include "converter/converter_run.h"
#include "converter/host_config_records.h"

namespace FileArea {
constexpr size_t Size = 234;
constexpr size_t MinimumCount = 200;
//                                   offset  capacity
constexpr StringField FileAreaName    {0,    66};   // board name without colour codes
constexpr StringField Dir67           {67,   66};   // board directory
constexpr StringField Dir134          {134,  66};   // board directory
constexpr BoolField   Bool201         {201};        // 0 when board set 127 holds element 0
constexpr BoolField   Bool202         {202};        // bit 0 of board byte 131
constexpr BoolField   Bool203         {203};        // bit 0 of board byte 131
constexpr AccessField Access204       {204};        // board level and letter
constexpr AccessField Access210       {210};        // USER.LST record 0
constexpr AccessField Access216       {216};        // USER.LST record 1
constexpr BytesField  Reserved222     {222,  12};   // zero

static_assert(FieldEnd(FileAreaName) == Dir67.offset && FieldEnd(Dir67) == Dir134.offset);
static_assert(FieldEnd(Dir134) == Bool201.offset && FieldEnd(Bool203) == Access204.offset);
static_assert(FieldEnd(Access216) == Reserved222.offset && FieldEnd(Reserved222) == Size);
}  // namespace FileArea

using FileAreaRecord = std::array<uint8_t, FileArea::Size>;

// Fills every field of the file area from one board (nothing carries over).
void FillFileArea(FileAreaRecord& area, const FileBoardRecord& board,
                  const HostUserRecord& userZero, const HostUserRecord& userOne);

// Creates StartDir + "FILECFG.DAT", opens FBOARDS.DAT through HostFilePath, writes
// the progress line, the file areas and the empty records, and closes both files.
void BuildFileAreaConfig(ConverterRun& run);
