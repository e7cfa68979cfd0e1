// ALIAS.BBS: the caller's alias, written by the generator as two identical records
// (numbers 0 and 1; the user record in EXITINFO.BBS points at record 1).
#pragma once

#include <cstddef>

#include "records/byte_record.h"

namespace records {

// One record of ALIAS.BBS, 36 bytes.
namespace QbbsAlias {
struct Format {
  static constexpr size_t Size = 36;
};
constexpr size_t Size = Format::Size;
using F = Fields<Format>;
// clang-format off
//                                    offset  capacity
constexpr F::String Alias             {0,    35};   // USER.LST Alias, first 35 characters
// clang-format on

static_assert(Tiles<Format>(Alias));
}  // namespace QbbsAlias

using QbbsAliasRecord = Record<QbbsAlias::Format>;

}  // namespace records
