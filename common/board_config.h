// QUICKCFG.DAT: the QuickBBS 2.75 system configuration, one record of 2084 bytes.
// The converter writes it; the generator reads it and uses only MessageBasePath.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/byte_record.h"

namespace BoardConfig {
constexpr size_t Size = 2084;
//                                   offset  capacity
constexpr StringField MessageBasePath {822,  66};
// (the converter's fields are listed here in table order)
}  // namespace BoardConfig

using BoardConfigRecord = std::array<uint8_t, BoardConfig::Size>;

// Reads record 0 of `configDir` + "QUICKCFG.DAT"; a file shorter than one record or
// one that cannot be opened stops the program with its run-time error.
void ReadBoardConfig(BoardConfigRecord& record, std::string_view configDir);
