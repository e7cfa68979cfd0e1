// The facts of the caller's visit that TAG's records do not hold in the form the door
// needs: the connect speed (from parameter 7 and the caller log), the time limit, the
// login date and time, the last-on date and time as text, and the city.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_or.h"
#include "generator/caller_log_search.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "records/status_dat.h"
#include "records/user_lst.h"

namespace generator {

// The caller-log key: "#" followed by the text of parameter 3, unchanged.
std::string CallerLogKey(std::string_view userNumberText);

// Opens the data directory's "Callers.Log" for reading (on every run, also when it
// will not be read). A log that cannot be opened fails with its DOS number.
common::ErrorOr<platform::InputStream> OpenCallerLog(const records::TagStatusRecord& status);
// The connect speed from parameter 7 and the open log (FindConnectSpeed); the log is
// closed afterwards.
common::ErrorOr<int32_t> SettleConnectSpeed(int32_t speedParameter, std::string_view key,
                                            platform::InputStream log);

// The time limit from parameter 2. Inside 16 bits: the absolute value, and -32768
// (which has no positive counterpart) gives 40. A number outside 16 bits means the
// board granted more than the field holds: 32767.
int16_t TimeLimit(int32_t parameter);

// MM/DD/YY and HH:MM of the clock; seconds are dropped.
std::string LoginDateText(const platform::LocalDateTime& now);
std::string LoginTimeText(const platform::LocalDateTime& now);

// DateText without the two century digits: MM/DD/YY.
std::string LastOnDateText(uint16_t packedDate);
// TimeText without the seconds: HH:MM.
std::string LastOnTimeText(uint16_t packedTime);

// The text before the first comma of CityState, at most 25 characters; a text without
// a comma gives an empty city.
std::string CityText(std::string_view cityState);

}  // namespace generator
