// The caller data reader: STATUS.DAT from the TAG system directory and the caller's
// USER.LST record, found through the data directories STATUS.DAT names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_or.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace generator {

// True when both records were read; false when STATUS.DAT or USER.LST is missing or
// the record number is out of range. The record number is 16-bit signed in the
// board's files: a number outside -32768..32767 (as the command line can give) is out
// of range, so a wrapped number never selects another caller's record. USER.LST's
// record count is 16-bit signed too: a file of more than 32767 records fails with
// run-time error 201 before any user record is read. Every other file failure is a
// fault with its DOS number. When false, `whyNot` (if given) gets the reason in the
// words of a diagnostic line ("record 8 is none of the 8 records of ...").
common::ErrorOr<bool> ReadCallerData(records::TagStatusRecord& status, records::TagUserRecord& user,
                                     std::string_view systemDir, int32_t recordNumber,
                                     std::string* whyNot = nullptr);

}  // namespace generator
